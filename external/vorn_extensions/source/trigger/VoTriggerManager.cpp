#include "trigger/VoTriggerManager.h"

#include <cstring>

#include "core/xml/VoXmlReader.h"

namespace vorn {

VoTriggerManager::VoTriggerManager(VoIAllocPool& managerPool, VoAggregatedObject& managerOwner)
    : pool(&managerPool),
      owner(&managerOwner),
      triggerFactory(managerPool),
      dataFactory(managerPool),
      triggers(managerPool),
      updateList(managerPool),
      direct(managerPool),
      singleThreaded(managerPool, direct),
      multiThreaded(managerPool, direct) {
    VoTriggerGatewayManager::it().registerManager(*this, singleThreaded, multiThreaded);
    // A later manager shares the first one's names instead of replacing them.
    registryAttached = VoTriggerData::TypeRegistry::it().attach() == VO_EOK;
    dataFactory.bind<VoTriggerDataAuto>("auto");
}

VoTriggerManager::~VoTriggerManager() {
    clear();
    VoTriggerGatewayManager::it().unregisterManager(*this, singleThreaded, multiThreaded);
    if (registryAttached) VoTriggerData::TypeRegistry::it().detach();
}

VOerrno VoTriggerManager::process(VoXmlReader& reader, bool system) {
    return system ? processSystem(reader) : processTriggers(reader);
}

VOerrno VoTriggerManager::processSystem(VoXmlReader& reader) {
    if (VOerrno result = reader.documentBegin()) return result;
    VoXmlNode root;
    if (VOerrno result = reader.nodeFind(root, VoXmlNodeType::Element)) return result;
    if (std::strcmp(root.text, "trigger_system") != 0) return voErrnoSilent(VO_EINVAL);
    for (;;) {
        VoXmlNode node;
        const VOerrno begun = reader.nodeFind(node, VoXmlNodeType::Element);
        if (begun == VO_ENOMSG) break;
        if (begun != VO_EOK) return begun;
        if (std::strcmp(node.text, "gateway") != 0) return voErrnoSilent(VO_EINVAL);
        VoXmlAttr type;
        if (VOerrno result = reader.attributeFind(type, "type")) return result;
        VoTriggerGateway* gateway = nullptr;
        if (std::strcmp(type.value, "single_threaded") == 0) gateway = &singleThreaded;
        else if (std::strcmp(type.value, "multi_threaded") == 0) gateway = &multiThreaded;
        else return voErrnoSilent(VO_EINVAL);
        if (VOerrno result = gateway->process(reader)) return result;
        if (VOerrno result = reader.nodeEnd()) return result;
    }
    if (VOerrno result = reader.nodeEnd()) return result;
    return reader.documentEnd();
}

VOerrno VoTriggerManager::processTriggers(VoXmlReader& reader) {
    if (VOerrno result = reader.documentBegin()) return result;
    VoXmlNode root;
    if (VOerrno result = reader.nodeFind(root, VoXmlNodeType::Element)) return result;
    if (std::strcmp(root.text, "triggers") != 0) return voErrnoSilent(VO_EINVAL);

    // Ids in a document are local to it.
    const std::int32_t offset = idBase + 1;
    std::int32_t maximum = idBase;
    for (;;) {
        VoXmlNode node;
        const VOerrno found = reader.nodeFind(node, VoXmlNodeType::Element, "trigger");
        if (found == VO_ENOMSG) break;
        if (found != VO_EOK) {
            idBase = maximum;
            return found;
        }
        VoXmlAttr type;
        if (reader.attributeFind(type, "type") == VO_EOK) {
            VoTrigger::ConstructParams params{pool, owner, &direct};
            if (VoTrigger* trigger = triggerFactory.create(type.value, params)) {
                if (triggers.pushBack(trigger) != VO_EOK) {
                    destroyTrigger(trigger);
                } else {
                    if (trigger->getKind() == VoTriggerKind::kUpdated && updateList.pushBack(trigger) != VO_EOK) {
                        triggers.popBack();
                        destroyTrigger(trigger);
                        trigger = nullptr;
                    }
                    if (trigger) {
                        // A trigger that fails to read stays with what it read;
                        // the reader goes back out to its element, wherever the
                        // error left it.
                        const unsigned depth = reader.getDepth();
                        trigger->process(reader, offset, dataFactory);
                        while (reader.getDepth() > depth)
                            if (reader.nodeEnd() != VO_EOK) break;
                        if (trigger->getId() > maximum) maximum = trigger->getId();
                    }
                }
            }
        }
        if (VOerrno result = reader.nodeEnd()) {
            idBase = maximum;
            return result;
        }
    }
    idBase = maximum;
    if (VOerrno result = reader.nodeEnd()) return result;
    return reader.documentEnd();
}

void VoTriggerManager::destroyTrigger(VoTrigger* trigger) {
    trigger->~VoTrigger();
    pool->deallocate(trigger);
}

void VoTriggerManager::update(double dt) {
    singleThreaded.restart();
    for (VoTrigger* trigger : updateList) trigger->update(dt);
}

void VoTriggerManager::sync() { multiThreaded.sync(); }

void VoTriggerManager::reset() {
    for (VoTrigger* trigger : triggers) {
        trigger->setEnabled(true);
        trigger->reset();
    }
    singleThreaded.restart();
    multiThreaded.restart();
}

void VoTriggerManager::clear() {
    for (VoTrigger* trigger : triggers) destroyTrigger(trigger);
    triggers.clear();
    updateList.clear();
    idBase = 0;
    direct.clear();
    singleThreaded.clear();
    multiThreaded.clear();
    // Names stay while another manager still uses them.
    VoTriggerData::TypeRegistry& registry = VoTriggerData::TypeRegistry::it();
    if (registryAttached && registry.getUsers() == 1) registry.clear();
}

void VoTriggerManager::enumerateByDataType(std::int32_t dataType,
                                           const VoDelegate1<const VoTrigger&, void>& callback) const {
    for (const VoTrigger* trigger : triggers)
        if (trigger->hasDataType(dataType)) callback(*trigger);
}

void VoTriggerManager::modifyByTriggerType(std::int32_t triggerType, const VoDelegate1<VoTrigger&, void>& callback) {
    for (VoTrigger* trigger : triggers)
        if (trigger->getType() == triggerType) callback(*trigger);
}

VoTrigger* VoTriggerManager::findTriggerByName(const char* name) const {
    if (!name) return nullptr;
    for (VoTrigger* trigger : triggers)
        if (std::strcmp(trigger->getName(), name) == 0) return trigger;
    return nullptr;
}

}  // namespace vorn
