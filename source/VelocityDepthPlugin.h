#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace TZK4 {

// Keeps the game-time and wall-clock steps the velocity pass scales by.
class VelocityDepthSystem {
public:
    void setUTTimeStep(double scaledStep, double realStep) {
        m_scaledStep = scaledStep;
        m_realStep = realStep;
    }
    double getScaledTimeStep() const { return m_scaledStep; }
    double getRealTimeStep() const { return m_realStep; }

private:
    double m_scaledStep = 0.0;
    double m_realStep = 0.0;
};

// The render plugin of the velocity and depth pass.
class VelocityDepthPlugin : public vorn::Render::VoPlugin {
public:
    VelocityDepthPlugin() : VoPlugin("VelocityDepthPlugin") {}
    static VelocityDepthPlugin& getInstance() { return vorn::VoSingleton<VelocityDepthPlugin>::it(); }

    VelocityDepthSystem& getVelocityDepthSystem() { return m_system; }

private:
    VelocityDepthSystem m_system;
};

}  // namespace TZK4
