#include "SingleThreadedUpdateStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Renderer.h"
#include "VideoPlaybackEventHandler.h"
#include "achievements/VoAchievementsSteam.h"
#include "checksum/ChecksumManager.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "storage/StorageGlobals.h"

namespace {

using TZK4::SingleThreadedUpdate::Storage;
using vorn::VoContentID;

// Counts the reports and, when asked, holds the reporting thread until the
// test lets it go.
struct ReportingHandler : vorn::VoFileErrorHandler {
    int handleError(vorn::VOerrno error, Operation::Type operation, const char*, int, const vorn::VoSignal* const*,
                    std::uint32_t) override {
        EXPECT_EQ(error, vorn::VO_EIO);
        EXPECT_EQ(operation, Operation::read);
        reports.fetch_add(1);
        entered.raise();
        if (hold.load()) release.wait(10000);
        return 0;
    }
    std::atomic<int> reports{0};
    std::atomic<bool> hold{false};
    vorn::VoSignal entered{true, false};
    vorn::VoSignal release{false, false};
};

vorn::VoWorkerMap* makeWorkers(vorn::VoIAllocPool& pool, bool withStorage) {
    const char* text = withStorage ? "<workers><workerThread name=\"s0\"/>"
                                     "<workerSet name=\"storage\"><worker thread=\"s0\"/></workerSet></workers>"
                                   : "<workers/>";
    return vorn::VoWorkerMap::createFromDocument(text, std::strlen(text), pool, pool, nullptr);
}

class StorageStageTest : public testing::Test {
protected:
    void SetUp() override {
        m_savedManager = game::StorageGlobals::s_contentManager;
        game::StorageGlobals::s_contentManager = &m_contentManager;
        m_contentManager.setFileErrorHandler(&m_disc, vorn::Content::Disc);
        m_contentManager.setFileErrorHandler(&m_downloaded, vorn::Content::Downloaded);
    }
    void TearDown() override {
        m_contentManager.setFileErrorHandler(nullptr, vorn::Content::Disc);
        m_contentManager.setFileErrorHandler(nullptr, vorn::Content::Downloaded);
        game::StorageGlobals::s_contentManager = m_savedManager;
    }

