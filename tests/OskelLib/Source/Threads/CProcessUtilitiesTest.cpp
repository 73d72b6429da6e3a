#include "Threads/CProcessUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "Carbon/Sound/CAudioRenderer.h"
#include "CoreFoundation/CFDate.h"
#include "Graphics/CAVFMovie.h"
#include "Dizi/NTimeUtilities.h"
#include "Threads/MainThread.h"

namespace {

class EventRecorder : public COskelEventHandler {
public:
    std::int32_t DoEventApplication(COskelEvent& event) override {
        kinds.push_back(event.GetKind());
        return kEventNotHandledErr;
    }
    std::vector<FEventKind> kinds;
};

// An application object that sees the pause events, and a pause state that
// every test leaves as it found it.
class PauseTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(CProcessUtilities::IsApplicationPaused());
        mApplication.AddEventHandler(&mRecorder);
    }
    void TearDown() override {
        CProcessUtilities::UnpauseApplication();
        CProcessUtilities::SetCanPause(true);
        CProcessUtilities::SetShouldPauseSound(true);
        CProcessUtilities::SetShouldPauseMovies(true);
        CProcessUtilities::SetBlockOnPauseStartAndEndEventCallbacks(nullptr, nullptr);
        mApplication.RemoveEventHandler(&mRecorder);
    }

    COskelApplication mApplication;
    EventRecorder mRecorder;
};

std::uint64_t WaitForNextTick(std::uint64_t after) {
    std::uint64_t now;
    while ((now = NTimeUtilities::GetClockTime()) <= after) std::this_thread::yield();
    return now;
}

}  // namespace

TEST_F(PauseTest, PausingTwiceAndResumingOnceIsOnePauseCountedOnce) {
    const std::uint64_t totalBefore = CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(0);
    CProcessUtilities::PauseApplication();
    CProcessUtilities::PauseApplication();
    EXPECT_TRUE(CProcessUtilities::IsApplicationPaused());

    // While paused the total counts up to the current clock.
    const std::uint64_t during = CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(0);
    WaitForNextTick(NTimeUtilities::GetClockTime());
    EXPECT_GT(CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(0), during);

    CProcessUtilities::UnpauseApplication();
    CProcessUtilities::UnpauseApplication();
    EXPECT_FALSE(CProcessUtilities::IsApplicationPaused());
    EXPECT_EQ(mRecorder.kinds, (std::vector<FEventKind>{kEventAppDidPause, kEventAppDidResume}));

    // Settled: the one pause counts once and no longer grows.
    const std::uint64_t after = CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(0);
    EXPECT_GT(after, totalBefore);
    WaitForNextTick(NTimeUtilities::GetClockTime());
    EXPECT_EQ(CProcessUtilities::GetPauseTotalTimeFromPerformanceCounter(0), after);
}

TEST_F(PauseTest, PausingWhenNotAllowedChangesNothingAndSendsNothing) {
    CProcessUtilities::SetCanPause(false);
    CProcessUtilities::PauseApplication();
    EXPECT_FALSE(CProcessUtilities::IsApplicationPaused());
    EXPECT_TRUE(mRecorder.kinds.empty());
}

struct SilentRenderer : CAudioRenderer {
    SilentRenderer() : CAudioRenderer(48000, 2) {}
    void Render(unsigned long frames, float* buffer) override { std::fill(buffer, buffer + frames * 2, 0.0f); }
};

struct JournalMovie : CAVFMovie {
    explicit JournalMovie(std::string& journal) : mJournal(journal) {}
    void PauseSoundtracks(bool pause) override { mJournal += pause ? "tracks-pause " : "tracks-resume "; }
    std::string& mJournal;
};

