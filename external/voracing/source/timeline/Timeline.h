#pragma once
// Scripted sequences read from XML: keyframes due at a time on the
// timeline's clock (absolute, or after another keyframe completed), guarded
// by conditions and carrying events. The game supplies the event and
// condition kinds as prototypes.

#include <cstdint>
#include <vector>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

namespace timeline {

// The due time of a keyframe that names none: never reached.
inline constexpr double kNeverDue = 3.4028234663852886e38;

namespace keyframe {

class Event {
public:
    virtual ~Event() = default;
    virtual void initialise(VoXmlTreeIterator& element) = 0;
    // 1 when the event has finished.
    virtual int update(double time) = 0;
    virtual void onStart() = 0;
    virtual void reset() {}
    virtual void exit() {}
    virtual void cleanup() {}
    virtual Event* copy(VoIAllocPool& pool) = 0;
    virtual const char* getType() const = 0;
};

class Condition {
public:
    // The kind's name, at most 31 characters.
    explicit Condition(const char* type) : m_type(type) {}
    virtual ~Condition() = default;
    virtual void initialise(VoXmlTreeIterator& element) = 0;
    virtual bool test() = 0;
    virtual Condition* copy(VoIAllocPool& pool) = 0;
    virtual const char* getType() { return m_type.c_str(); }

    // The stored outcome that derived kinds keep.
    bool result = false;

private:
    VoStringStatic<32> m_type;
};

// The game's prototypes, one per kind, in search order; not owned.
template <class T>
class KeyframeResourceManager {
public:
    explicit KeyframeResourceManager(VoIAllocPool& pool) : m_prototypes(pool) {}
    VOerrno add(T* prototype) { return m_prototypes.pushBack(prototype); }
    std::uint64_t size() const { return m_prototypes.size(); }
    T* operator[](std::uint64_t index) const { return m_prototypes[index]; }

private:
    VoArray<T*> m_prototypes;
};

}  // namespace keyframe

class Keyframe {
public:
    enum TimeType : std::int32_t { kAbsolute = 0, kRelative = 1 };

    Keyframe(VoIAllocPool& pool, keyframe::KeyframeResourceManager<keyframe::Event>& events,
             keyframe::KeyframeResourceManager<keyframe::Condition>& conditions, VoXmlTreeIterator& element);
    virtual ~Keyframe();
    Keyframe(const Keyframe&) = delete;
    Keyframe& operator=(const Keyframe&) = delete;

    const char* getName() const { return name.c_str(); }

    VoIAllocPool* pool;
    VoStringStatic<64> name;
    double time = kNeverDue;
    TimeType timeType = kAbsolute;
    VoStringStatic<64> relativeTo;
    VoArray<keyframe::Event*> events;
    VoArray<keyframe::Condition*> conditions;
    bool conditionsMet = true;
};

}  // namespace timeline

class Timeline {
public:
    enum State : std::int32_t { kWaiting = 0, kRunning = 1, kDone = 2 };
    enum Result : int { kRunningResult = 1, kFinished = 2 };

    struct KeyframeInfo {
        timeline::Keyframe* keyframe;
        double timeFired;
        std::int32_t state;
        std::int32_t relativeIndex;
    };

    explicit Timeline(VoIAllocPool& pool);
    Timeline(VoIAllocPool& pool, timeline::keyframe::KeyframeResourceManager<timeline::keyframe::Event>& events,
             timeline::keyframe::KeyframeResourceManager<timeline::keyframe::Condition>& conditions,
             VoXmlTreeIterator& node);
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    void resetToStart();
    // 2 when every keyframe is done, else 1. `fired` receives a copy of the
    // info of each keyframe that became due in this call.
    int update(double timeStep, std::vector<KeyframeInfo>* fired, bool useStoredResults);
    void exit();

    double getTotal() const { return total; }
    const VoArray<KeyframeInfo>& getKeyframes() const { return keyframes; }

private:
    void fire(KeyframeInfo& info, double dueTime, bool useStoredResults, int& result);

    VoIAllocPool* pool;
    double total = 0;
    VoArray<KeyframeInfo> keyframes;
};

}  // namespace vorn
