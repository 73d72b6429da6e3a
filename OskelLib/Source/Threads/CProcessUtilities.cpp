#include "Threads/CProcessUtilities.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <mutex>

#include "Application/COskelApplication.h"
#include "Application/COskelEvent.h"
#include "Carbon/Sound/CAudioRenderer.h"
#include "Carbon/Sound/CSoundMixer.h"
#include "Dispatch/Dispatch.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NTimeUtilities.h"
#include "Graphics/CAVFMovie.h"
#include "Graphics/CMoviePlayer.h"
#include "System/COskelProcess.h"
#include "System/ThreadPriority.h"

namespace {

// The pause changes on the main thread, rarely; every timer of the game reads
// it. Changes are serialised by a lock and bump a sequence number (odd while
// a change is under way); readers take no lock and read again when the
// number moved under them.
struct PauseState {
    std::mutex lock;
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<bool> canPause{true};
    std::atomic<bool> isPaused{false};
    std::atomic<std::uint64_t> pauseStartCounter{0};
    std::atomic<std::uint64_t> pauseTotalDeltaCount{0};

    template <class Fn>
    void Write(Fn change) {
        std::lock_guard<std::mutex> hold(lock);
        sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        change();
        sequence.fetch_add(1, std::memory_order_release);
    }

    // Runs `read` until it saw no change under way; the clock it reads inside
    // belongs to the same consistent state.
    template <class Fn>
    auto Read(Fn read) const {
        for (;;) {
            const std::uint32_t before = sequence.load(std::memory_order_acquire);
            if (before & 1) continue;
            auto result = read();
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before) return result;
        }
    }
};

PauseState& Pause() {
    static PauseState state;
    return state;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

// What a pause does to sound and movies; changed on the main thread.
struct MediaState {
    std::mutex lock;
    std::atomic<bool> pauseTimers{true};
    std::atomic<bool> pauseSound{true};
    std::atomic<bool> pauseMovies{true};
    bool soundAndMoviesPaused = false;
};

MediaState& Media() {
    static MediaState state;
    return state;
}

// Count 1; the main thread takes it for the length of a pause.
dispatch_semaphore_t PauseSemaphore() {
    static dispatch_semaphore_t semaphore = dispatch_semaphore_create(1);
    return semaphore;
}

// Made at load, like the semaphore, so the first pause finds it ready.
[[maybe_unused]] const dispatch_semaphore_t sPauseSemaphoreAtLoad = PauseSemaphore();

void WaitOutPause() {
    dispatch_semaphore_wait(PauseSemaphore(), DISPATCH_TIME_FOREVER);
    dispatch_semaphore_signal(PauseSemaphore());
}

std::atomic<bool (*)()> sBlockStart{nullptr};
std::atomic<void (*)(bool)> sBlockEnd{nullptr};

constexpr unsigned sYieldMask = 0x1F;
std::atomic<double> sLastYieldTime{0.0};

void SendApplicationEvent(FEventKind kind) {
    COskelApplication* application = COskelApplication::Get();
    if (!application) return;
    COskelEvent event(kEventClassApplication, kind);
    application->DispatchEvent(event);
}

}  // namespace

int CProcessUtilities::GetDeliveryMethod() { return 1; }

bool CProcessUtilities::GetCanPause() { return Pause().canPause.load(); }

void CProcessUtilities::SetCanPause(bool canPause) { Pause().canPause.store(canPause); }

bool CProcessUtilities::IsApplicationPaused() { return Pause().isPaused.load(); }

void CProcessUtilities::PauseApplication() {
    auto& state = Pause();
    if (!state.canPause.load() || state.isPaused.load()) return;
    SendApplicationEvent(kEventAppDidPause);

    state.Write([&state] {
        state.pauseStartCounter.store(NTimeUtilities::GetClockTime(), kRelaxed);
        state.isPaused.store(true, kRelaxed);
    });

    auto& media = Media();
    if (!media.soundAndMoviesPaused) {
        std::lock_guard<std::mutex> hold(media.lock);
        if (media.pauseSound) {
            CSoundMixer::PauseAllMixers();
            CAudioRenderer::PauseAll();
        }
        if (media.pauseMovies) {
            CMoviePlayer::PauseAllPlayers();
            CAVFMovie::PauseAll();
        }
        media.soundAndMoviesPaused = true;
    }

    // Held by this thread for the whole pause.
    dispatch_semaphore_wait(PauseSemaphore(), DISPATCH_TIME_FOREVER);
}

void CProcessUtilities::UnpauseApplication() {
    auto& state = Pause();
    if (!state.isPaused.load()) return;
    state.Write([&state] {
        const std::uint64_t paused = NTimeUtilities::GetClockTime() - state.pauseStartCounter.load(kRelaxed);
        state.pauseTotalDeltaCount.store(state.pauseTotalDeltaCount.load(kRelaxed) + paused, kRelaxed);
        state.isPaused.store(false, kRelaxed);
    });

    auto& media = Media();
    if (media.soundAndMoviesPaused) {
        std::lock_guard<std::mutex> hold(media.lock);
        if (media.pauseSound) {
            CSoundMixer::ResumeAllMixers();
            CAudioRenderer::ResumePausedWithPauseAll();
        }
        if (media.pauseMovies) {
            CMoviePlayer::ResumeAllPlayers();
            CAVFMovie::ResumePausedWithPauseAll();
        }
        media.soundAndMoviesPaused = false;
    }

    SendApplicationEvent(kEventAppDidResume);
    dispatch_semaphore_signal(PauseSemaphore());
}

