#pragma once
// Gateways carry notifications from triggers to subscribers: the direct one
// at once on the sending thread, the buffered ones later in the frame on the
// manager's thread, or in the next frame on other threads.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoAllocSTL.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoReadWriteLock.h"
#include "trigger/VoTrigger.h"

namespace vorn {

class VoXmlReader;
class VoTriggerManager;

class VoTriggerGateway {
public:
    virtual ~VoTriggerGateway() = default;
    // Reads the gateway's "params" element of the trigger system document.
    virtual VOerrno process(VoXmlReader& reader) = 0;
    virtual void notify(const VoTriggerNotification& notification) = 0;
    // Stores a copy.
    virtual VOerrno subscribe(const VoTriggerSubscription& subscription) = 0;
    // Delivers queued notifications to one subscriber's subscriptions.
    virtual void dispatch(std::int32_t subscriberId) const = 0;
    virtual void clear() = 0;
    // Makes every subscription of the subscriber inert.
    virtual void unsubscribe(std::int32_t subscriberId) = 0;
};

class VoTriggerGatewayDirect : public VoTriggerGateway {
public:
    using Map = std::multimap<std::int32_t, VoTriggerSubscription, std::less<std::int32_t>,
                              VoAllocSTL<std::pair<const std::int32_t, VoTriggerSubscription>>>;
    // Distinct data types handled per notification.
    static constexpr std::uint32_t kMaxDataTypes = 32;

    explicit VoTriggerGatewayDirect(VoIAllocPool& pool);
    ~VoTriggerGatewayDirect() override;

    VOerrno process(VoXmlReader&) override { return VO_EOK; }
    // Matching subscribers run before this returns; the lock is recursive, so
    // a relaying trigger notifies again from inside.
    void notify(const VoTriggerNotification& notification) override;
    // VO_ENOMEM without a node; VO_ENOATTR (recorded) for an unknown kind.
    VOerrno subscribe(const VoTriggerSubscription& subscription) override;
    void dispatch(std::int32_t) const override {}
    void clear() override;
    void unsubscribe(std::int32_t subscriberId) override;
    // The one proxy of a buffered gateway with that user data.
    void unsubscribe(std::int32_t subscriberId, void* userData);

    std::uint64_t getSubscriptionCount() const;

private:
    VoIAllocPool* pool;
    Map byTriggerId;
    Map byTriggerType;
    Map byDataType;
    VoCriticalSection lock;
};

// What both buffered gateways share: local subscriptions, each with a proxy
// at the direct gateway that copies matching notifications into a buffer.
class VoTriggerGatewayIndirect : public VoTriggerGateway {
public:
    struct QueueEntry {
        VoTriggerNotification* notification;
        QueueEntry* next;
        std::uint32_t index;
    };
    static_assert(sizeof(QueueEntry) == 24, "a queue entry takes 24 bytes of a buffer");

    VoTriggerGatewayIndirect(VoIAllocPool& pool, VoTriggerGatewayDirect& target);
    ~VoTriggerGatewayIndirect() override;

    void notify(const VoTriggerNotification&) override {}
    VOerrno subscribe(const VoTriggerSubscription& subscription) override;
    void clear() override;
    void unsubscribe(std::int32_t subscriberId) override;

    // The proxies' delegate: copies into the current buffer and queues.
    void subscriptionCallback(const VoTriggerNotification& notification, void* userData);

    std::int32_t getSubscriberId() const { return subscriberId; }
    std::uint64_t getSubscriptionCount() const { return subscriptions.size(); }
    const VoTriggerBuffer* getCurrent() const { return current; }

protected:
    void deliver(const QueueEntry* head, std::int32_t subscriber) const;
    void restartQueue(VoTriggerBuffer* buffer);

