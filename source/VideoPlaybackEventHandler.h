#pragma once
#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "video/VoVideoPlayer.h"

namespace game {

// Stops the game's own streaming while a video needs the disc and starts it
// again afterwards; counts videos being opened. The player's events arrive
// on its threads while the storage stage reads the count and the switch
// from the main thread, hence both are atomic.
class VideoPlaybackEventHandler : public vorn::VoVideoPlayer::PlaybackEventHandler {
public:
    VideoPlaybackEventHandler();
    ~VideoPlaybackEventHandler() override;
    VideoPlaybackEventHandler(const VideoPlaybackEventHandler&) = delete;
    VideoPlaybackEventHandler& operator=(const VideoPlaybackEventHandler&) = delete;

    void onOpening() override;
    void onOpened() override {}
    void onClosing() override {}
    unsigned int onClosed() override;
    void onPlay() override {}
    void onStopped() override {}
    void onSuspendGameIO() override { pause(); }
    void onResumeGameIO() override { resume(); }

    void pause();
    void resume();
    // This thread's caller id for the disc stream's sleep and wake requests
    // (null: the thread itself). VO_EPERM without a slot.
    vorn::VOerrno setThreadIDOverride(unsigned long long* id);

    std::uint32_t getOpenCount() const { return m_openCount.load(std::memory_order_acquire); }
    bool isIOSuspended() const { return m_ioSuspended.load(std::memory_order_acquire); }

private:
    const std::uint64_t* callerId() const;

    std::uint32_t m_callerIdSlot;
    std::atomic<std::uint32_t> m_openCount{0};
    std::atomic<bool> m_ioSuspended{false};
};

}  // namespace game
