#include "trigger/VoTriggerGateway.h"

#include <cstdint>

#include "core/parallel/VoThread.h"
#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

namespace {

// Calls every subscription of `key` whose fire mask takes the notification.
void deliverRun(VoTriggerGatewayDirect::Map& map, std::int32_t key, const VoTriggerNotification& notification) {
    const auto range = map.equal_range(key);
    for (auto node = range.first; node != range.second; ++node) {
        const VoTriggerSubscription& subscription = node->second;
        if (!subscription.wantsFire(notification.fire)) continue;
        // A copy: the delegate may make its own subscription inert.
        const VoTriggerDelegate delegate = subscription.delegate;
        delegate(notification, subscription.userData);
    }
}

// "buffer_size" of the gateway's "params" child; VO_ENOMSG when there is no
// "params" (the reader then stands at the gateway's end).
VOerrno readBufferSize(VoXmlReader& reader, std::uint32_t& size) {
    VoXmlNode node;
    if (reader.nodeFind(node, VoXmlNodeType::Element, "params") != VO_EOK) return VO_ENOMSG;
    VoXmlAttributeMap<1> map{};
    map.add(VoXmlAttributeMap<1>::kAttrUInt32, "buffer_size", &size, 0, true);
    return map.map(reader, nullptr);
}

// A buffer object from `pool`; null when the object cannot be allocated. An
// object without its storage is returned with capacity 0.
VoTriggerBuffer* makeBuffer(VoIAllocPool& pool, std::uint32_t size) {
    void* memory = pool.allocate(sizeof(VoTriggerBuffer), alignof(VoTriggerBuffer));
    if (!memory) return nullptr;
    return new (memory) VoTriggerBuffer(pool, size);
}

void freeBuffer(VoTriggerBuffer*& buffer) {
    if (!buffer) return;
    VoIAllocPool* pool = buffer->pool;
    buffer->~VoTriggerBuffer();
    pool->deallocate(buffer);
    buffer = nullptr;
}

bool usable(const VoTriggerBuffer* buffer, std::uint32_t size) { return buffer && (size == 0 || buffer->capacity != 0); }

}  // namespace

// ---- direct ---------------------------------------------------------------------

VoTriggerGatewayDirect::VoTriggerGatewayDirect(VoIAllocPool& gatewayPool)
    : pool(&gatewayPool),
      byTriggerId(Map::allocator_type(&gatewayPool)),
      byTriggerType(Map::allocator_type(&gatewayPool)),
      byDataType(Map::allocator_type(&gatewayPool)) {}

VoTriggerGatewayDirect::~VoTriggerGatewayDirect() = default;

void VoTriggerGatewayDirect::notify(const VoTriggerNotification& notification) {
    // Subscriptions may arrive from other threads (through the multi-threaded
    // gateway) while the owner thread delivers.
    VoCriticalSectionLock hold(lock);
    deliverRun(byTriggerId, notification.id, notification);
    deliverRun(byTriggerType, notification.type, notification);
    std::int32_t handled[kMaxDataTypes];
    std::uint32_t handledCount = 0;
    for (const VoTriggerDataWrapper* link = notification.data; link; link = link->next) {
        if (!link->data) continue;
        const std::int32_t dataType = link->data->type;
        bool seen = false;
        for (std::uint32_t i = 0; i < handledCount && !seen; ++i) seen = handled[i] == dataType;
        if (seen) continue;
        if (handledCount == kMaxDataTypes) break;
        handled[handledCount++] = dataType;
        deliverRun(byDataType, dataType, notification);
    }
}

VOerrno VoTriggerGatewayDirect::subscribe(const VoTriggerSubscription& subscription) {
    VoCriticalSectionLock hold(lock);
    Map* map = nullptr;
    std::int32_t key = -1;
    switch (subscription.kind) {
    case VoTriggerSubscription::kByTriggerId:
        map = &byTriggerId;
        key = subscription.triggerId;
        break;
    case VoTriggerSubscription::kByTriggerType:
        map = &byTriggerType;
        key = subscription.triggerType;
        break;
    case VoTriggerSubscription::kByDataType:
        map = &byDataType;
        key = subscription.dataType;
        break;
    default:
        return voErrnoSilent(VO_ENOATTR);
    }
    try {
        // Equal keys keep their insertion order.
        map->emplace(key, subscription);
    } catch (const std::bad_alloc&) {
        return voErrnoSilent(VO_ENOMEM);
    }
    return VO_EOK;
}

void VoTriggerGatewayDirect::clear() {
    VoCriticalSectionLock hold(lock);
    byTriggerId.clear();
    byTriggerType.clear();
    byDataType.clear();
}

void VoTriggerGatewayDirect::unsubscribe(std::int32_t subscriberId) {
    VoCriticalSectionLock hold(lock);
    // Made inert in place: a delivery further up this thread's stack may be
    // walking the same map.
    for (Map* map : {&byTriggerId, &byTriggerType, &byDataType})
        for (auto& node : *map)
            if (node.second.subscriberId == subscriberId) node.second.disable();
}

