#pragma once
// Grand Central Dispatch, the part the porting layer uses: global queues over
// a thread pool, private serial queues, the main queue, semaphores, one-time
// initialisation and delayed work. Work items are std::function objects in
// place of blocks; the _f forms take a context and a plain function.
//
// The main queue has no run loop of its own: the program's main thread runs
// its work by calling dispatch_main_queue_drain (usually from its event loop,
// waiting in between with dispatch_main_queue_wait).

#include <cstdint>
#include <functional>

using dispatch_block_t = std::function<void()>;
using dispatch_function_t = void (*)(void* context);

// Nanoseconds of a monotonic clock, or one of the two constants below.
using dispatch_time_t = std::uint64_t;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ull;

inline constexpr std::int64_t NSEC_PER_SEC = 1000000000ll;
inline constexpr std::int64_t NSEC_PER_MSEC = 1000000ll;
inline constexpr std::int64_t USEC_PER_SEC = 1000000ll;
inline constexpr std::int64_t NSEC_PER_USEC = 1000ll;

// `when` plus `delta` nanoseconds; DISPATCH_TIME_NOW is the current time,
// DISPATCH_TIME_FOREVER stays forever.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);

// Queues.
struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
struct dispatch_queue_attr_s;
using dispatch_queue_attr_t = const dispatch_queue_attr_s*;
#define DISPATCH_QUEUE_SERIAL (static_cast<dispatch_queue_attr_t>(nullptr))
// Concurrent private queues: items may run at the same time on the pool.
extern const dispatch_queue_attr_s _dispatch_queue_attr_concurrent;
#define DISPATCH_QUEUE_CONCURRENT (&_dispatch_queue_attr_concurrent)

// Priorities of the global queues. Higher ones are served first.
using dispatch_queue_priority_t = long;
inline constexpr dispatch_queue_priority_t DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr dispatch_queue_priority_t DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr dispatch_queue_priority_t DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr dispatch_queue_priority_t DISPATCH_QUEUE_PRIORITY_BACKGROUND = -32768;

// One of the four global concurrent queues; any other priority gives null.
// `flags` must be 0 (else null).
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);

// The queue served by the main thread.
dispatch_queue_t dispatch_get_main_queue();

// A private queue (serial unless DISPATCH_QUEUE_CONCURRENT), one reference.
// Its items run on the pool at default priority. The label may be null.
dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);
const char* dispatch_queue_get_label(dispatch_queue_t queue);  // "" for none

// Runs `block` on the queue later; returns at once.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Runs `block` on the queue and returns when it has run. On a global or
// concurrent queue it runs on the calling thread; on the main queue called
// from the main thread it runs at once. Called from an item of the same
// serial queue it would wait for itself: the process stops with a message.
void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block);
void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work);

// Runs `block` on the queue at `when` (DISPATCH_TIME_FOREVER: never).
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work);

// Semaphores.
struct dispatch_semaphore_s;
using dispatch_semaphore_t = dispatch_semaphore_s*;

// Null for a negative value.
dispatch_semaphore_t dispatch_semaphore_create(long value);
// 0 when a unit was taken, non-zero when `timeout` passed first.
long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout);
// Non-zero when a waiting thread was woken.
long dispatch_semaphore_signal(dispatch_semaphore_t semaphore);

// One-time initialisation: the first caller runs the block; every other
// caller returns only after it has finished. The predicate starts at 0.
using dispatch_once_t = long;
void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block);
void dispatch_once_f(dispatch_once_t* predicate, void* context, dispatch_function_t function);

// References of private queues and semaphores; global and main queues ignore
// them. The object is freed at the last release (a queue once its pending
// items have run).
void dispatch_retain(dispatch_queue_t queue);
void dispatch_release(dispatch_queue_t queue);
void dispatch_retain(dispatch_semaphore_t semaphore);
void dispatch_release(dispatch_semaphore_t semaphore);

// Main queue service. The "main thread" is the process's first thread.
bool dispatch_is_main_thread();
// Runs the main-queue items that were queued when it started; returns how
// many ran. Main thread only (elsewhere it runs nothing and returns 0).
unsigned long dispatch_main_queue_drain();
// Waits until the main queue has an item, dispatch_main_queue_wake is called,
// or `deadline` passes. True unless the deadline passed.
bool dispatch_main_queue_wait(dispatch_time_t deadline);
// Wakes a dispatch_main_queue_wait (other main-thread event sources use it).
void dispatch_main_queue_wake();
// A main loop that waits elsewhere (the application's run loop) is told of
// every item queued for the main thread and every wake. Null removes it.
void dispatch_main_queue_set_wake_hook(void (*hook)());
