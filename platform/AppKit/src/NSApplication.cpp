#include "AppKit/NSApplication.h"

#include <errno.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <fcntl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "AppKit/NSMenu.h"
#include "AppKitMainLoop.h"
#include "System/ThreadPriority.h"

namespace {

dispatch_time_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<dispatch_time_t>(now.tv_sec) * NSEC_PER_SEC + static_cast<dispatch_time_t>(now.tv_nsec);
}

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> sSignalWrite{-1};  // the quit-signal pipe's writing end
std::atomic<int> sRunDepth{0};
// Runs at this depth or deeper are asked to return.
constexpr int kNoStop = 1 << 30;
std::atomic<int> sStopDepth{kNoStop};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");

// A stop asked for by work served while waiting ends the wait.
bool StopPending() { return sRunDepth.load() > 0 && sRunDepth.load() >= sStopDepth.load(); }

struct Timer {
    dispatch_time_t when;
    std::uint64_t sequence;
    std::function<void()> work;
};

struct Later {
    bool operator()(const Timer& a, const Timer& b) const {
        return a.when != b.when ? a.when > b.when : a.sequence > b.sequence;
    }
};

class MainLoop {
public:
    static MainLoop& Get() {
        static MainLoop* loop = new MainLoop();  // posts may come while the process exits
        return *loop;
    }

    void Wake() {
        const std::uint64_t one = 1;
        // A full counter still wakes the loop; nothing else can fail here.
        [[maybe_unused]] const ssize_t written = write(mWake, &one, sizeof one);
    }

    void Post(const NSEvent& event, bool atStart) {
        {
            std::lock_guard<std::mutex> hold(mLock);
            if (atStart)
                mEvents.push_front(event);
            else
                mEvents.push_back(event);
        }
        Wake();
    }

    bool Take(NSEvent* event, bool dequeue) {
        std::lock_guard<std::mutex> hold(mLock);
        if (mEvents.empty()) return false;
        if (event) *event = mEvents.front();
        if (dequeue) mEvents.pop_front();
        return true;
    }

    std::size_t Count() const {
        std::lock_guard<std::mutex> hold(mLock);
        return mEvents.size();
    }

    void AddTimer(std::function<void()> work, double delay) {
        const auto offset = static_cast<std::int64_t>((delay > 0 ? delay : 0) * 1e9);
        std::lock_guard<std::mutex> hold(mLock);
        mTimers.push_back(Timer{Now() + static_cast<dispatch_time_t>(offset), ++mSequence, std::move(work)});
        std::push_heap(mTimers.begin(), mTimers.end(), Later());
        ArmLocked();
    }

    void Watch(int fd, std::function<void()> ready) {
        std::lock_guard<std::mutex> hold(mLock);
        epoll_event entry{};
        entry.events = EPOLLIN;
        entry.data.fd = fd;
        if (epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &entry) == 0) mWatched[fd] = std::move(ready);
    }

    void Unwatch(int fd) {
        std::lock_guard<std::mutex> hold(mLock);
        epoll_ctl(mEpoll, EPOLL_CTL_DEL, fd, nullptr);
        mWatched.erase(fd);
    }

    // Main thread: serves timers, main-queue work and signals, then takes an
    // event; waits on epoll until the deadline.
    bool Next(NSEvent* event, dispatch_time_t deadline, bool dequeue) {
        for (;;) {
            RunDueTimers();
            dispatch_main_queue_drain();
            ServeSignals();
            if (Take(event, dequeue)) return true;
            if (StopPending()) return false;
            int timeout = -1;
            if (deadline != DISPATCH_TIME_FOREVER) {
                const dispatch_time_t now = Now();
                if (deadline == DISPATCH_TIME_NOW || now >= deadline) return false;
                timeout = static_cast<int>((deadline - now + NSEC_PER_MSEC - 1) / NSEC_PER_MSEC);
            }
            Wait(timeout);
        }
    }

    // The quit signals reach the loop through a pipe their handler writes
    // to. They are never blocked: a blocked mask would pass to every child
    // process (fork, system, posix_spawn keep it across exec) and leave
    // those children deaf to SIGTERM and SIGINT.
    void ListenToQuitSignals() {
        if (mSignals >= 0) return;
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            std::fprintf(stderr, "quit signals: pipe failed (%d)\n", errno);
            return;
        }
        mSignals = fds[0];
        sSignalWrite.store(fds[1]);
        epoll_event entry{};
        entry.events = EPOLLIN;
        entry.data.fd = mSignals;
        epoll_ctl(mEpoll, EPOLL_CTL_ADD, mSignals, &entry);
        struct sigaction action {};
        action.sa_handler = &QuitSignalHandler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    }

    int Descriptor() const { return mEpoll; }