    vorn::VoIAllocPool& m_pool = *vorn::VoMemorySystem::getSingleton();
    vorn::VoContentManager m_contentManager{m_pool, m_pool, m_pool};
    vorn::VoContentManager* m_savedManager = nullptr;
    ReportingHandler m_disc, m_downloaded;
};

TEST_F(StorageStageTest, VerificationStartsOnlyWithTheStorageWorkers) {
    for (bool withStorage : {false, true}) {
        vorn::VoWorkerMap* workers = makeWorkers(m_pool, withStorage);
        ASSERT_NE(workers, nullptr);
        {
            Storage stage(*workers);
            EXPECT_EQ(stage.getVerificationResult(), withStorage ? vorn::VO_EOK : vorn::VO_EINVAL);
            stage.update(0.016);  // stepped either way
        }
        vorn::VoWorkerMap::destroy(workers);
    }
}

TEST_F(StorageStageTest, OverlayAndOpenVideosSuppressVerification) {
    auto& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    monitor.initialise(m_pool, nullptr, 0);
    auto* ui = static_cast<vorn::VoUIEvent*>(monitor.findEvent(vorn::VO_SYSTEM_EVENT_UI));
    ASSERT_NE(ui, nullptr);
    vorn::VoWorkerMap* workers = makeWorkers(m_pool, false);
    {
        Storage stage(*workers);
        game::VideoPlaybackEventHandler video;
        stage.m_videoPlaybackHandler = &video;
        const VoContentID disc = VoContentID::builtIn(vorn::Content::Disc);
        EXPECT_FALSE(stage.suppressContentVerification(disc, nullptr));
        video.onOpening();
        EXPECT_TRUE(stage.suppressContentVerification(disc, nullptr));
        video.onClosed();

        // The overlay counts from the frame its event is newer than the last seen.
        double time = ui->getTime();
        ui->setFlags(vorn::VoUIEvent::kOverlayActive);
        ui->setTime(time += 1.0);
        for (int frame = 0; frame < 3; ++frame) {
            stage.update(0.016);
            EXPECT_TRUE(stage.isSystemUIShown());
            EXPECT_TRUE(stage.suppressContentVerification(disc, nullptr));
        }
        ui->clearFlags(vorn::VoUIEvent::kOverlayActive);
        stage.update(0.016);
        EXPECT_TRUE(stage.isSystemUIShown()) << "a change without a newer time is not seen";
        ui->setTime(time += 1.0);
        stage.update(0.016);
        EXPECT_FALSE(stage.isSystemUIShown());
        EXPECT_FALSE(stage.suppressContentVerification(disc, nullptr));

        // A renderer starts with no mode, which does not suppress it; in the
        // main game mode it does, with no overlay and no video. Opaque: the
        // renderer only keeps its interface.
        alignas(16) static unsigned char interfaceBytes[64];
        TZK4::Renderer renderer(*reinterpret_cast<ZNDX::PRenderInterface*>(interfaceBytes));
        ASSERT_EQ(TZK4::Renderer::kNoRenderMode, renderer.getRenderMode());
        stage.m_renderer = &renderer;
        EXPECT_FALSE(stage.suppressContentVerification(disc, nullptr));
        renderer.setRenderModeForNextFrame(0);
        renderer.update(0.016);
        EXPECT_TRUE(stage.suppressContentVerification(disc, nullptr));
        stage.m_renderer = nullptr;
    }
    vorn::VoWorkerMap::destroy(workers);
}

TEST_F(StorageStageTest, DownloadedContentFailuresNeverReachTheFileErrorHandler) {
    vorn::VoWorkerMap* workers = makeWorkers(m_pool, false);
    {
        Storage stage(*workers);
        const VoContentID dlc = VoContentID::create("pack_one");
        const VoContentID disc = VoContentID::builtIn(vorn::Content::Disc);
        stage.delayedVerificationFailureResponse(dlc, nullptr, vorn::CIVFailure::HashMismatch);
        stage.delayedVerificationFailureResponse(disc, &dlc, vorn::CIVFailure::ReadError);  // user data wins
        stage.initialVerificationFailureResponse(dlc, nullptr);
        EXPECT_EQ(m_downloaded.reports.load(), 0);
        EXPECT_EQ(m_disc.reports.load(), 0);

        // Inline without the storage workers.
        stage.delayedVerificationFailureResponse(disc, nullptr, vorn::CIVFailure::HashMismatch);
        EXPECT_EQ(m_disc.reports.load(), 1);
        EXPECT_FALSE(TZK4::SingleThreadedUpdate::s_civErrorJob.isClaimed());
    }
    vorn::VoWorkerMap::destroy(workers);
}

// A disc file failing its first check stops the achievements and leaves the
// checksums no longer all valid; a downloaded one touches neither, and a
// stage not yet given the services skips them.
TEST_F(StorageStageTest, FirstFailureOfTheGamesDataStopsAchievementsAndFailsTheChecksums) {
    vorn::VoWorkerMap* workers = makeWorkers(m_pool, false);
    {
        Storage stage(*workers);
        const VoContentID dlc = VoContentID::create("pack_one");
        const VoContentID disc = VoContentID::builtIn(vorn::Content::Disc);
        stage.initialVerificationFailureResponse(disc, nullptr);

        vorn::VoAchievementsSteam achievements;
        voRacing::ChecksumManagerDummy checksums;
        stage.m_achievements = &achievements;
        stage.m_checksumManager = &checksums;
        stage.initialVerificationFailureResponse(disc, &dlc);
        EXPECT_FALSE(achievements.isStopped());
        EXPECT_TRUE(checksums.allChecksumsValid());
        stage.initialVerificationFailureResponse(disc, nullptr);
        EXPECT_TRUE(achievements.isStopped());
        EXPECT_FALSE(checksums.allChecksumsValid());
        EXPECT_EQ(m_disc.reports.load(), 0) << "the game goes on";
    }
    vorn::VoWorkerMap::destroy(workers);
}

// Two delayed failures at once: one report while the first is handled, the
// other dropped; the job is free again once its report is done.
TEST_F(StorageStageTest, SimultaneousDelayedFailuresGiveOneReport) {
    vorn::VoWorkerMap* workers = makeWorkers(m_pool, true);
    {
        Storage stage(*workers);
        const VoContentID disc = VoContentID::builtIn(vorn::Content::Disc);
        for (int round = 0; round < 50; ++round) {
            const int before = m_disc.reports.load();
            m_disc.hold.store(true);
            m_disc.release.reset();
            std::atomic<int> ready{0};
            auto fail = [&] {
                ready.fetch_add(1);
                while (ready.load() < 2) std::this_thread::yield();
                stage.delayedVerificationFailureResponse(disc, nullptr, vorn::CIVFailure::ReadError);
            };
            std::thread a(fail), b(fail);
            a.join();
            b.join();
            ASSERT_EQ(m_disc.entered.wait(10000), vorn::VO_EOK);
            // A third failure while the report is held is dropped as well.
            stage.delayedVerificationFailureResponse(disc, nullptr, vorn::CIVFailure::ReadError);
            m_disc.hold.store(false);
            m_disc.release.raise();
            while (TZK4::SingleThreadedUpdate::s_civErrorJob.isClaimed()) std::this_thread::yield();
            ASSERT_EQ(m_disc.reports.load(), before + 1) << "round " << round;
        }
    }
    vorn::VoWorkerMap::destroy(workers);
}

}  // namespace