void VoTriggerGatewayDirect::unsubscribe(std::int32_t subscriberId, void* userData) {
    VoCriticalSectionLock hold(lock);
    for (Map* map : {&byTriggerId, &byTriggerType, &byDataType})
        for (auto& node : *map)
            if (node.second.subscriberId == subscriberId && node.second.userData == userData) node.second.disable();
}

std::uint64_t VoTriggerGatewayDirect::getSubscriptionCount() const {
    VoCriticalSectionLock hold(lock);
    return byTriggerId.size() + byTriggerType.size() + byDataType.size();
}

// ---- indirect -------------------------------------------------------------------

VoTriggerGatewayIndirect::VoTriggerGatewayIndirect(VoIAllocPool& gatewayPool, VoTriggerGatewayDirect& direct)
    : pool(&gatewayPool),
      target(&direct),
      subscriptions(gatewayPool),
      subscriberId(VoTriggerSubscription::createSubscriberId()) {}

VoTriggerGatewayIndirect::~VoTriggerGatewayIndirect() = default;

VOerrno VoTriggerGatewayIndirect::subscribe(const VoTriggerSubscription& subscription) {
    const std::uint64_t index = subscriptions.size();
    if (subscriptions.pushBack(subscription) != VO_EOK) return VO_ENOMEM;
    VoTriggerSubscription proxy(subscription);
    proxy.subscriberId = subscriberId;
    proxy.delegate = VoTriggerDelegate(this, &VoTriggerGatewayIndirect::subscriptionCallback);
    proxy.userData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
    return target->subscribe(proxy);
}

void VoTriggerGatewayIndirect::clear() { subscriptions.clear(); }

void VoTriggerGatewayIndirect::unsubscribe(std::int32_t subscriber) {
    for (std::uint64_t i = 0; i < subscriptions.size(); ++i) {
        if (subscriptions[i].subscriberId != subscriber) continue;
        subscriptions[i].disable();
        target->unsubscribe(subscriberId, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    }
}

void VoTriggerGatewayIndirect::subscriptionCallback(const VoTriggerNotification& notification, void* userData) {
    if (!current) return;
    VoTriggerNotification* copy = notification.serialise(*current);
    if (!copy) return;
    void* memory = current->reserve(sizeof(QueueEntry));
    if (!memory) return;
    auto* entry = new (memory)
        QueueEntry{copy, nullptr, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(userData))};
    if (pendingTail) pendingTail->next = entry;
    else pendingHead = entry;
    pendingTail = entry;
}

void VoTriggerGatewayIndirect::deliver(const QueueEntry* head, std::int32_t subscriber) const {
    for (const QueueEntry* entry = head; entry; entry = entry->next) {
        if (entry->index >= subscriptions.size()) continue;
        const VoTriggerSubscription& subscription = subscriptions[entry->index];
        if (subscription.subscriberId != subscriber) continue;
        if (!subscription.wantsFire(entry->notification->fire)) continue;
        subscription.delegate(*entry->notification, subscription.userData);
    }
}

void VoTriggerGatewayIndirect::restartQueue(VoTriggerBuffer* buffer) {
    current = buffer;
    if (buffer) buffer->reset();
    pendingHead = pendingTail = nullptr;
}

// ---- single-threaded ------------------------------------------------------------

VoTriggerGatewaySingleThreaded::VoTriggerGatewaySingleThreaded(VoIAllocPool& gatewayPool,
                                                               VoTriggerGatewayDirect& direct)
    : VoTriggerGatewayIndirect(gatewayPool, direct), bufferPool(&gatewayPool) {}

VoTriggerGatewaySingleThreaded::~VoTriggerGatewaySingleThreaded() { freeBuffer(buffer); }

VOerrno VoTriggerGatewaySingleThreaded::process(VoXmlReader& reader) {
    std::uint32_t size = 0;
    const VOerrno read = readBufferSize(reader, size);
    if (read == VO_ENOMSG) return VO_EOK;
    if (read != VO_EOK) return read;
    // A second system document replaces the buffer.
    restartQueue(nullptr);
    freeBuffer(buffer);
    buffer = makeBuffer(*bufferPool, size);
    if (!usable(buffer, size)) return voErrnoSilent(VO_ENOMEM);
    return reader.nodeEnd();
}

void VoTriggerGatewaySingleThreaded::dispatch(std::int32_t subscriber) const { deliver(pendingHead, subscriber); }

void VoTriggerGatewaySingleThreaded::restart() { restartQueue(buffer); }

// ---- multi-threaded -------------------------------------------------------------

VoTriggerGatewayMultiThreaded::VoTriggerGatewayMultiThreaded(VoIAllocPool& gatewayPool, VoTriggerGatewayDirect& direct)
    : VoTriggerGatewayIndirect(gatewayPool, direct), bufferPool(&gatewayPool) {}

