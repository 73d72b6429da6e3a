#pragma once
#include "core/kernel/VoErrno.h"

namespace vorn {
class VoIAllocPool;
class VoStorageManager;
class VoXmlTreeIterator;
}  // namespace vorn

namespace FRONTIX {

class Duration;
class RateAnim;

// Named easing curves of the front end's animations. No curve is kept
// yet: every name is unknown.
class DurationManager {
public:
    DurationManager(vorn::VoIAllocPool& pool, vorn::VoStorageManager& storageManager)
        : m_pool(pool), m_storageManager(storageManager) {}
    DurationManager(const DurationManager&) = delete;
    DurationManager& operator=(const DurationManager&) = delete;

    vorn::VOerrno createFromXML(const vorn::VoXmlTreeIterator&) { return vorn::VO_EOK; }
    Duration* findDuration(const char*) { return nullptr; }
    void singleThreadedUpdate(float) {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoStorageManager& m_storageManager;
};

// Named rate animations, whose accelerations take their timing from the
// durations. None is kept yet.
class RateAnimManager {
public:
    RateAnimManager(vorn::VoIAllocPool& pool, vorn::VoStorageManager& storageManager,
                    DurationManager* durationManager)
        : m_pool(pool), m_storageManager(storageManager), m_durationManager(durationManager) {}
    RateAnimManager(const RateAnimManager&) = delete;
    RateAnimManager& operator=(const RateAnimManager&) = delete;

    vorn::VOerrno createFromXML(const vorn::VoXmlTreeIterator&) { return vorn::VO_EOK; }
    RateAnim* findRateAnim(const char*) { return nullptr; }
    void singleThreadedUpdate(float) {}
    DurationManager* getDurationManager() const { return m_durationManager; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoStorageManager& m_storageManager;
    DurationManager* m_durationManager;
};

// The process-wide clamp of the front end's frame time.
class TimeStepControl {
public:
    static TimeStepControl* getSingleton();
    float getTimeStep(float frameTime) const {
        return (frameTime > m_maxTimeStep ? m_maxTimeStep : frameTime) * m_scale;
    }

private:
    float m_maxTimeStep = 0.05f;
    float m_scale = 1.0f;
};

// Where glyph code finds the managers the game's front-end stage made.
struct UIZNDXSingleton {
    static DurationManager* s_durationManager;
    static RateAnimManager* s_rateAnimManager;
};

}  // namespace FRONTIX
