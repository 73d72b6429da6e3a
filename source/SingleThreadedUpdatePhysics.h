#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {

class Application;
class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "Physics": between frames of a race or a replay, while both tasks
// wait, hands the update side's physics world, cloth, vegetation, vehicles
// and wind to the render side.
class Physics : public vorn::VoUpdateable {
public:
    // The replay's direction and visibility as the render side reads them.
    struct ReplayView {
        bool playingBackwards;
        bool shown;
    };

    Physics(Application* application, UpdateTask* updateTask, RenderTask* renderTask)
        : m_application(application), m_updateTask(updateTask), m_renderTask(renderTask) {}
    void update(const double& frameTime) override;

    // State 4 never plays backwards; 3, a negative shuttle speed, the
    // rewind flag, or state 13 with a negative frame time do; states 0
    // and 7 show no replay.
    static ReplayView replayView(int state, float shuttleSpeed, bool rewinding, double frameTime);

private:
    [[maybe_unused]] Application* m_application;
    UpdateTask* m_updateTask;
    RenderTask* m_renderTask;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
