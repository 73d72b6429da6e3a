#pragma once
// The particle manager as the physics steps drive it. The particle core is
// not built yet: it keeps only what it is told.

namespace vorn {

class VoRemoteDebugRenderer;

class VoPFX_Manager {
public:
    // Particles sort against the frame's final positions: the physics
    // manager raises this on the frame's last step and clears it before.
    void setLastStepOfFrame(bool last) { m_lastStepOfFrame = last; }
    bool isLastStepOfFrame() const { return m_lastStepOfFrame; }
    void setDebugRenderer(VoRemoteDebugRenderer* renderer) { m_debugRenderer = renderer; }
    void requestDestructionOfAllNonPersistentParticleSystems() {}

private:
    bool m_lastStepOfFrame = false;
    [[maybe_unused]] VoRemoteDebugRenderer* m_debugRenderer = nullptr;
};

}  // namespace vorn
