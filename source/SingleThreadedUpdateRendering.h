#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {

class Application;
class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "Rendering": copies update-side state to the render side between
// frames. Nothing to copy while no renderer exists.
class Rendering : public vorn::VoUpdateable {
public:
    Rendering(Application* application, UpdateTask* updateTask, RenderTask* renderTask)
        : m_application(application), m_updateTask(updateTask), m_renderTask(renderTask) {}
    void update(const double&) override {}

private:
    [[maybe_unused]] Application* m_application;
    [[maybe_unused]] UpdateTask* m_updateTask;
    [[maybe_unused]] RenderTask* m_renderTask;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
