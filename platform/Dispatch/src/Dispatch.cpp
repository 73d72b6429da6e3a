#include "Dispatch/Dispatch.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "System/Thread.h"
#include "System/ThreadPriority.h"

struct dispatch_queue_attr_s {
    bool concurrent;
};
const dispatch_queue_attr_s _dispatch_queue_attr_concurrent{true};

namespace {

// Mutex and monotonic condition variable; timed waits take dispatch times.
class Lock {
public:
    Lock() {
        pthread_mutex_init(&mMutex, nullptr);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&mCondition, &attr);
        pthread_condattr_destroy(&attr);
    }
    ~Lock() {
        pthread_cond_destroy(&mCondition);
        pthread_mutex_destroy(&mMutex);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { pthread_mutex_lock(&mMutex); }
    void unlock() { pthread_mutex_unlock(&mMutex); }
    void Wait() { pthread_cond_wait(&mCondition, &mMutex); }
    // False when the deadline passed.
    bool WaitUntil(dispatch_time_t deadline) {
        if (deadline == DISPATCH_TIME_FOREVER) {
            Wait();
            return true;
        }
        timespec when{static_cast<time_t>(deadline / NSEC_PER_SEC), static_cast<long>(deadline % NSEC_PER_SEC)};
        return pthread_cond_timedwait(&mCondition, &mMutex, &when) != ETIMEDOUT;
    }
    void NotifyOne() { pthread_cond_signal(&mCondition); }
    void NotifyAll() { pthread_cond_broadcast(&mCondition); }

private:
    pthread_mutex_t mMutex;
    pthread_cond_t mCondition;
};

class Guard {
public:
    explicit Guard(Lock& lock) : mLock(lock) { mLock.lock(); }
    ~Guard() { mLock.unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Lock& mLock;
};

dispatch_time_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<dispatch_time_t>(now.tv_sec) * NSEC_PER_SEC + static_cast<dispatch_time_t>(now.tv_nsec);
}

bool StartDetachedThread(void* (*entry)(void*), void* argument) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attr, entry, argument);
    pthread_attr_destroy(&attr);
    return error == 0;
}

enum class Kind { Global, Main, Serial, Concurrent };

// Index of a global priority in the pool's lists, highest first.
int PriorityIndex(long priority) {
    switch (priority) {
        case DISPATCH_QUEUE_PRIORITY_HIGH: return 0;
        case DISPATCH_QUEUE_PRIORITY_DEFAULT: return 1;
        case DISPATCH_QUEUE_PRIORITY_LOW: return 2;
        case DISPATCH_QUEUE_PRIORITY_BACKGROUND: return 3;
        default: return -1;
    }
}

}  // namespace

namespace {

// A first-in first-out list over a ring that keeps its storage: once it has
// grown to the load it sees, queuing and taking work allocate nothing.
template <class T>
class Fifo {
public:
    bool empty() const { return mCount == 0; }
    std::size_t size() const { return mCount; }
    void push_back(T&& item) {
        if (mCount == mSlots.size()) Grow();
        mSlots[(mHead + mCount) & (mSlots.size() - 1)] = std::move(item);
        ++mCount;
    }
    T& front() { return mSlots[mHead]; }
    void pop_front() {
        mSlots[mHead] = T();  // lets go of what the item held
        mHead = (mHead + 1) & (mSlots.size() - 1);
        --mCount;
    }

private:
    void Grow() {
        std::vector<T> larger(mSlots.empty() ? 16 : mSlots.size() * 2);
        for (std::size_t i = 0; i < mCount; ++i) larger[i] = std::move(mSlots[(mHead + i) & (mSlots.size() - 1)]);
        mSlots.swap(larger);
        mHead = 0;
    }

    std::vector<T> mSlots;  // a power of two in size
    std::size_t mHead = 0;
    std::size_t mCount = 0;
};

}  // namespace

struct dispatch_queue_s {
    dispatch_queue_s(Kind k, int index, const char* name) : kind(k), priorityIndex(index), label(name ? name : "") {}
    const Kind kind;
    const int priorityIndex;
    const std::string label;
    std::atomic<long> references{1};
    // Serial queues: items waiting, and whether a drain is on the pool.
    Lock lock;
    Fifo<dispatch_block_t> items;
    bool draining = false;
};

