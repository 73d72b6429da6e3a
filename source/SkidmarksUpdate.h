#pragma once
// The cars' skidmarks, stepped with the physics. No car is registered in
// this build: no mark is laid.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace TZK4 {

class UpdateTask;

class SkidmarksUpdate : public vorn::VoUpdateable {
public:
    SkidmarksUpdate(UpdateTask* task, vorn::VoIAllocPool* pool, vorn::VoIAllocPool* marksPool)
        : m_task(task), m_pool(pool), m_marksPool(marksPool) {}
    SkidmarksUpdate(const SkidmarksUpdate&) = delete;
    SkidmarksUpdate& operator=(const SkidmarksUpdate&) = delete;

    void update(const double&) override {}
    void setDay(bool day) { m_day = day; }
    bool isDay() const { return m_day; }

private:
    [[maybe_unused]] UpdateTask* m_task;
    [[maybe_unused]] vorn::VoIAllocPool* m_pool;
    [[maybe_unused]] vorn::VoIAllocPool* m_marksPool;
    bool m_day = true;
};

}  // namespace TZK4
