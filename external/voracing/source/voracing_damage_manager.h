#pragma once
// Vehicle damage as the update side drives it. No damage objects exist
// yet: an update has nothing to process.

#include "core/kernel/VoSingleton.h"
#include "core/parallel/VoSignal.h"
#include "render/VoPlugin.h"

namespace voRacing {

class DamageManager {
public:
    // Budgets in milliseconds of processing time.
    void update(float budget, float secondBudget, bool flag) {
        (void)budget;
        (void)secondBudget;
        (void)flag;
    }
    // Full updates for at least the next `frames` frames; a smaller request
    // does not shorten a longer one.
    void setToFullUpdateForAtLeastThisManyFrames(int frames) {
        if (frames > m_fullUpdateFrames) m_fullUpdateFrames = frames;
    }
    int getFullUpdateFrames() const { return m_fullUpdateFrames; }

private:
    int m_fullUpdateFrames = 0;
};

// The render plugin that owns the damage manager; the render side waits on
// its signal for the update side's damage of the frame.
class DamageManagerPlugin : public vorn::Render::VoPlugin {
public:
    DamageManagerPlugin() : VoPlugin("DamageManagerPlugin") {}
    static DamageManagerPlugin& getInstance() { return vorn::VoSingleton<DamageManagerPlugin>::it(); }

    DamageManager* getDamageManager() const { return m_damageManager; }
    void setDamageManager(DamageManager* manager) { m_damageManager = manager; }

    bool m_updateSideDone = false;
    vorn::VoSignal m_updateSideSignal;

private:
    DamageManager* m_damageManager = nullptr;
};

}  // namespace voRacing
