#include "Dizi/NThread.h"

#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "System/Thread.h"
#include "System/ThreadPriority.h"

namespace {
thread_local std::string tFullName;  // the kernel keeps only 15 bytes
thread_local const NThread* tCurrent = nullptr;
}

NThread::NThread() = default;

NThread::~NThread() { Stop(); }

bool NThread::Start() {
    if (mRunning.load()) return false;
    if (mStarted.exchange(false)) pthread_join(mThread, nullptr);  // the last run has ended
    mStopRequested = false;
    mRunning = true;
    if (pthread_create(&mThread, nullptr, &NThread::Entry, this) != 0) {
        mRunning = false;
        return false;
    }
    mStarted = true;
    return true;
}

void NThread::Stop() {
    mStopRequested = true;
    if (!mStarted.load()) return;
    if (tCurrent == this) return;  // Run returns by itself
    if (mStarted.exchange(false)) pthread_join(mThread, nullptr);
}

bool NThread::IsRunning() const { return mRunning.load(); }

bool NThread::ShouldStop() const { return mStopRequested.load(); }

void* NThread::Entry(void* self) {
    auto* thread = static_cast<NThread*>(self);
    platform::system::RegisterCurrentThread();
    tCurrent = thread;
    thread->Run();
    thread->mRunning = false;
    return nullptr;
}

NThreadID NThread::GetID() {
    thread_local const long id = platform::system::CurrentKernelThreadId();
    return static_cast<NThreadID>(id);
}

bool NThread::IsMain() { return platform::system::IsMainThread(); }

void NThread::SetName(const NString& name) {
    tFullName = name.GetString();
    platform::system::SetCurrentThreadKernelName(tFullName);
}

NString NThread::GetName() {
    if (!tFullName.empty()) return NString(tFullName);
    return NString(platform::system::GetCurrentThreadKernelName());
}

void NThread::Sleep(NTime theTime) {
    if (!(theTime > kNTimeNone)) {
        sched_yield();
        return;
    }
    double whole = 0;
    const double fraction = std::modf(theTime, &whole);
    timespec remaining{static_cast<time_t>(whole), static_cast<long>(fraction * 1e9)};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

unsigned NThread::GetCPUCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}