struct dispatch_semaphore_s {
    Lock lock;
    long value = 0;
    long waiters = 0;
    std::atomic<long> references{1};
};

namespace {

// Queues the calling thread is running an item of (innermost last).
thread_local std::vector<dispatch_queue_t> tCurrentQueues;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(dispatch_queue_t queue) { tCurrentQueues.push_back(queue); }
    ~CurrentQueueScope() { tCurrentQueues.pop_back(); }
};

// Threads serving the global queues. The pool grows while work waits and
// every thread is busy (items may block on one another, as with the system's
// pool), and threads idle for a while leave.
class Pool {
public:
    static Pool& Get() {
        static Pool* pool = new Pool();  // never destroyed: its threads may outlive exit
        return *pool;
    }

    void Submit(int priorityIndex, dispatch_block_t work) {
        bool spawn = false;
        {
            Guard guard(mLock);
            mWork[priorityIndex].push_back(std::move(work));
            ++mQueued;
            if (mQueued > mIdle && mThreads < kMaxThreads) {
                ++mThreads;
                spawn = true;
            }
            mLock.NotifyOne();
        }
        if (spawn && !StartDetachedThread(&Pool::Entry, this)) {
            Guard guard(mLock);
            --mThreads;
            if (mThreads == 0) {
                std::fprintf(stderr, "dispatch: cannot start a worker thread\n");
                std::abort();
            }
        }
    }

private:
    static constexpr int kMaxThreads = 128;
    static constexpr std::int64_t kIdleExit = 10 * NSEC_PER_SEC;

    static void* Entry(void* self) {
        platform::system::SetCurrentThreadKernelName("dispatch-worker");
        platform::system::RegisterCurrentThread();
        static_cast<Pool*>(self)->Serve();
        return nullptr;
    }

    void Serve() {
        for (;;) {
            dispatch_block_t work;
            {
                Guard guard(mLock);
                const dispatch_time_t deadline = dispatch_time(DISPATCH_TIME_NOW, kIdleExit);
                while (mQueued == 0) {
                    ++mIdle;
                    const bool woken = mLock.WaitUntil(deadline);
                    --mIdle;
                    if (!woken && mQueued == 0) {
                        --mThreads;
                        return;
                    }
                }
                for (auto& list : mWork) {
                    if (list.empty()) continue;
                    work = std::move(list.front());
                    list.pop_front();
                    break;
                }
                --mQueued;
            }
            work();
        }
    }

    Lock mLock;
    Fifo<dispatch_block_t> mWork[4];
    long mQueued = 0;
    int mThreads = 0;
    int mIdle = 0;
};

dispatch_queue_s* GlobalQueues() {
    static dispatch_queue_s* queues = [] {
        auto* q = static_cast<dispatch_queue_s*>(::operator new(sizeof(dispatch_queue_s) * 4));
        const char* labels[4] = {"com.apple.root.high-priority", "com.apple.root.default-priority",
                                 "com.apple.root.low-priority", "com.apple.root.background-priority"};
        for (int i = 0; i < 4; ++i) new (&q[i]) dispatch_queue_s(Kind::Global, i, labels[i]);
        return q;
    }();
    return queues;
}

// The main queue's items; the main thread takes them in dispatch_main_queue_drain.
struct MainQueue {
    dispatch_queue_s queue{Kind::Main, 1, "com.apple.main-thread"};
    bool wake = false;  // guarded by queue.lock
};

MainQueue& TheMainQueue() {
    static MainQueue* main = new MainQueue();
    return *main;
}

std::atomic<void (*)()> sMainWakeHook{nullptr};

void CallMainWakeHook() {
    if (void (*hook)() = sMainWakeHook.load(std::memory_order_acquire)) hook();
}

void Retain(dispatch_queue_t queue) {
    if (queue->kind == Kind::Serial || queue->kind == Kind::Concurrent) queue->references.fetch_add(1);
}

void Release(dispatch_queue_t queue) {
    if (queue->kind != Kind::Serial && queue->kind != Kind::Concurrent) return;
    if (queue->references.fetch_sub(1) == 1) delete queue;
}

