#pragma once

namespace vorn {

class VoUpdateManager;

// Base of everything stepped per frame by an update manager.
class VoUpdateable {
public:
    VoUpdateable() = default;
    virtual ~VoUpdateable() = default;

    virtual void update(const double& timeStep) = 0;
    virtual void postUpdate() {}
    // Accumulating mode only: told before the steps of a frame (false) and
    // again just before the last one (true).
    virtual void lastTimeUpdateThisFrame(bool /*isLast*/, float /*frameTimeStep*/) {}
    virtual void setNumTimesToUpdate(VoUpdateManager& /*manager*/, unsigned int /*count*/) {}
    virtual void setSkippingCurrentFrame(bool skipping) { skippingCurrentFrame = skipping; }
    virtual bool getSkippingCurrentFrame() const { return skippingCurrentFrame; }
    virtual bool allowMinTimeStep() const { return true; }
    virtual bool allowUpdateOnZeroTimestep() const { return false; }
    virtual void setAccumulatedTimeStep(float time) { accumulatedTimeStep = time; }
    virtual float getAccumulatedTimeStep() const { return accumulatedTimeStep; }

protected:
    bool skippingCurrentFrame = false;
    float accumulatedTimeStep = 0.0f;
};

}  // namespace vorn
