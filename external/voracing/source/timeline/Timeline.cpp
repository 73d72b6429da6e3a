#include "timeline/Timeline.h"

#include <strings.h>

#include <cstdio>
#include <new>

namespace vorn {

namespace timeline {

namespace {

// Copies of the first prototype of each named kind, in element order; kinds
// without a prototype are dropped.
template <class T>
void readObjects(VoIAllocPool& pool, keyframe::KeyframeResourceManager<T>& prototypes,
                 const VoXmlTreeIterator& element, const char* elementName, VoArray<T*>& out) {
    for (VoXmlTreeIterator child = element.enumChildren(VoXmlTreeNodeType::Element, elementName); child.isValid();
         ++child) {
        const char* type = child.getAttribute("type");
        if (!type) continue;
        for (std::uint64_t i = 0; i < prototypes.size(); ++i) {
            T* prototype = prototypes[i];
            if (!prototype || strcasecmp(prototype->getType(), type) != 0) continue;
            T* made = prototype->copy(pool);
            if (made && out.pushBack(made) != VO_EOK) {
                made->~T();
                pool.deallocate(made);
                made = nullptr;
            }
            if (made) made->initialise(child);
            break;
        }
    }
}

template <class T>
void destroyObjects(VoIAllocPool& pool, VoArray<T*>& objects) {
    for (T* object : objects) {
        object->~T();
        pool.deallocate(object);
    }
    objects.clear();
}

}  // namespace

Keyframe::Keyframe(VoIAllocPool& keyframePool, keyframe::KeyframeResourceManager<keyframe::Event>& eventKinds,
                   keyframe::KeyframeResourceManager<keyframe::Condition>& conditionKinds, VoXmlTreeIterator& element)
    : pool(&keyframePool), events(keyframePool), conditions(keyframePool) {
    const char* text = element.getAttribute("name");
    name = text ? text : "UNNAMED KEYFRAME";
    if (const char* timeText = element.getAttribute("time")) {
        float seconds = 0;
        if (std::sscanf(timeText, "%f", &seconds) == 1) time = seconds;
    }
    // Without "timeType" a keyframe names no base: absolute.
    const char* typeText = element.getAttribute("timeType");
    timeType = !typeText || strcasecmp(typeText, "absolute") == 0 ? kAbsolute : kRelative;
    if (timeType == kRelative) {
        const char* base = element.getAttribute("relativeTo");
        relativeTo = base ? base : "INVALID RELATIVE KEYFRAME";
    }
    readObjects(keyframePool, conditionKinds, element, "Condition", conditions);
    readObjects(keyframePool, eventKinds, element, "Event", events);
}

Keyframe::~Keyframe() {
    destroyObjects(*pool, events);
    destroyObjects(*pool, conditions);
}

}  // namespace timeline

using timeline::Keyframe;

Timeline::Timeline(VoIAllocPool& timelinePool) : pool(&timelinePool), keyframes(timelinePool) {}

Timeline::Timeline(VoIAllocPool& timelinePool,
                   timeline::keyframe::KeyframeResourceManager<timeline::keyframe::Event>& events,
                   timeline::keyframe::KeyframeResourceManager<timeline::keyframe::Condition>& conditions,
                   VoXmlTreeIterator& node)
    : Timeline(timelinePool) {
    for (VoXmlTreeIterator child = node.enumChildren(VoXmlTreeNodeType::Element, "Keyframe"); child.isValid();
         ++child) {
        void* memory = pool->allocate(sizeof(Keyframe), alignof(Keyframe));
        if (!memory) continue;
        auto* keyframe = new (memory) Keyframe(*pool, events, conditions, child);
        if (keyframes.pushBack(KeyframeInfo{keyframe, timeline::kNeverDue, kWaiting, -1}) != VO_EOK) {
            keyframe->~Keyframe();
            pool->deallocate(memory);
        }
    }
    // A relative keyframe's base is the first of that name (perhaps itself).
    for (KeyframeInfo& info : keyframes) {
        if (info.keyframe->timeType != Keyframe::kRelative) continue;
        for (std::uint64_t i = 0; i < keyframes.size(); ++i) {
            if (strcasecmp(keyframes[i].keyframe->getName(), info.keyframe->relativeTo.c_str()) == 0) {
                info.relativeIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
    }
    resetToStart();
}

Timeline::~Timeline() {
    for (KeyframeInfo& info : keyframes) {
        info.keyframe->~Keyframe();
        pool->deallocate(info.keyframe);
    }
}

void Timeline::resetToStart() {
    total = 0;
    for (KeyframeInfo& info : keyframes) {
        info.timeFired = timeline::kNeverDue;
        info.state = kWaiting;
        for (timeline::keyframe::Event* event : info.keyframe->events) event->reset();
        info.keyframe->conditionsMet = true;
    }
}

int Timeline::update(double timeStep, std::vector<KeyframeInfo>* fired, bool useStoredResults) {
    const double previous = total;
    total += timeStep;
    int result = kFinished;
    for (KeyframeInfo& info : keyframes) {
        Keyframe& keyframe = *info.keyframe;
        if (info.state == kRunning) {
            bool finished = true;
            if (keyframe.conditionsMet)
                for (timeline::keyframe::Event* event : keyframe.events)
                    if (event->update(timeStep) != 1) finished = false;
            if (finished) {
                info.state = kDone;
                info.timeFired = total;
            } else {
                result = kRunningResult;
            }
            continue;
        }
        if (info.state == kDone) continue;

        double due = keyframe.time;
        if (info.relativeIndex >= 0) {
            const KeyframeInfo& base = keyframes[static_cast<std::uint64_t>(info.relativeIndex)];
            if (base.state != kDone) {
                result = kRunningResult;
                continue;
            }
            due += base.timeFired;
        }
        if (!(previous <= due && due <= total)) {
            result = kRunningResult;
            continue;
        }
        fire(info, due, useStoredResults, result);
        if (fired) fired->push_back(info);
    }
    return result;
}

void Timeline::fire(KeyframeInfo& info, double dueTime, bool useStoredResults, int& result) {
    Keyframe& keyframe = *info.keyframe;
    if (useStoredResults) {
        for (timeline::keyframe::Condition* condition : keyframe.conditions) keyframe.conditionsMet = condition->result;
    } else {
        for (timeline::keyframe::Condition* condition : keyframe.conditions) {
            if (!condition->test()) {
                keyframe.conditionsMet = false;
                break;
            }
        }
    }
    bool finished = true;
    if (keyframe.conditionsMet) {
        for (timeline::keyframe::Event* event : keyframe.events) event->onStart();
        if (keyframe.conditionsMet)
            for (timeline::keyframe::Event* event : keyframe.events)
                if (event->update(total - dueTime) != 1) finished = false;
    }
    if (finished) {
        info.state = kDone;
        info.timeFired = total;
    } else {
        info.state = kRunning;
        result = kRunningResult;
    }
}

void Timeline::exit() {
    for (KeyframeInfo& info : keyframes)
        if (info.state == kRunning)
            for (timeline::keyframe::Event* event : info.keyframe->events) event->exit();
    for (KeyframeInfo& info : keyframes)
        for (timeline::keyframe::Event* event : info.keyframe->events) event->cleanup();
}

}  // namespace vorn
