#pragma once
// Shared pieces of the trigger tests: documents read from strings, a few
// trigger classes, and a recorder of delivered notifications.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/kernel/VoAggregatedObject.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlTextReader.h"
#include "trigger/VoTrigger.h"
#include "trigger/VoTriggerData.h"
#include "trigger/VoTriggerGateway.h"
#include "trigger/VoTriggerManager.h"

namespace triggertest {

using namespace vorn;

inline VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// A text reader over a document held in the object.
struct Document {
    explicit Document(std::string body)
        : text(std::move(body)), stream(text.data(), text.size()), reader(stream, pool(), 4096) {}
    std::string text;
    VoStreamMemoryRO stream;
    VoXmlTextReader reader;
};

// Sends the fire state of its switch every update; "params on" sets it.
class SwitchTrigger : public VoTrigger {
public:
    static const std::int32_t s_type;
    explicit SwitchTrigger(ConstructParams& params) : VoTrigger(params, VoTriggerKind::kUpdated) {}
    std::int32_t getType() const override { return s_type; }
    void update(double) override {
        ++updates;
        fire.update(on);
        if (fire.value != VoTriggerFire::kIdle) sendNotification(fire);
    }
    void reset() override { ++resets; }
    VOerrno processInternal(VoXmlReader& reader) override {
        VoXmlAttributeMap<1> map{};
        map.add(VoXmlAttributeMap<1>::kAttrBool, "on", &on);
        return map.map(reader, nullptr);
    }
    bool on = false;
    VoTriggerFire fire;
    int updates = 0;
    int resets = 0;
};

// Never updated: it relays what it receives and keeps its subscriptions.
class RelayTrigger : public VoTrigger {
public:
    static const std::int32_t s_type;
    explicit RelayTrigger(ConstructParams& params) : VoTrigger(params, VoTriggerKind::kNotUpdated) {}
    std::int32_t getType() const override { return s_type; }
    void processSubscriptionInternal(const VoTriggerSubscription& subscription) override {
        subscriptions.push_back(subscription);
    }
    void update(double) override { ++updates; }
    std::vector<VoTriggerSubscription> subscriptions;
    int updates = 0;
};

inline const std::int32_t SwitchTrigger::s_type = VoTriggerType::create();
inline const std::int32_t RelayTrigger::s_type = VoTriggerType::create();

struct Received {
    std::int32_t id;
    std::int32_t type;
    std::int32_t fire;
    std::vector<std::int32_t> dataTypes;
    void* userData;
};

struct Recorder {
    void onNotify(const VoTriggerNotification& notification, void* userData) {
        Received r{notification.id, notification.type, notification.fire.value, {}, userData};
        for (const VoTriggerDataWrapper* link = notification.data; link; link = link->next)
            r.dataTypes.push_back(link->data ? link->data->type : -1);
        got.push_back(r);
    }
    VoTriggerDelegate delegate() { return VoTriggerDelegate(this, &Recorder::onNotify); }
    std::vector<std::int32_t> fires() const {
        std::vector<std::int32_t> out;
        for (const Received& r : got) out.push_back(r.fire);
        return out;
    }
    std::vector<Received> got;
};

inline VoTriggerSubscription subscription(std::int32_t kind, std::int32_t key, const VoTriggerDelegate& delegate,
                                          std::uint32_t fireMask = VoTriggerFire::kAll, std::int32_t subscriber = 0,
                                          void* userData = nullptr) {
    VoTriggerSubscription s;
    s.subscriberId = subscriber;
    s.delegate = delegate;
    s.fireMask = fireMask;
    s.kind = kind;
    s.userData = userData;
    if (kind == VoTriggerSubscription::kByTriggerId) s.triggerId = key;
    if (kind == VoTriggerSubscription::kByTriggerType) s.triggerType = key;
    if (kind == VoTriggerSubscription::kByDataType) s.dataType = key;
    return s;
}

// A manager with the test classes bound, over an owner of its own.
struct Fixture {
    Fixture() : owner(pool()), manager(pool(), owner) {
        manager.triggerFactory.bind<SwitchTrigger>("Switch");
        manager.triggerFactory.bind<RelayTrigger>("Relay");
        manager.getDataFactory().bind<VoTriggerDataDummy>("marker");
    }
    VOerrno load(const std::string& text, bool system = false) {
        Document document(text);
        return manager.process(document.reader, system);
    }
    template <class T = VoTrigger>
    T* trigger(std::uint64_t index) {
        return static_cast<T*>(manager.getTriggers()[index]);
    }
    VoAggregatedObject owner;
    VoTriggerManager manager;
};

}  // namespace triggertest
