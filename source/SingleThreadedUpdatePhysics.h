#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {

class Application;
class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "Physics": hands the update side's physics to the render side
// during a race. No physics exists yet: a step does nothing.
class Physics : public vorn::VoUpdateable {
public:
    Physics(Application* application, UpdateTask* updateTask, RenderTask* renderTask)
        : m_application(application), m_updateTask(updateTask), m_renderTask(renderTask) {}
    void update(const double&) override {}

private:
    [[maybe_unused]] Application* m_application;
    [[maybe_unused]] UpdateTask* m_updateTask;
    [[maybe_unused]] RenderTask* m_renderTask;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
