#pragma once
#include <pthread.h>

namespace platform::system {

// The process's first thread (the one that entered main).
bool IsMainThread();

// Makes the calling thread reachable by its pthread_t for the calls below,
// until it ends. Idempotent; threads that ask about themselves register
// on their own.
void RegisterCurrentThread();

// The kernel id of a registered thread, -1 when unknown.
long KernelThreadIdOf(pthread_t thread);

// Scheduling priorities as the porting layer sees them. On the Mac the
// ordinary time-sharing policy has the priorities 15 to 47 (31 normal);
// Linux's SCHED_OTHER has just one (0), and threads differ only by their nice
// value. So we keep the Mac's scale: each registered thread remembers the
// priority last asked for, and gets the nice value that stands for it
// (47 -> -20, 31 -> 0, 15 -> 19) as far as Linux lets this process: raising
// a thread above its current nice value needs CAP_SYS_NICE or RLIMIT_NICE,
// and without them the thread stays at the highest level it may take.
inline constexpr int kSchedulingPriorityMin = 15;
inline constexpr int kSchedulingPriorityMax = 47;
inline constexpr int kSchedulingPriorityNormal = 31;

// The policy's priority range on the porting layer's scale (the Mac's for
// the time-sharing policy; the kernel's own for SCHED_FIFO/SCHED_RR).
int SchedulingPriorityMin(int policy);
int SchedulingPriorityMax(int policy);

// Reads a thread's policy and priority (the remembered one; 31 until set).
// 0 or an errno value (ESRCH for a thread that is not registered).
int GetThreadSchedulingPriority(pthread_t thread, int* policy, int* priority);

// Remembers `priority` for the thread and applies its nice value as far as
// allowed; 0 also when Linux allowed less, else an errno value.
int SetThreadSchedulingPriority(pthread_t thread, int priority);

// The nice value that stands for a priority on the porting layer's scale.
int NiceValueForPriority(int priority);

}  // namespace platform::system
