#pragma once
// The skidmarks render plugin: draws the marks the skidmarks update lays.

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace TZK4 {

class RenderTask;
class SkidmarksUpdate;

class SkidmarksPlugin : public vorn::Render::VoPlugin {
public:
    SkidmarksPlugin() : VoPlugin("SkidmarksPlugin") {}
    static SkidmarksPlugin& getInstance() { return vorn::VoSingleton<SkidmarksPlugin>::it(); }

    // May be null.
    void setSkidmarks(SkidmarksUpdate* skidmarks) { m_skidmarks = skidmarks; }
    SkidmarksUpdate* getSkidmarks() const { return m_skidmarks; }
    void setRenderTask(RenderTask* task) { m_renderTask = task; }

private:
    SkidmarksUpdate* m_skidmarks = nullptr;
    RenderTask* m_renderTask = nullptr;
};

}  // namespace TZK4