private:
    MainLoop() {
        mEpoll = epoll_create1(EPOLL_CLOEXEC);
        mWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        mTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (mEpoll < 0 || mWake < 0 || mTimer < 0) {
            std::fprintf(stderr, "main loop: epoll, eventfd or timerfd failed (%d)\n", errno);
            std::abort();
        }
        for (int fd : {mWake, mTimer}) {
            epoll_event entry{};
            entry.events = EPOLLIN;
            entry.data.fd = fd;
            epoll_ctl(mEpoll, EPOLL_CTL_ADD, fd, &entry);
        }
        dispatch_main_queue_set_wake_hook(&WakeHook);
    }

    static void WakeHook() { Get().Wake(); }

    static void QuitSignalHandler(int signal) {
        const int saved = errno;
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t written = write(sSignalWrite.load(), &number, 1);
        errno = saved;
    }

    void ArmLocked() {
        itimerspec spec{};
        if (!mTimers.empty()) {
            const dispatch_time_t when = std::max<dispatch_time_t>(mTimers.front().when, 1);
            spec.it_value.tv_sec = static_cast<time_t>(when / NSEC_PER_SEC);
            spec.it_value.tv_nsec = static_cast<long>(when % NSEC_PER_SEC);
        }
        timerfd_settime(mTimer, TFD_TIMER_ABSTIME, &spec, nullptr);
    }

    void RunDueTimers() {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> hold(mLock);
                if (mTimers.empty() || mTimers.front().when > Now()) return;
                std::pop_heap(mTimers.begin(), mTimers.end(), Later());
                work = std::move(mTimers.back().work);
                mTimers.pop_back();
                ArmLocked();
            }
            if (work) work();
        }
    }

    void ServeSignals() {
        if (mSignals < 0) return;
        unsigned char number = 0;
        while (read(mSignals, &number, 1) == 1) {
            if (mQuitSeen) continue;
            mQuitSeen = true;
            // From now on a quit signal ends the process at once.
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            for (int signal : kQuitSignals) sigaction(signal, &action, nullptr);
            NSAppleEventDescriptor quit;
            quit.eventClass = kCoreEventClass;
            quit.eventID = kAEQuitApplication;
            quit.signal = number;
            while (read(mSignals, &number, 1) == 1) {
            }
            NSAppleEventManager::sharedAppleEventManager()->dispatch(quit);
            return;
        }
    }

    void Wait(int timeout) {
        epoll_event ready[8];
        const int count = epoll_wait(mEpoll, ready, 8, timeout);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            std::uint64_t value = 0;
            if (fd == mWake || fd == mTimer) {
                [[maybe_unused]] const ssize_t n = read(fd, &value, sizeof value);
            } else if (fd != mSignals) {
                std::function<void()> callback;
                {
                    std::lock_guard<std::mutex> hold(mLock);
                    auto it = mWatched.find(fd);
                    if (it != mWatched.end()) callback = it->second;
                }
                if (callback) callback();
            }
        }
    }

    int mEpoll = -1;
    int mWake = -1;
    int mTimer = -1;
    int mSignals = -1;
    bool mQuitSeen = false;  // main thread only
    mutable std::mutex mLock;
    std::deque<NSEvent> mEvents;
    std::vector<Timer> mTimers;  // a heap, earliest first
    std::uint64_t mSequence = 0;
    std::map<int, std::function<void()>> mWatched;
};

std::atomic<NSApplication*> sShared{nullptr};

struct AppleEventHandlers {
    std::mutex lock;
    std::map<std::pair<std::uint32_t, std::uint32_t>, NSAppleEventManager::Handler> handlers;
};

AppleEventHandlers& Handlers() {
    static auto* handlers = new AppleEventHandlers();
    return *handlers;
}

}  // namespace

