#pragma once
// Messages of "render_task" beyond those the application shares with the
// other queues, and those the render task sends to "entity_manager_queue".

#include <cstdint>

#include "core/parallel/VoMessageQueue.h"

namespace vorn {
class VoSignal;
}

namespace ZNDX {
class PRenderInterface;
}

namespace TZK4 {
namespace RenderMessage {

class PreparePersistentData : public vorn::VoMessage {
public:
    PreparePersistentData() = default;
    explicit PreparePersistentData(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "PreparePersistentData"; }
    vorn::VoSignal* m_signal = nullptr;       // raised once handled
    vorn::VoSignal* m_otherSignal = nullptr;  // the other tasks' copies use it
};

class PrepareFrontEndData : public vorn::VoMessage {
public:
    PrepareFrontEndData() = default;
    explicit PrepareFrontEndData(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "PrepareFrontEndData"; }
    vorn::VoSignal* m_signal = nullptr;
};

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

class StopVideo : public vorn::VoMessage {
public:
    StopVideo() = default;
    explicit StopVideo(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "StopVideo"; }
    std::int32_t m_videoId = 0;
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