// Runs a bounded batch of a serial queue's items, then lets the pool serve
// others. True when it found the queue empty (and marked it not draining).
bool DrainBatch(dispatch_queue_t queue) {
    for (int ran = 0; ran < 16; ++ran) {
        dispatch_block_t work;
        {
            Guard guard(queue->lock);
            if (queue->items.empty()) {
                queue->draining = false;
                return true;
            }
            work = std::move(queue->items.front());
            queue->items.pop_front();
        }
        CurrentQueueScope scope(queue);
        work();
    }
    return false;
}

// A drain holds one reference from the moment the queue starts draining
// until the drain finds it empty.
void SubmitDrain(dispatch_queue_t queue) {
    Pool::Get().Submit(queue->priorityIndex, [queue] {
        if (DrainBatch(queue))
            Release(queue);
        else
            SubmitDrain(queue);
    });
}

void Enqueue(dispatch_queue_t queue, dispatch_block_t work) {
    switch (queue->kind) {
        case Kind::Global:
            Pool::Get().Submit(queue->priorityIndex, [queue, work = std::move(work)] {
                CurrentQueueScope scope(queue);
                work();
            });
            break;
        case Kind::Concurrent:
            Retain(queue);
            Pool::Get().Submit(queue->priorityIndex, [queue, work = std::move(work)] {
                {
                    CurrentQueueScope scope(queue);
                    work();
                }
                Release(queue);
            });
            break;
        case Kind::Main: {
            {
                Guard guard(queue->lock);
                queue->items.push_back(std::move(work));
                queue->lock.NotifyAll();
            }
            CallMainWakeHook();
            break;
        }
        case Kind::Serial: {
            bool start = false;
            {
                Guard guard(queue->lock);
                queue->items.push_back(std::move(work));
                if (!queue->draining) {
                    queue->draining = true;
                    start = true;
                }
            }
            if (start) {
                Retain(queue);
                SubmitDrain(queue);
            }
            break;
        }
    }
}

// Runs `work` on the queue and waits for it; exceptions come back here. The
// item captures one pointer to the waiting state, so it needs no allocation.
void RunAndWait(dispatch_queue_t queue, const dispatch_block_t& work) {
    struct Waiting {
        Lock lock;
        bool done = false;
        std::exception_ptr failure;
        const dispatch_block_t* work;
    } waiting;
    waiting.work = &work;
    Enqueue(queue, [state = &waiting] {
        try {
            (*state->work)();
        } catch (...) {
            state->failure = std::current_exception();
        }
        Guard guard(state->lock);
        state->done = true;
        state->lock.NotifyAll();
    });
    {
        Guard guard(waiting.lock);
        while (!waiting.done) waiting.lock.Wait();
    }
    if (waiting.failure) std::rethrow_exception(waiting.failure);
}

// An idle serial queue runs a synchronous item on the caller's thread, as
// the system's queues do: the caller holds the queue (marked draining) for
// the item, so nothing else of the queue runs meanwhile, and no thread has
// to be woken twice. False when the queue is busy.
bool RunInlineIfIdle(dispatch_queue_t queue, const dispatch_block_t& work) {
    {
        Guard guard(queue->lock);
        if (queue->draining || !queue->items.empty()) return false;
        queue->draining = true;
    }
    // Items queued while this one runs are drained afterwards, as usual.
    auto release = [queue] {
        bool start = false;
        {
            Guard guard(queue->lock);
            if (queue->items.empty())
                queue->draining = false;
            else
                start = true;
        }
        if (start) {
            Retain(queue);
            SubmitDrain(queue);
        }
    };
    try {
        CurrentQueueScope scope(queue);
        work();
    } catch (...) {
        release();
        throw;
    }
    release();
    return true;
}

// Delayed items, handed to their queues by one timer thread.
class Timer {
public:
    static Timer& Get() {
        static Timer* timer = new Timer();
        return *timer;
    }

