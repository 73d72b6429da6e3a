#pragma once
// Owns the triggers of a loaded configuration, the factories that create
// triggers and data items by class name and the three gateways; reads the
// trigger system and trigger documents and drives the triggers per frame.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDelegate.h"
#include "trigger/VoObjectFactory.h"
#include "trigger/VoTrigger.h"
#include "trigger/VoTriggerData.h"
#include "trigger/VoTriggerGateway.h"

namespace vorn {

class VoXmlReader;
class VoAggregatedObject;

class VoTriggerManager {
public:
    using TriggerFactory = VoObjectFactory<VoTrigger, VoTrigger::ConstructParams>;
    using DataFactory = VoObjectFactory<VoTriggerData, VoTriggerData::ConstructParams>;

    // On the thread that will own the triggers; the first manager of the
    // process becomes the gateway manager's.
    VoTriggerManager(VoIAllocPool& pool, VoAggregatedObject& owner);
    virtual ~VoTriggerManager();
    VoTriggerManager(const VoTriggerManager&) = delete;
    VoTriggerManager& operator=(const VoTriggerManager&) = delete;

    // A trigger system document ("trigger_system") when `system` is set,
    // else a trigger document ("triggers").
    VOerrno process(VoXmlReader& reader, bool system);
    VOerrno finalise() { return VO_EOK; }

    // Owner thread, once per frame.
    void update(double dt);
    // At the frame's single-threaded point: the multi-threaded gateway's
    // copies of this frame become the next frame's deliveries.
    void sync();
    void reset();
    void clear();

    void enumerateByDataType(std::int32_t dataType, const VoDelegate1<const VoTrigger&, void>& callback) const;
    void modifyByTriggerType(std::int32_t triggerType, const VoDelegate1<VoTrigger&, void>& callback);
    VoTrigger* findTriggerByName(const char* name) const;

    VoIAllocPool& getPool() const { return *pool; }
    VoAggregatedObject& getOwner() const { return *owner; }
    DataFactory& getDataFactory() { return dataFactory; }
    const VoArray<VoTrigger*>& getTriggers() const { return triggers; }
    const VoArray<VoTrigger*>& getUpdateList() const { return updateList; }
    std::int32_t getIdBase() const { return idBase; }
    VoTriggerGatewayDirect& getDirect() { return direct; }
    VoTriggerGatewaySingleThreaded& getSingleThreaded() { return singleThreaded; }
    VoTriggerGatewayMultiThreaded& getMultiThreaded() { return multiThreaded; }

private:
    VOerrno processSystem(VoXmlReader& reader);
    VOerrno processTriggers(VoXmlReader& reader);
    void destroyTrigger(VoTrigger* trigger);

    VoIAllocPool* pool;
    VoAggregatedObject* owner;

public:
    // Trigger classes are bound here by the subsystems that define them.
    TriggerFactory triggerFactory;

private:
    DataFactory dataFactory;
    VoArray<VoTrigger*> triggers;
    VoArray<VoTrigger*> updateList;
    std::int32_t idBase = 0;
    VoTriggerGatewayDirect direct;
    VoTriggerGatewaySingleThreaded singleThreaded;
    VoTriggerGatewayMultiThreaded multiThreaded;
    bool registryAttached = false;
};

}  // namespace vorn
