#include "VideoPlaybackEventHandler.h"

#include <gtest/gtest.h>

#include <thread>

#include "StreamingPlugin.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoFileStream.h"
#include "external/vorn/source/core/storage/RecordingFileStreamDevice.h"
#include "storage/StorageGlobals.h"

namespace {

using game::StorageGlobals;
using game::VideoPlaybackEventHandler;

struct DiscStream {
    DiscStream() : stream(device, *vorn::VoMemorySystem::getSingleton(), 3, 4) {
        saved = StorageGlobals::s_discFileStream;
        StorageGlobals::s_discFileStream = &stream;
    }
    ~DiscStream() { StorageGlobals::s_discFileStream = saved; }
    tztest::RecordingFileStreamDevice device;
    vorn::VoFileStream stream;
    vorn::VoFileStream* saved = nullptr;
};

TEST(VideoPlaybackEventHandler, OpenCountNeverGoesBelowZero) {
    VideoPlaybackEventHandler handler;
    EXPECT_EQ(handler.onClosed(), 0u);
    EXPECT_EQ(handler.getOpenCount(), 0u);
    handler.onOpening();
    handler.onOpening();
    EXPECT_EQ(handler.onClosed(), 1u);
    EXPECT_EQ(handler.onClosed(), 0u);
    EXPECT_EQ(handler.onClosed(), 0u);
    EXPECT_EQ(handler.getOpenCount(), 0u);
}

TEST(VideoPlaybackEventHandler, SuspendWithoutADiscStreamStillStopsTheStreamer) {
    vorn::VoFileStream* saved = StorageGlobals::s_discFileStream;
    StorageGlobals::s_discFileStream = nullptr;
    VideoPlaybackEventHandler handler;
    handler.onSuspendGameIO();
    EXPECT_TRUE(handler.isIOSuspended());
    EXPECT_FALSE(voRacing::StreamingPlugin::getInstance().isIOEnabled());
    handler.onResumeGameIO();
    EXPECT_FALSE(handler.isIOSuspended());
    EXPECT_TRUE(voRacing::StreamingPlugin::getInstance().isIOEnabled());
    StorageGlobals::s_discFileStream = saved;
}

TEST(VideoPlaybackEventHandler, ASleepUnderACallerIdIsUndoneOnlyByAWakeUnderThatId) {
    DiscStream disc;
    VideoPlaybackEventHandler handler;
    unsigned long long jobId = 0x4A4F42;
    std::uint64_t key = jobId;

    ASSERT_EQ(handler.setThreadIDOverride(&jobId), vorn::VO_EOK);
    handler.pause();
    EXPECT_EQ(disc.stream.sleep(&key), vorn::VO_EPERM) << "the job's id already sleeps";

    // Without the override the wake is the thread's own and leaves the
    // job's sleep in place.
    ASSERT_EQ(handler.setThreadIDOverride(nullptr), vorn::VO_EOK);
    handler.resume();
    EXPECT_EQ(disc.stream.sleep(&key), vorn::VO_EPERM);

    // The override is per thread: another thread's requests are its own.
    std::thread other([&] {
        handler.pause();
        EXPECT_EQ(disc.stream.sleep(nullptr), vorn::VO_EPERM) << "that thread's own key sleeps";
        handler.resume();
    });
    other.join();

    ASSERT_EQ(handler.setThreadIDOverride(&jobId), vorn::VO_EOK);
    handler.resume();
    EXPECT_EQ(disc.stream.sleep(&key), vorn::VO_EOK) << "the job's sleep was undone";
    EXPECT_EQ(disc.stream.wake(&key), vorn::VO_EOK);
    ASSERT_EQ(handler.setThreadIDOverride(nullptr), vorn::VO_EOK);
}

// The player's threads count and switch while the storage stage reads.
TEST(VideoPlaybackEventHandler, EventsFromSeveralThreadsKeepAnExactCount) {
    VideoPlaybackEventHandler handler;
    std::thread threads[4];
    for (auto& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 2000; ++i) handler.onOpening();
            for (int i = 0; i < 1000; ++i) handler.onClosed();
        });
    for (int i = 0; i < 2000; ++i) (void)handler.getOpenCount();
    for (auto& t : threads) t.join();
    EXPECT_EQ(handler.getOpenCount(), 4000u);
}

}  // namespace