    void Add(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t work) {
        Retain(queue);
        Guard guard(mLock);
        mEntries.push(Entry{when, mSequence++, queue, std::move(work)});
        if (!mStarted) {
            mStarted = true;
            if (!StartDetachedThread(&Timer::ThreadEntry, this)) {
                std::fprintf(stderr, "dispatch: cannot start the timer thread\n");
                std::abort();
            }
        }
        mLock.NotifyAll();
    }

private:
    struct Entry {
        dispatch_time_t when;
        std::uint64_t sequence;
        dispatch_queue_t queue;
        dispatch_block_t work;
        bool operator>(const Entry& other) const {
            return when != other.when ? when > other.when : sequence > other.sequence;
        }
    };

    static void* ThreadEntry(void* self) {
        platform::system::SetCurrentThreadKernelName("dispatch-timer");
        static_cast<Timer*>(self)->Serve();
        return nullptr;
    }

    void Serve() {
        Guard guard(mLock);
        for (;;) {
            if (mEntries.empty()) {
                mLock.Wait();
                continue;
            }
            const dispatch_time_t when = mEntries.top().when;
            if (when > Now()) {
                mLock.WaitUntil(when);
                continue;
            }
            Entry entry = std::move(const_cast<Entry&>(mEntries.top()));
            mEntries.pop();
            mLock.unlock();
            Enqueue(entry.queue, std::move(entry.work));
            Release(entry.queue);
            mLock.lock();
        }
    }

    Lock mLock;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> mEntries;
    std::uint64_t mSequence = 0;
    bool mStarted = false;
};

dispatch_block_t Bind(void* context, dispatch_function_t work) {
    return [context, work] { work(context); };
}

Lock& OnceLock() {
    static Lock* lock = new Lock();
    return *lock;
}

constexpr long kOnceDone = ~0l;

}  // namespace

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    if (when == DISPATCH_TIME_NOW) when = Now();
    if (delta >= 0) {
        const std::uint64_t sum = when + static_cast<std::uint64_t>(delta);
        return sum < when || sum == DISPATCH_TIME_FOREVER ? DISPATCH_TIME_FOREVER - 1 : sum;
    }
    const std::uint64_t back = static_cast<std::uint64_t>(-(delta + 1)) + 1;
    return back >= when ? 1 : when - back;  // 1: long past, but not "now"
}

dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags) {
    const int index = PriorityIndex(priority);
    if (index < 0 || flags != 0) return nullptr;
    return &GlobalQueues()[index];
}

dispatch_queue_t dispatch_get_main_queue() { return &TheMainQueue().queue; }

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr) {
    const bool concurrent = attr != nullptr && attr->concurrent;
    return new dispatch_queue_s(concurrent ? Kind::Concurrent : Kind::Serial, 1, label);
}

const char* dispatch_queue_get_label(dispatch_queue_t queue) { return queue ? queue->label.c_str() : ""; }

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) {
    if (queue == nullptr || !block) return;
    Enqueue(queue, std::move(block));
}

void dispatch_async_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
    if (queue == nullptr || work == nullptr) return;
    Enqueue(queue, Bind(context, work));
}

void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block) {
    if (queue == nullptr || !block) return;
    switch (queue->kind) {
        case Kind::Global:
        case Kind::Concurrent: {
            CurrentQueueScope scope(queue);
            block();
            return;
        }
        case Kind::Main:
            if (dispatch_is_main_thread()) {
                block();  // the main thread would otherwise wait for itself
                return;
            }
            break;
        case Kind::Serial:
            if (std::find(tCurrentQueues.begin(), tCurrentQueues.end(), queue) != tCurrentQueues.end()) {
                std::fprintf(stderr, "dispatch_sync called on serial queue \"%s\" from its own item: deadlock\n",
                             queue->label.c_str());
                std::abort();
            }
            if (RunInlineIfIdle(queue, block)) return;
            break;
    }
    RunAndWait(queue, block);
}

void dispatch_sync_f(dispatch_queue_t queue, void* context, dispatch_function_t work) {
    if (queue == nullptr || work == nullptr) return;
    dispatch_sync(queue, Bind(context, work));
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
    if (queue == nullptr || !block || when == DISPATCH_TIME_FOREVER) return;
    Timer::Get().Add(when == DISPATCH_TIME_NOW ? Now() : when, queue, std::move(block));
}