// ---- frame count (run harness) ----
// The game's frame loop calls BlockWhileApplicationPaused once per frame on
// the "WinMain" thread. Those calls are counted; TZK4_QUIT_AFTER_FRAMES=N
// raises the quit signal at the N-th, the same quit as an outside SIGTERM.
namespace {

#define HARNESS_LOG(priority, ...) \
    COskelLog::GetDebugLog()->Log(0, priority, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::atomic<std::uint64_t> sFramesRun{0};

// 0 when unset or not a positive decimal number (then with a warning).
std::uint64_t QuitAfterFrames() {
    const char* text = std::getenv("TZK4_QUIT_AFTER_FRAMES");
    if (!text) return 0;
    std::uint64_t value = 0;
    bool valid = *text != '\0';
    for (const char* c = text; valid && *c; ++c) {
        if (*c < '0' || *c > '9' || value > (UINT64_MAX - 9) / 10) valid = false;
        else value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    }
    if (!valid || value == 0) {
        HARNESS_LOG(kLogPriorityWarning, "frames: TZK4_QUIT_AFTER_FRAMES=\"%s\" is not a positive decimal number; ignored",
                    text);
        return 0;
    }
    return value;
}

bool OnWinMainThread() {
    thread_local const int isWinMain = [] {
        char name[16] = {};
        return pthread_getname_np(pthread_self(), name, sizeof name) == 0 && std::strcmp(name, "WinMain") == 0 ? 1 : 0;
    }();
    return isWinMain == 1;
}

void CountFrame() {
    if (!OnWinMainThread()) return;
    static const std::uint64_t quitAfter = QuitAfterFrames();
    const std::uint64_t frames = sFramesRun.fetch_add(1, std::memory_order_relaxed) + 1;
    if (frames == 1) {
        HARNESS_LOG(kLogPriorityInfo, "frames: first frame");
        COskelProcess::Get().AddTerminator([] {
            HARNESS_LOG(kLogPriorityInfo, "frames: %llu run",
                        static_cast<unsigned long long>(sFramesRun.load(std::memory_order_relaxed)));
        });
    }
    if (quitAfter != 0 && frames == quitAfter) {
        HARNESS_LOG(kLogPriorityInfo, "quit: TZK4_QUIT_AFTER_FRAMES reached after %llu frames",
                    static_cast<unsigned long long>(frames));
        kill(getpid(), SIGTERM);
    }
}

}  // namespace

std::uint64_t CProcessUtilities::GetFramesRun() { return sFramesRun.load(std::memory_order_relaxed); }

void CProcessUtilities::BlockWhileApplicationPaused() {
    if (platform::system::IsMainThread()) return;
    CountFrame();
    bool (*start)() = sBlockStart.load();
    void (*end)(bool) = sBlockEnd.load();
    if (!start || !end) {
        WaitOutPause();
        return;
    }
    if (!IsApplicationPaused()) return;
    if (!start()) {
        end(false);
        return;
    }
    WaitOutPause();
    end(true);
}

void CProcessUtilities::SetBlockOnPauseStartAndEndEventCallbacks(bool (*start)(), void (*end)(bool)) {
    sBlockStart.store(start);
    sBlockEnd.store(end);
}

void CProcessUtilities::SetShouldPauseTimers(bool pause) { Media().pauseTimers = pause; }
void CProcessUtilities::SetShouldPauseSound(bool pause) { Media().pauseSound = pause; }
void CProcessUtilities::SetShouldPauseMovies(bool pause) { Media().pauseMovies = pause; }
bool CProcessUtilities::GetShouldPauseTimers() { return Media().pauseTimers; }
bool CProcessUtilities::GetShouldPauseSound() { return Media().pauseSound; }
bool CProcessUtilities::GetShouldPauseMovies() { return Media().pauseMovies; }

int CProcessUtilities::Yield(unsigned flags, double minInterval, double eventTimeout, double duration) {
    const double start = NTimeUtilities::GetUpTime();
    if (minInterval != 0 && start - sLastYieldTime.load() < minInterval) return 0;

    const unsigned mask = sYieldMask;
    const bool onMain = platform::system::IsMainThread();
    auto pass = [&](unsigned passFlags) {
        if (onMain) {
            if (passFlags & mask & kYieldEventLoop)
                COskelApplication::RunEventLoopUntilTimeout(eventTimeout);
            // kYieldQuitEvents: the system's quit events arrive through the
            // application's own event queue here; there is no separate
            // queue of them to drain.
        }
        if ((passFlags & mask & kYieldProcessor) && !IsApplicationPaused()) {
            DidJustYield();
            sched_yield();
        }
    };

    if (duration == 0) {
        pass(flags);
    } else {
        const double end = start + duration;
        do pass(flags & mask);
        while (NTimeUtilities::GetUpTime() < end);
    }
    sLastYieldTime.store(NTimeUtilities::GetUpTime());
    return 0;
}

void CProcessUtilities::DidJustYield() {}

std::uint64_t CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now) {
    const auto& state = Pause();
    return state.Read([&state, now]() -> std::uint64_t {
        const std::uint64_t total = state.pauseTotalDeltaCount.load(kRelaxed);
        if (!state.isPaused.load(kRelaxed)) return total;
        const std::uint64_t tick = now ? now : NTimeUtilities::GetClockTime();
        const std::uint64_t start = state.pauseStartCounter.load(kRelaxed);
        // A tick read just before the pause began counts no paused time.
        return total + (tick > start ? tick - start : 0);
    });
}

std::uint64_t CProcessUtilities::GetClockTimeWithoutPauses() {
    const auto& state = Pause();
    return state.Read([&state]() -> std::uint64_t {
        const std::uint64_t total = state.pauseTotalDeltaCount.load(kRelaxed);
        if (state.isPaused.load(kRelaxed)) return state.pauseStartCounter.load(kRelaxed) - total;
        return NTimeUtilities::GetClockTime() - total;
    });
}