namespace appkit {

void WatchDescriptor(int fd, std::function<void()> ready) { MainLoop::Get().Watch(fd, std::move(ready)); }
void UnwatchDescriptor(int fd) { MainLoop::Get().Unwatch(fd); }

}  // namespace appkit

NSApplication::NSApplication() { MainLoop::Get(); }

NSApplication::~NSApplication() {
    NSApplication* self = this;
    sShared.compare_exchange_strong(self, nullptr);
}

NSApplication* NSApplication::sharedApplication() {
    NSApplication* shared = sShared.load();
    if (shared) return shared;
    static NSApplication* plain = new NSApplication();
    NSApplication* expected = nullptr;
    sShared.compare_exchange_strong(expected, plain);
    return sShared.load();
}

void NSApplication::setSharedApplication(NSApplication* application) { sShared.store(application); }

void NSApplication::run() {
    if (!platform::system::IsMainThread()) return;
    const int depth = ++sRunDepth;
    while (depth < sStopDepth.load()) {
        NSEvent event;
        if (nextEventMatchingMask(NSEventMaskAny, DISPATCH_TIME_FOREVER, NSDefaultRunLoopMode, true, &event))
            sendEvent(event);
    }
    // This run is left; an outer one goes on.
    sStopDepth.store(kNoStop);
    --sRunDepth;
}

void NSApplication::stop() {
    const int depth = sRunDepth.load();
    if (depth > 0) sStopDepth.store(depth);
}

bool NSApplication::isRunning() const { return sRunDepth.load() > 0; }

bool NSApplication::nextEventMatchingMask(std::uint64_t, dispatch_time_t deadline, const char*, bool dequeue,
                                          NSEvent* event) {
    if (!platform::system::IsMainThread()) return false;
    return MainLoop::Get().Next(event, deadline, dequeue);
}

void NSApplication::sendEvent(const NSEvent& event) {
    if (event.type != NSEventTypeAppKitDefined) return;
    NSAppleEventDescriptor descriptor;
    descriptor.eventClass = static_cast<std::uint32_t>(event.data1);
    descriptor.eventID = static_cast<std::uint32_t>(event.data2);
    NSAppleEventManager::sharedAppleEventManager()->dispatch(descriptor);
}

void NSApplication::postEvent(const NSEvent& event, bool atStart) { MainLoop::Get().Post(event, atStart); }

std::size_t NSApplication::queuedEventCount() const { return MainLoop::Get().Count(); }

void NSApplication::performSelectorAfterDelay(std::function<void()> selector, double delay) {
    MainLoop::Get().AddTimer(std::move(selector), delay);
}

int NSApplication::mainLoopDescriptor() const { return MainLoop::Get().Descriptor(); }

namespace {
// One menu bar for the process, whichever application object is installed.
std::atomic<NSMenu*> gMainMenu{nullptr};
}  // namespace

NSMenu* NSApplication::mainMenu() const { return gMainMenu.load(); }

void NSApplication::setMainMenu(NSMenu* menu) {
    if (menu) menu->retain();
    if (NSMenu* old = gMainMenu.exchange(menu)) old->release();
}

int NSApplicationMain(int, const char* const*) {
    NSApplication* application = NSApplication::sharedApplication();
    application->applicationDidFinishLaunching();
    application->run();
    return 0;
}

NSAppleEventManager* NSAppleEventManager::sharedAppleEventManager() {
    static NSAppleEventManager manager;
    return &manager;
}

void NSAppleEventManager::setEventHandler(Handler handler, std::uint32_t eventClass, std::uint32_t eventID) {
    AppleEventHandlers& all = Handlers();
    {
        std::lock_guard<std::mutex> hold(all.lock);
        if (handler)
            all.handlers[{eventClass, eventID}] = std::move(handler);
        else
            all.handlers.erase({eventClass, eventID});
    }
    if (eventClass == kCoreEventClass && eventID == kAEQuitApplication && platform::system::IsMainThread())
        MainLoop::Get().ListenToQuitSignals();
}

bool NSAppleEventManager::dispatch(const NSAppleEventDescriptor& event) {
    Handler handler;
    {
        AppleEventHandlers& all = Handlers();
        std::lock_guard<std::mutex> hold(all.lock);
        auto it = all.handlers.find({event.eventClass, event.eventID});
        if (it == all.handlers.end()) return false;
        handler = it->second;
    }
    handler(event);
    return true;
}
