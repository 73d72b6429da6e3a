#pragma once
// The three particle updateables of a frame: the first step, the step of
// the particle systems (which can be waited for), and the wait for their
// sort. Without a particle manager (the headless build makes none) they
// stay uninitialised and do nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoPFX_Manager;
class VoWorkerSet;
}  // namespace vorn

namespace TZK4 {

class UpdateTask;

class PFX_Updateable1 : public vorn::VoUpdateable {
public:
    void initialise(vorn::VoPFX_Manager* particles) { m_particles = particles; }
    vorn::VoPFX_Manager* getParticleManager() const { return m_particles; }
    void update(const double&) override {}
    // Particles hold still while the game is paused.
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

private:
    vorn::VoPFX_Manager* m_particles = nullptr;
    bool m_paused = false;
};

class PFX_Updateable2 : public vorn::VoUpdateable {
public:
    static constexpr const char* kJobName = "PFX_Updateable2_Job";

    void initialise(vorn::VoPFX_Manager* particles, vorn::VoWorkerSet* workers, UpdateTask* task) {
        m_particles = particles;
        m_workers = workers;
        m_task = task;
    }
    vorn::VoPFX_Manager* getParticleManager() const { return m_particles; }
    void update(const double&) override {}
    // Nothing is in flight without particle jobs.
    void wait() {}
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

private:
    bool m_paused = false;
    vorn::VoPFX_Manager* m_particles = nullptr;
    [[maybe_unused]] vorn::VoWorkerSet* m_workers = nullptr;
    [[maybe_unused]] UpdateTask* m_task = nullptr;
};

class PFX_UpdateableSortWait : public vorn::VoUpdateable {
public:
    void initialise(vorn::VoPFX_Manager* particles) { m_particles = particles; }
    vorn::VoPFX_Manager* getParticleManager() const { return m_particles; }
    void update(const double&) override {}

private:
    vorn::VoPFX_Manager* m_particles = nullptr;
};

}  // namespace TZK4
