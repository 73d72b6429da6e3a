#pragma once
// The render side's copies of the main scene cameras: slot 0 is the first
// (or only) player's camera, slot 1 the second split-screen camera or, in
// single view, the replay camera's companion view. The rendering stage
// copies them in between frames; renderers read them.

#include "camera_system/VoCamera.h"
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class CameraPlugin : public vorn::Render::VoPlugin {
public:
    static constexpr int kMainSceneCameraCount = 2;

    CameraPlugin() : VoPlugin("CameraPlugin") {}
    static CameraPlugin& getInstance() { return vorn::VoSingleton<CameraPlugin>::it(); }

    // Copies every field of the record; an index other than 0 or 1 is ignored.
    void setMainSceneCamera(const vorn::VoCamera& camera, int index) {
        if (index >= 0 && index < kMainSceneCameraCount) m_mainSceneCameras[index] = camera;
    }
    // Slot 0 for an index out of range.
    const vorn::VoCamera& getMainSceneCamera(int index) const {
        return m_mainSceneCameras[index >= 0 && index < kMainSceneCameraCount ? index : 0];
    }

private:
    vorn::VoCamera m_mainSceneCameras[kMainSceneCameraCount];
};

}  // namespace voRacing