TEST_F(PauseTest, SoundAndMoviesPauseAndResumeAsConfigured) {
    std::string journal;
    SilentRenderer renderer;
    renderer.StartRendering();
    JournalMovie movie(journal);
    movie.SetPlayStartTime(CFAbsoluteTimeGetCurrent() - 5);

    CProcessUtilities::PauseApplication();
    EXPECT_FALSE(renderer.IsRendering());
    EXPECT_TRUE(renderer.IsPausedByPauseAll());
    EXPECT_TRUE(movie.IsPausedByPauseAll());
    CProcessUtilities::UnpauseApplication();
    EXPECT_TRUE(renderer.IsRendering());
    EXPECT_FALSE(movie.IsPausedByPauseAll());
    // Both movie pause-alls run; the second finds nothing left to pause.
    EXPECT_EQ(journal, "tracks-pause tracks-resume ");

    journal.clear();
    CProcessUtilities::SetShouldPauseSound(false);
    CProcessUtilities::PauseApplication();
    EXPECT_TRUE(renderer.IsRendering());
    CProcessUtilities::UnpauseApplication();
    EXPECT_EQ(journal, "tracks-pause tracks-resume ");

    journal.clear();
    CProcessUtilities::SetShouldPauseSound(true);
    CProcessUtilities::SetShouldPauseMovies(false);
    CProcessUtilities::PauseApplication();
    EXPECT_FALSE(renderer.IsRendering());
    CProcessUtilities::UnpauseApplication();
    EXPECT_TRUE(renderer.IsRendering());
    EXPECT_EQ(journal, "");
}

TEST_F(PauseTest, BackgroundThreadsWaitOutThePause) {
    // Not paused: returns at once.
    std::thread([] { CProcessUtilities::BlockWhileApplicationPaused(); }).join();
    // The main thread never waits on its own pause.
    CProcessUtilities::PauseApplication();
    CProcessUtilities::BlockWhileApplicationPaused();

    std::atomic<bool> released{false};
    std::thread waiter([&] {
        CProcessUtilities::BlockWhileApplicationPaused();
        released = true;
    });
    // A waiter that got through while the pause holds would show here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(released.load());
    CProcessUtilities::UnpauseApplication();
    waiter.join();
    EXPECT_TRUE(released.load());
}

namespace {
std::atomic<int> sStartCalls{0};
std::atomic<bool> sStartAnswer{true};
std::atomic<int> sEndWaited{0}, sEndSkipped{0};
bool OnBlockStart() {
    ++sStartCalls;
    return sStartAnswer.load();
}
void OnBlockEnd(bool waited) { ++(waited ? sEndWaited : sEndSkipped); }
}  // namespace

TEST_F(PauseTest, CallbacksDecideWhetherABackgroundThreadWaits) {
    CProcessUtilities::SetBlockOnPauseStartAndEndEventCallbacks(&OnBlockStart, &OnBlockEnd);
    sStartCalls = 0;
    sEndWaited = sEndSkipped = 0;

    // Not paused: neither callback runs.
    std::thread([] { CProcessUtilities::BlockWhileApplicationPaused(); }).join();
    EXPECT_EQ(sStartCalls.load(), 0);

    CProcessUtilities::PauseApplication();
    // Refused by the start callback: returns during the pause.
    sStartAnswer = false;
    std::thread([] { CProcessUtilities::BlockWhileApplicationPaused(); }).join();
    EXPECT_EQ(sStartCalls.load(), 1);
    EXPECT_EQ(sEndSkipped.load(), 1);

    sStartAnswer = true;
    std::thread waiter([] { CProcessUtilities::BlockWhileApplicationPaused(); });
    while (sStartCalls.load() < 2) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sEndWaited.load(), 0) << "got through while paused";
    CProcessUtilities::UnpauseApplication();
    waiter.join();
    EXPECT_EQ(sEndWaited.load(), 1);
    sStartAnswer = true;
}

TEST(CProcessUtilitiesYieldTest, EventLoopStepRunsOnlyOnTheMainThread) {
    std::atomic<int> ran{0};
    RunOnMainThreadAsync([&] { ++ran; });
    // From another thread the event step is skipped.
    std::thread([] { CProcessUtilities::Yield(kYieldEventLoop | kYieldProcessor, 0, 0.01, 0); }).join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(CProcessUtilities::Yield(kYieldEventLoop, 0, 0.01, 0), 0);
    EXPECT_EQ(ran.load(), 1);
}

TEST(CProcessUtilitiesYieldTest, MinimumIntervalSkipsAnEarlyRepeat) {
    std::atomic<int> ran{0};
    CProcessUtilities::Yield(kYieldProcessor, 0, 0, 0);  // sets the last yield time
    RunOnMainThreadAsync([&] { ++ran; });
    // Within a minute of the last yield: nothing runs.
    CProcessUtilities::Yield(kYieldEventLoop, 60.0, 0.01, 0);
    EXPECT_EQ(ran.load(), 0);
    CProcessUtilities::Yield(kYieldEventLoop, 0, 0.01, 0);
    EXPECT_EQ(ran.load(), 1);
}
