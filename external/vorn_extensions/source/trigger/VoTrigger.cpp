#include "trigger/VoTrigger.h"

#include <strings.h>

#include <atomic>
#include <cstring>
#include <new>

#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlReader.h"
#include "trigger/VoTriggerGateway.h"

namespace vorn {

namespace {
std::atomic<std::int32_t> s_subscriberIds{-1};

// Every bit without "fire" or with "all"; else the words it contains.
std::uint32_t fireMaskOf(const char* fire) {
    if (!fire || std::strstr(fire, "all")) return VoTriggerFire::kAll;
    std::uint32_t mask = 0;
    if (std::strstr(fire, "start")) mask |= VoTriggerFire::kStart;
    if (std::strstr(fire, "continue")) mask |= VoTriggerFire::kContinue;
    if (std::strstr(fire, "end")) mask |= VoTriggerFire::kEnd;
    return mask;
}
}  // namespace

std::int32_t VoTriggerSubscription::createSubscriberId() { return s_subscriberIds.fetch_add(1) + 1; }

// ---- buffer ---------------------------------------------------------------------

VoTriggerBuffer::VoTriggerBuffer(VoIAllocPool& bufferPool, std::uint64_t bytes) : pool(&bufferPool) {
    if (bytes == 0) return;
    storage = static_cast<unsigned char*>(bufferPool.allocate(static_cast<std::size_t>(bytes), kRecordAlignment));
    if (!storage) {
        voErrnoSilent(VO_ENOMEM);
        return;
    }
    capacity = bytes;
}

VoTriggerBuffer::~VoTriggerBuffer() {
    if (storage) pool->deallocate(storage);
}

void* VoTriggerBuffer::reserve(std::uint64_t n) {
    void* result = nullptr;
    if (storage && n <= capacity && used <= capacity - n) {
        result = storage + used;
        used += n;
    }
    if (used > highWater) highWater = used;
    return result;
}

void* VoTriggerBuffer::reserveAligned(std::uint64_t n) {
    const std::uint64_t start = (used + kRecordAlignment - 1) & ~(kRecordAlignment - 1);
    if (!storage || start > capacity || n > capacity - start) {
        if (used > highWater) highWater = used;
        return nullptr;
    }
    used = start;
    return reserve(n);
}

// ---- notification ---------------------------------------------------------------

VoTriggerData* VoTriggerNotification::getData(const char* name, std::uint32_t n) const {
    const std::int32_t wanted = VoTriggerData::TypeRegistry::it().get(name, false);
    if (wanted < 0) return nullptr;
    for (const VoTriggerDataWrapper* link = data; link; link = link->next) {
        if (!link->data || link->data->type != wanted) continue;
        if (n-- == 0) return link->data;
    }
    return nullptr;
}

std::uint32_t VoTriggerNotification::getDataCount(const char* name) const {
    const std::int32_t wanted = VoTriggerData::TypeRegistry::it().get(name, false);
    if (wanted < 0) return 0;
    std::uint32_t count = 0;
    for (const VoTriggerDataWrapper* link = data; link; link = link->next)
        if (link->data && link->data->type == wanted) ++count;
    return count;
}

VoTriggerNotification* VoTriggerNotification::serialise(VoTriggerBuffer& buffer) const {
    VoTriggerDataWrapper* first = nullptr;
    VoTriggerDataWrapper* last = nullptr;
    for (const VoTriggerDataWrapper* link = data; link; link = link->next) {
        const VoTriggerData* item = link->data;
        if (!item) continue;
        const std::uint64_t size = item->getDataSize();
        void* copy = buffer.reserve(size);
        if (!copy) continue;
        // The copy takes the item's virtual table with its bytes.
        std::memcpy(copy, static_cast<const void*>(item), static_cast<std::size_t>(size));
        auto* copied = static_cast<VoTriggerData*>(copy);
        copied->fixup();
        void* linkMemory = buffer.reserve(sizeof(VoTriggerDataWrapper));
        if (!linkMemory) continue;
        auto* copiedLink = new (linkMemory) VoTriggerDataWrapper(copied);
        if (last) last->next = copiedLink;
        else first = copiedLink;
        last = copiedLink;
    }
    void* record = buffer.reserveAligned(sizeof(VoTriggerNotification));
    if (!record) return nullptr;
    auto* copy = new (record) VoTriggerNotification();
    copy->id = id;
    copy->type = type;
    copy->fire = fire;
    copy->data = first;
    return copy;
}

// ---- trigger --------------------------------------------------------------------

VoTrigger::VoTrigger(ConstructParams& params, VoTriggerKind::Type triggerKind)
    : pool(params.pool),
      subscriberId(VoTriggerSubscription::createSubscriberId()),
      kind(triggerKind),
      gateway(params.gateway),
      owner(params.owner),
      dataItems(*params.pool) {}

VoTrigger::~VoTrigger() {
    for (VoTriggerData* item : dataItems) {
        item->~VoTriggerData();
        pool->deallocate(item);
    }
    if (wrappers) {
        wrappers->~VoBasicArray();
        pool->deallocate(wrappers);
    }
}

VOerrno VoTrigger::processInternalWithIdOffset(VoXmlReader& reader, int) { return processInternal(reader); }
VOerrno VoTrigger::processInternal(VoXmlReader&) { return VO_EOK; }
void VoTrigger::processSubscriptionInternal(const VoTriggerSubscription&) {}

void VoTrigger::notify(const VoTriggerNotification& notification, void*) {
    sendNotification(notification.fire, nullptr, nullptr, &notification);
}

VOerrno VoTrigger::process(VoXmlReader& reader, int idOffset, DataFactory& dataFactory) {
    VoXmlNode node;
    if (reader.nodeFind(node, VoXmlNodeType::Element, "base_params") == VO_EOK) {
        char nameText[32] = "";
        VoXmlAttributeMap<2> map{};
        map.add(VoXmlAttributeMap<2>::kAttrStringCopy, "name", nameText, sizeof nameText);
        map.add(VoXmlAttributeMap<2>::kAttrInt32, "id", &id);
        unsigned found = 0;
        if (VOerrno result = map.map(reader, &found)) return result;
        if (found & 1u) name = nameText;
        id += idOffset;
        for (;;) {
            VoXmlNode child;
            if (reader.nodeBegin(child) != VO_EOK) break;
            VOerrno result = VO_EOK;
            if (child.type == VoXmlNodeType::Element) {
                if (strcasecmp(child.text, "subscribe") == 0) result = processSubscribe(reader, idOffset);
                else if (strcasecmp(child.text, "data") == 0) result = processData(reader, dataFactory);
            }
            if (result != VO_EOK) return result;
            if (VOerrno ended = reader.nodeEnd()) return ended;
        }
        if (VOerrno result = createWrappers()) return result;
        if (VOerrno result = reader.nodeEnd()) return result;
    }
    if (reader.nodeFind(node, VoXmlNodeType::Element, "params") != VO_EOK) return VO_EOK;
    if (VOerrno result = processInternalWithIdOffset(reader, idOffset)) return result;
    return reader.nodeEnd();
}

VOerrno VoTrigger::processSubscribe(VoXmlReader& reader, int idOffset) {
    std::int32_t subscribedId = 0;
    const char* fire = nullptr;
    VoXmlAttributeMap<2> map{};
    map.add(VoXmlAttributeMap<2>::kAttrInt32, "id", &subscribedId, 0, true);
    map.add(VoXmlAttributeMap<2>::kAttrStringPointer, "fire", &fire);
    if (VOerrno result = map.map(reader, nullptr)) return result;

    VoTriggerSubscription subscription;
    subscription.subscriberId = subscriberId;
    subscription.delegate = VoTriggerDelegate(this, &VoTrigger::notify);
    subscription.fireMask = fireMaskOf(fire);
    subscription.kind = VoTriggerSubscription::kByTriggerId;
    subscription.triggerId = subscribedId + idOffset;
    const VOerrno result = gateway ? gateway->subscribe(subscription) : voErrnoSilent(VO_EDOOFUS);
    processSubscriptionInternal(subscription);
    return result;
}

VOerrno VoTrigger::processData(VoXmlReader& reader, DataFactory& dataFactory) {
    const char* className = nullptr;
    const char* typeName = nullptr;
    VoXmlAttributeMap<2> map{};
    map.add(VoXmlAttributeMap<2>::kAttrStringPointer, "type", &className, 0, true);
    map.add(VoXmlAttributeMap<2>::kAttrStringPointer, "name", &typeName, 0, true);
    if (VOerrno result = map.map(reader, nullptr)) return result;

    VoTriggerData::ConstructParams params{pool, typeName};
    VOerrno error = VO_EOK;
    VoTriggerData* item = dataFactory.create(className, params, &error);
    if (!item) return error;
    if (dataItems.pushBack(item) != VO_EOK) {
        item->~VoTriggerData();
        pool->deallocate(item);
        return voErrnoSilent(VO_ENOMEM);
    }
    return item->process(reader);
}

VOerrno VoTrigger::createWrappers() {
    if (dataItems.empty() || wrappers) return VO_EOK;
    void* memory = pool->allocate(sizeof(VoBasicArray<VoTriggerDataWrapper>), alignof(VoBasicArray<VoTriggerDataWrapper>));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    auto* links = new (memory) VoBasicArray<VoTriggerDataWrapper>(*pool, dataItems.size());
    if (links->size() != dataItems.size()) {
        links->~VoBasicArray();
        pool->deallocate(memory);
        return voErrnoSilent(VO_ENOMEM);
    }
    for (std::uint64_t i = 0; i < dataItems.size(); ++i) {
        (*links)[i].data = dataItems[i];
        (*links)[i].next = i + 1 < dataItems.size() ? &(*links)[i + 1] : nullptr;
    }
    wrappers = links;
    chainHead = &(*links)[0];
    chainTail = &(*links)[links->size() - 1];
    return VO_EOK;
}

void VoTrigger::sendNotification(VoTriggerFire fire, VoTriggerDataWrapper* head, VoTriggerDataWrapper* tail,
                                 const VoTriggerNotification* cause) {
    if (!enabled || !gateway) return;
    VoTriggerNotification notification;
    notification.id = id;
    notification.type = getType();
    notification.fire = fire;
    const bool callerChain = head && tail;
    notification.data = callerChain ? head : nullptr;
    VoTriggerDataWrapper* current = callerChain ? tail : nullptr;
    // Links this call set, cut again after the delivery.
    VoTriggerDataWrapper* attachedAfterCaller = nullptr;
    VoTriggerDataWrapper* attachedAfterOwn = nullptr;

    if (chainHead) {
        if (current) {
            if (current->add(chainHead) == VO_EOK) attachedAfterCaller = current;
            else voErrnoSilent(VO_ENOATTR);
        } else {
            notification.data = chainHead;
        }
        current = chainTail;
    }
    if (cause && cause->data) {
        if (current) {
            if (current->add(cause->data) == VO_EOK) attachedAfterOwn = current;
            else voErrnoSilent(VO_ENOATTR);
        } else {
            notification.data = cause->data;
        }
    }

    gateway->notify(notification);

    if (attachedAfterCaller) attachedAfterCaller->next = nullptr;
    if (attachedAfterOwn) attachedAfterOwn->next = nullptr;
}

VoTriggerData* VoTrigger::getData(const char* dataName, std::uint32_t n) const {
    const std::int32_t wanted = VoTriggerData::TypeRegistry::it().get(dataName, false);
    if (wanted < 0) return nullptr;
    for (VoTriggerData* item : dataItems) {
        if (item->type != wanted) continue;
        if (n-- == 0) return item;
    }
    return nullptr;
}

std::uint32_t VoTrigger::getDataCount(const char* dataName) const {
    const std::int32_t wanted = VoTriggerData::TypeRegistry::it().get(dataName, false);
    if (wanted < 0) return 0;
    std::uint32_t count = 0;
    for (VoTriggerData* item : dataItems)
        if (item->type == wanted) ++count;
    return count;
}

bool VoTrigger::hasDataType(std::int32_t dataType) const {
    for (VoTriggerData* item : dataItems)
        if (item->type == dataType) return true;
    return false;
}

}  // namespace vorn
