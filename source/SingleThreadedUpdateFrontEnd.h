#pragma once
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace TZK4 {

class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "FrontEnd": the front end's single-threaded work between frames.
// No front end exists yet: a step does nothing.
class FrontEnd : public vorn::VoUpdateable {
public:
    FrontEnd(vorn::VoIAllocPool& pool, UpdateTask* updateTask, RenderTask* renderTask)
        : m_pool(pool), m_updateTask(updateTask), m_renderTask(renderTask) {}
    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] UpdateTask* m_updateTask;
    [[maybe_unused]] RenderTask* m_renderTask;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