    VoIAllocPool* pool;
    VoTriggerGatewayDirect* target;
    VoArray<VoTriggerSubscription> subscriptions;
    std::int32_t subscriberId;
    VoTriggerBuffer* current = nullptr;
    QueueEntry* pendingHead = nullptr;
    QueueEntry* pendingTail = nullptr;
};

class VoTriggerGatewaySingleThreaded : public VoTriggerGatewayIndirect {
public:
    VoTriggerGatewaySingleThreaded(VoIAllocPool& pool, VoTriggerGatewayDirect& target);
    ~VoTriggerGatewaySingleThreaded() override;

    // One buffer of "buffer_size" bytes from the "params" child, if any.
    VOerrno process(VoXmlReader& reader) override;
    // Walks the copies queued since the manager's last update or reset.
    void dispatch(std::int32_t subscriberId) const override;
    // The buffer becomes current and empty, the queue empty.
    void restart();

    const VoTriggerBuffer* getBuffer() const { return buffer; }

private:
    VoIAllocPool* bufferPool;
    VoTriggerBuffer* buffer = nullptr;
};

// Copies made during frame k are dispatched during frame k+1 while frame
// k+1's go to the other buffer. Dispatching threads hold the read side of the
// lock, so a subscription from another thread never moves the subscription
// array under them.
class VoTriggerGatewayMultiThreaded : public VoTriggerGatewayIndirect {
public:
    VoTriggerGatewayMultiThreaded(VoIAllocPool& pool, VoTriggerGatewayDirect& target);
    ~VoTriggerGatewayMultiThreaded() override;

    // Two buffers of "buffer_size" bytes from the "params" child, if any.
    VOerrno process(VoXmlReader& reader) override;
    VOerrno subscribe(const VoTriggerSubscription& subscription) override;
    // Walks the copies handed over by the last sync.
    void dispatch(std::int32_t subscriberId) const override;
    void clear() override;
    void unsubscribe(std::int32_t subscriberId) override;

    // At the frame's single-threaded point only.
    void sync();
    // Current buffer empty, queue and dispatch list empty.
    void restart();

    std::uint32_t getBufferIndex() const { return bufferIndex; }
    const VoTriggerBuffer* getBuffer(std::uint32_t index) const { return buffers[index & 1]; }

private:
    void freeBuffers();

    VoIAllocPool* bufferPool;
    VoTriggerBuffer* buffers[2] = {nullptr, nullptr};
    std::uint32_t bufferIndex = 0;
    VoReadWriteLock lock;
    QueueEntry* dispatchHead = nullptr;
};

// Where the first trigger manager of the process and its buffered gateways
// are, and which thread owns them.
class VoTriggerGatewayManager {
public:
    VoTriggerGatewayManager() = default;
    virtual ~VoTriggerGatewayManager() = default;

    static VoTriggerGatewayManager& it();

    // The manager on its owner thread; null on other threads, and null with
    // VO_EDOOFUS recorded when there is none.
    VoTriggerManager* getManager() const;
    bool isOwnerThread() const;
    std::uint64_t getOwnerThread() const { return ownerThread.load(std::memory_order_acquire); }
    VoTriggerGatewaySingleThreaded* getSingleThreaded() const { return singleThreaded.load(std::memory_order_acquire); }
    VoTriggerGatewayMultiThreaded* getMultiThreaded() const { return multiThreaded.load(std::memory_order_acquire); }

    // Fills what is unset: the first manager owns it all.
    void registerManager(VoTriggerManager& manager, VoTriggerGatewaySingleThreaded& single,
                         VoTriggerGatewayMultiThreaded& multi);
    // A dying manager gives up what it owns.
    void unregisterManager(const VoTriggerManager& manager, const VoTriggerGateway& single,
                           const VoTriggerGateway& multi);

private:
    std::atomic<std::uint64_t> ownerThread{0};
    std::atomic<VoTriggerManager*> manager{nullptr};
    std::atomic<VoTriggerGatewaySingleThreaded*> singleThreaded{nullptr};
    std::atomic<VoTriggerGatewayMultiThreaded*> multiThreaded{nullptr};
};

}  // namespace vorn

extern template class vorn::VoSingleton<vorn::VoTriggerGatewayManager>;