void dispatch_after_f(dispatch_time_t when, dispatch_queue_t queue, void* context, dispatch_function_t work) {
    if (work == nullptr) return;
    dispatch_after(when, queue, Bind(context, work));
}

dispatch_semaphore_t dispatch_semaphore_create(long value) {
    if (value < 0) return nullptr;
    auto* semaphore = new dispatch_semaphore_s();
    semaphore->value = value;
    return semaphore;
}

long dispatch_semaphore_wait(dispatch_semaphore_t semaphore, dispatch_time_t timeout) {
    Guard guard(semaphore->lock);
    if (semaphore->value == 0 && timeout != DISPATCH_TIME_NOW) {
        ++semaphore->waiters;
        while (semaphore->value == 0) {
            if (!semaphore->lock.WaitUntil(timeout) && semaphore->value == 0) break;
        }
        --semaphore->waiters;
    }
    if (semaphore->value == 0) return ETIMEDOUT;
    --semaphore->value;
    return 0;
}

long dispatch_semaphore_signal(dispatch_semaphore_t semaphore) {
    Guard guard(semaphore->lock);
    ++semaphore->value;
    if (semaphore->waiters == 0) return 0;
    semaphore->lock.NotifyOne();
    return 1;
}

void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block) {
    std::atomic_ref<long> state(*predicate);
    if (state.load(std::memory_order_acquire) == kOnceDone) return;
    Lock& lock = OnceLock();
    {
        Guard guard(lock);
        for (;;) {
            const long now = state.load(std::memory_order_relaxed);
            if (now == kOnceDone) return;
            if (now == 0) break;
            lock.Wait();  // another thread runs the block
        }
        state.store(1, std::memory_order_relaxed);
    }
    try {
        block();
    } catch (...) {
        // An initialiser that failed has not run: the next caller tries again.
        Guard guard(lock);
        state.store(0, std::memory_order_relaxed);
        lock.NotifyAll();
        throw;
    }
    Guard guard(lock);
    state.store(kOnceDone, std::memory_order_release);
    lock.NotifyAll();
}

void dispatch_once_f(dispatch_once_t* predicate, void* context, dispatch_function_t function) {
    dispatch_once(predicate, Bind(context, function));
}

void dispatch_retain(dispatch_queue_t queue) {
    if (queue) Retain(queue);
}
void dispatch_release(dispatch_queue_t queue) {
    if (queue) Release(queue);
}
void dispatch_retain(dispatch_semaphore_t semaphore) {
    if (semaphore) semaphore->references.fetch_add(1);
}
void dispatch_release(dispatch_semaphore_t semaphore) {
    if (semaphore && semaphore->references.fetch_sub(1) == 1) delete semaphore;
}

bool dispatch_is_main_thread() { return platform::system::IsMainThread(); }

unsigned long dispatch_main_queue_drain() {
    if (!dispatch_is_main_thread()) return 0;
    dispatch_queue_t queue = &TheMainQueue().queue;
    std::size_t count;
    {
        Guard guard(queue->lock);
        count = queue->items.size();  // what arrives meanwhile waits for the next drain
    }
    unsigned long ran = 0;
    for (; ran < count; ++ran) {
        dispatch_block_t work;
        {
            Guard guard(queue->lock);
            if (queue->items.empty()) break;
            work = std::move(queue->items.front());
            queue->items.pop_front();
        }
        CurrentQueueScope scope(queue);
        work();
    }
    return ran;
}

bool dispatch_main_queue_wait(dispatch_time_t deadline) {
    MainQueue& main = TheMainQueue();
    Guard guard(main.queue.lock);
    for (;;) {
        if (!main.queue.items.empty() || main.wake) {
            main.wake = false;
            return true;
        }
        if (deadline != DISPATCH_TIME_FOREVER && Now() >= deadline) return false;
        main.queue.lock.WaitUntil(deadline);
    }
}

void dispatch_main_queue_wake() {
    MainQueue& main = TheMainQueue();
    {
        Guard guard(main.queue.lock);
        main.wake = true;
        main.queue.lock.NotifyAll();
    }
    CallMainWakeHook();
}

void dispatch_main_queue_set_wake_hook(void (*hook)()) { sMainWakeHook.store(hook, std::memory_order_release); }