VoTriggerGatewayMultiThreaded::~VoTriggerGatewayMultiThreaded() { freeBuffers(); }

void VoTriggerGatewayMultiThreaded::freeBuffers() {
    freeBuffer(buffers[0]);
    freeBuffer(buffers[1]);
}

VOerrno VoTriggerGatewayMultiThreaded::process(VoXmlReader& reader) {
    std::uint32_t size = 0;
    const VOerrno read = readBufferSize(reader, size);
    if (read == VO_ENOMSG) return VO_EOK;
    if (read != VO_EOK) return read;
    lock.getWriteLock();
    restartQueue(nullptr);
    dispatchHead = nullptr;
    bufferIndex = 0;
    freeBuffers();
    VOerrno result = VO_EOK;
    for (VoTriggerBuffer*& buffer : buffers) {
        buffer = makeBuffer(*bufferPool, size);
        if (!usable(buffer, size)) {
            result = voErrnoSilent(VO_ENOMEM);
            break;
        }
    }
    lock.releaseWriteLock();
    if (result != VO_EOK) return result;
    return reader.nodeEnd();
}

VOerrno VoTriggerGatewayMultiThreaded::subscribe(const VoTriggerSubscription& subscription) {
    lock.getWriteLock();
    const VOerrno result = VoTriggerGatewayIndirect::subscribe(subscription);
    lock.releaseWriteLock();
    return result;
}

void VoTriggerGatewayMultiThreaded::dispatch(std::int32_t subscriber) const {
    lock.getReadLock();
    deliver(dispatchHead, subscriber);
    lock.releaseReadLock();
}

void VoTriggerGatewayMultiThreaded::clear() {
    lock.getWriteLock();
    dispatchHead = nullptr;
    VoTriggerGatewayIndirect::clear();
    lock.releaseWriteLock();
}

void VoTriggerGatewayMultiThreaded::unsubscribe(std::int32_t subscriber) {
    lock.getWriteLock();
    VoTriggerGatewayIndirect::unsubscribe(subscriber);
    lock.releaseWriteLock();
}

void VoTriggerGatewayMultiThreaded::sync() {
    lock.getWriteLock();
    dispatchHead = pendingHead;
    bufferIndex ^= 1;
    restartQueue(buffers[bufferIndex]);
    lock.releaseWriteLock();
}

void VoTriggerGatewayMultiThreaded::restart() {
    lock.getWriteLock();
    restartQueue(buffers[bufferIndex]);
    dispatchHead = nullptr;
    lock.releaseWriteLock();
}

// ---- gateway manager ------------------------------------------------------------

VoTriggerGatewayManager& VoTriggerGatewayManager::it() { return VoSingleton<VoTriggerGatewayManager>::it(); }

bool VoTriggerGatewayManager::isOwnerThread() const {
    return manager.load(std::memory_order_acquire) && getOwnerThread() == VoThread::getCurrentThreadID();
}

VoTriggerManager* VoTriggerGatewayManager::getManager() const {
    VoTriggerManager* owner = manager.load(std::memory_order_acquire);
    if (!owner) {
        voErrnoSilent(VO_EDOOFUS);
        return nullptr;
    }
    return getOwnerThread() == VoThread::getCurrentThreadID() ? owner : nullptr;
}

void VoTriggerGatewayManager::registerManager(VoTriggerManager& newManager, VoTriggerGatewaySingleThreaded& single,
                                              VoTriggerGatewayMultiThreaded& multi) {
    if (!manager.load(std::memory_order_acquire)) {
        ownerThread.store(VoThread::getCurrentThreadID(), std::memory_order_release);
        manager.store(&newManager, std::memory_order_release);
    }
    VoTriggerGatewaySingleThreaded* noSingle = nullptr;
    singleThreaded.compare_exchange_strong(noSingle, &single, std::memory_order_acq_rel);
    VoTriggerGatewayMultiThreaded* noMulti = nullptr;
    multiThreaded.compare_exchange_strong(noMulti, &multi, std::memory_order_acq_rel);
}

void VoTriggerGatewayManager::unregisterManager(const VoTriggerManager& oldManager, const VoTriggerGateway& single,
                                                const VoTriggerGateway& multi) {
    if (singleThreaded.load(std::memory_order_acquire) == &single) singleThreaded.store(nullptr, std::memory_order_release);
    if (multiThreaded.load(std::memory_order_acquire) == &multi) multiThreaded.store(nullptr, std::memory_order_release);
    if (manager.load(std::memory_order_acquire) == &oldManager) {
        manager.store(nullptr, std::memory_order_release);
        ownerThread.store(0, std::memory_order_release);
    }
}

}  // namespace vorn

template class vorn::VoSingleton<vorn::VoTriggerGatewayManager>;
