#pragma once
// Messages of "render_task" beyond those the application shares with the
// other queues, and those the render task sends to "entity_manager_queue".

#include <cstdint>

#include "ApplicationMessages.h"
#include "core/parallel/VoMessageQueue.h"

namespace vorn {
class VoSignal;
}

namespace ZNDX {
class PRenderInterface;
}

namespace TZK4 {
namespace RenderMessage {

using TZK4::PreparePersistentData;
using TZK4::PrepareFrontEndData;

class SetSplitscreenEnabled : public vorn::VoMessage {
public:
    SetSplitscreenEnabled() = default;
    explicit SetSplitscreenEnabled(bool enabled) : m_enabled(enabled) {}
    const char* getId() const override { return "SetSplitscreenEnabled"; }
    bool m_enabled = false;
};

class RestartRace : public vorn::VoMessage {
public:
    const char* getId() const override { return "RestartRace"; }
};

class ResetEntityManagerUpdateable : public vorn::VoMessage {
public:
    const char* getId() const override { return "ResetEntityManagerUpdateable"; }
};

// The video messages start with the video's identifier; the rest is the
// front-end video manager's.
class VideoBase : public vorn::VoMessage {
public:
    std::int32_t m_videoId = 0;
};

#define TZK4_VIDEO_MESSAGE(Class, Name)                     \
    class Class : public VideoBase {                        \
    public:                                                 \
        const char* getId() const override { return Name; } \
    }
TZK4_VIDEO_MESSAGE(PrepareVideo, "PrepareVideo");
TZK4_VIDEO_MESSAGE(PlayVideo, "PlayVideo");
TZK4_VIDEO_MESSAGE(UpdateVideo, "UpdateVideo");
TZK4_VIDEO_MESSAGE(PauseVideo, "PauseVideo");
TZK4_VIDEO_MESSAGE(ResumeVideo, "ResumeVideo");
#undef TZK4_VIDEO_MESSAGE

class PlayPreparedVideos : public vorn::VoMessage {
public:
    const char* getId() const override { return "PlayPreparedVideos"; }
};

class PauseAtStartOfPreparedVideos : public vorn::VoMessage {
public:
    const char* getId() const override { return "PauseAtStartOfPreparedVideos"; }
};

class VideoSoundFade : public VideoBase {
public:
    const char* getId() const override { return "VideoSoundFade"; }
    float m_fade = 0.0f;
};

class StopVideo : public VideoBase {
public:
    StopVideo() = default;
    explicit StopVideo(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "StopVideo"; }
    vorn::VoSignal* m_signal = nullptr;  // may be null
    bool m_immediate = false;
};

// Read with the layout of StopVideo; only the signal is used.
class StopAllVideos : public StopVideo {
public:
    using StopVideo::StopVideo;
    const char* getId() const override { return "StopAllVideos"; }
};

class TakeScreenshot : public vorn::VoMessage {
public:
    const char* getId() const override { return "TakeSnapshot"; }
};

class BindOrUnbindFEVideoRenderTarget : public vorn::VoMessage {
public:
    const char* getId() const override { return "BindOrUnbindFEVideoRenderTarget"; }
};

class SetRenderingMode : public vorn::VoMessage {
public:
    SetRenderingMode() = default;
    explicit SetRenderingMode(std::int32_t mode) : m_mode(mode) {}
    const char* getId() const override { return "SetRenderingMode"; }
    std::int32_t m_mode = 0;  // 0 main game, 1 front end, 2 loading screen, 3 split screen
};

// A bool for the renderer: whether the cars race, whether the rear-view
// mirror shows.
class SetVehicleRacingState : public vorn::VoMessage {
public:
    const char* getId() const override { return "SetVehicleRacingState"; }
    bool m_value = false;
};

class SetRearViewMirrorVisibility : public vorn::VoMessage {
public:
    const char* getId() const override { return "SetRearViewMirrorVisibility"; }
    bool m_value = false;
};

class RenderEmptyScene : public vorn::VoMessage {
public:
    const char* getId() const override { return "RenderEmptyScene"; }
};

class SetPresentInterval : public vorn::VoMessage {
public:
    const char* getId() const override { return "SetPresentInterval"; }
    std::uint32_t m_interval = 0;
};

class ChangeMSAASettings : public vorn::VoMessage {
public:
    const char* getId() const override { return "ChangeMSAASettings"; }
    std::int32_t m_type = -1;  // -1 keeps the multisample type
    bool m_conservativeMorphologicalAA = false;
};

class PreloadConfigureRenderer : public vorn::VoMessage {
public:
    const char* getId() const override { return "PreloadConfigureRenderer"; }
    std::int32_t m_trackLightingType = 0;
    std::int32_t m_weatherType = 0;
};

class UpdateRacingLine : public vorn::VoMessage {
public:
    const char* getId() const override { return "UpdateRacingLine"; }
    std::uint32_t m_mode = 0;
};

class ChangeStereoRenderingSettings : public vorn::VoMessage {
public:
    const char* getId() const override { return "ChangeStereoRenderingSettings"; }
    bool m_stereoOn = false;
    float m_separation = 0.0f;
    float m_convergence = 0.0f;
    bool m_stereoOnChanged = false;
    bool m_separationChanged = false;
    bool m_convergenceChanged = false;
};

}  // namespace RenderMessage
}  // namespace TZK4

namespace voRacing {
namespace GameWindowMessage {

class ResetDevice : public vorn::VoMessage {
public:
    const char* getId() const override { return "ResetDevice"; }
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    bool m_fullScreen = false;
    std::uint32_t m_refreshRate = 0;
};

class ChangeDeviceSettings : public vorn::VoMessage {
public:
    const char* getId() const override { return "ChangeDeviceSettings"; }
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_fullScreen = 0;
    std::int32_t m_presentInterval = 0;  // 5 with vertical sync, 0 without
    std::int32_t m_refreshRate = -1;     // -1 keeps it
};

}  // namespace GameWindowMessage
}  // namespace voRacing

namespace TZK4 {

namespace EntityMessage {

class InitialiseEntityManager : public vorn::VoMessage {
public:
    InitialiseEntityManager() = default;
    explicit InitialiseEntityManager(ZNDX::PRenderInterface* renderInterface) : m_renderInterface(renderInterface) {}
    const char* getId() const override { return "InitialiseEntityManager"; }
    ZNDX::PRenderInterface* m_renderInterface = nullptr;
};

class DeinitialiseEntityManager : public vorn::VoMessage {
public:
    DeinitialiseEntityManager() = default;
    explicit DeinitialiseEntityManager(bool all) : m_all(all) {}
    const char* getId() const override { return "DeinitialiseEntityManager"; }
    bool m_all = true;
};

class ResetEntityManager : public vorn::VoMessage {
public:
    const char* getId() const override { return "ResetEntityManager"; }
};

}  // namespace EntityMessage
}  // namespace TZK4
