#pragma once
// Triggers watch a condition and send notifications carrying data chains to
// subscriptions selected by trigger id, trigger type or data type and by
// fire state.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDelegate.h"
#include "trigger/VoObjectFactory.h"
#include "trigger/VoTriggerData.h"

namespace vorn {

class VoXmlReader;
class VoAggregatedObject;
class VoTriggerGateway;

// The fire state; its values double as the bits of a subscription's fire mask.
struct VoTriggerFire {
    enum : std::int32_t { kIdle = 0, kStart = 1, kContinue = 2, kEnd = 4 };
    static constexpr std::uint32_t kAll = 0xFFFFFFFFu;

    VoTriggerFire() = default;
    constexpr VoTriggerFire(std::int32_t state) : value(state) {}

    // Start, then continue while on; end, then idle while off.
    void update(bool on) {
        const bool wasOn = value == kStart || value == kContinue;
        value = on ? (wasOn ? kContinue : kStart) : (wasOn ? kEnd : kIdle);
    }

    std::int32_t value = kIdle;
};

// Bump arena for notification copies, emptied whole.
class VoTriggerBuffer {
public:
    static constexpr std::uint64_t kRecordAlignment = 16;

    // Capacity 0 when the storage cannot be allocated (VO_ENOMEM recorded).
    VoTriggerBuffer(VoIAllocPool& bufferPool, std::uint64_t bytes);
    virtual ~VoTriggerBuffer();
    VoTriggerBuffer(const VoTriggerBuffer&) = delete;
    VoTriggerBuffer& operator=(const VoTriggerBuffer&) = delete;

    // `n` bytes at the current offset, or null (nothing changes).
    void* reserve(std::uint64_t n);
    // The same after rounding the offset up to 16.
    void* reserveAligned(std::uint64_t n);
    void reset() { used = 0; }

    VoIAllocPool* pool;
    std::uint64_t capacity = 0;
    unsigned char* storage = nullptr;
    std::uint64_t used = 0;
    std::uint64_t highWater = 0;
};

class VoTriggerNotification {
public:
    VoTriggerNotification() = default;
    VoTriggerNotification(const VoTriggerNotification&) = default;
    VoTriggerNotification& operator=(const VoTriggerNotification&) = default;
    virtual ~VoTriggerNotification() = default;

    // The n-th chain item of the named data type (not created), or null.
    VoTriggerData* getData(const char* name, std::uint32_t n) const;
    std::uint32_t getDataCount(const char* name) const;
    // Copies the notification and its chain into the buffer; the copied
    // record, or null when the record did not fit.
    VoTriggerNotification* serialise(VoTriggerBuffer& buffer) const;

    std::int32_t id = -1;
    std::int32_t type = -1;
    VoTriggerFire fire;
    VoTriggerDataWrapper* data = nullptr;
};

static_assert(sizeof(VoTriggerNotification) == 32, "a notification record takes 32 bytes of a buffer");

using VoTriggerDelegate = VoDelegate2<const VoTriggerNotification&, void*, void>;

class VoTriggerSubscription {
public:
    enum Kind : std::int32_t { kByTriggerId = 0, kByTriggerType = 1, kByDataType = 2 };

    VoTriggerSubscription() = default;
    VoTriggerSubscription(const VoTriggerSubscription&) = default;
    VoTriggerSubscription& operator=(const VoTriggerSubscription&) = default;
    virtual ~VoTriggerSubscription() = default;

    // Process-wide ids of triggers, buffered gateways and helpers; from 0.
    static std::int32_t createSubscriberId();

    bool wantsFire(VoTriggerFire fire) const { return (fireMask & static_cast<std::uint32_t>(fire.value)) != 0; }
    // Makes the subscription inert where it stays (its owner is gone).
    void disable() {
        subscriberId = -1;
        delegate = VoTriggerDelegate();
        fireMask = 0;
    }

    std::int32_t subscriberId = -1;
    VoTriggerDelegate delegate;
    std::uint32_t fireMask = 0;
    std::int32_t kind = kByTriggerId;
    void* userData = nullptr;
    std::int32_t triggerId = -1;
    std::int32_t triggerType = -1;
    std::int32_t dataType = -1;
};

struct VoTriggerKind {
    enum Type : std::int32_t {
        kUpdated = 0,     // updated by the manager every frame
        kNotUpdated = 1,  // acts on notifications or calls from its owner only
    };
};

class VoTrigger {
public:
    struct ConstructParams {
        VoIAllocPool* pool;
        VoAggregatedObject* owner;
        VoTriggerGateway* gateway;
    };
    using DataFactory = VoObjectFactory<VoTriggerData, VoTriggerData::ConstructParams>;

    VoTrigger(ConstructParams& params, VoTriggerKind::Type kind);
    virtual ~VoTrigger();
    VoTrigger(const VoTrigger&) = delete;
    VoTrigger& operator=(const VoTrigger&) = delete;

    virtual void reset() {}
    virtual void update(double /*dt*/) {}
    virtual std::int32_t getType() const = 0;
    // The reader stands on "params".
    virtual VOerrno processInternalWithIdOffset(VoXmlReader& reader, int idOffset);
    virtual VOerrno processInternal(VoXmlReader& reader);
    // Through the trigger's own subscriptions: relays what it receives.
    virtual void notify(const VoTriggerNotification& notification, void* userData);
    virtual void processSubscriptionInternal(const VoTriggerSubscription& subscription);

    // Reads the "trigger" element the reader stands on; ids in it are raised
    // by `idOffset`.
    VOerrno process(VoXmlReader& reader, int idOffset, DataFactory& dataFactory);

    // The chain sent is the caller's (only when both ends are given), the
    // trigger's own items, then the cause's chain; nothing is allocated.
    void sendNotification(VoTriggerFire fire, VoTriggerDataWrapper* head = nullptr,
                          VoTriggerDataWrapper* tail = nullptr, const VoTriggerNotification* cause = nullptr);

    VoTriggerData* getData(const char* name, std::uint32_t n) const;
    std::uint32_t getDataCount(const char* name) const;
    bool hasDataType(std::int32_t dataType) const;

    std::int32_t getId() const { return id; }
    const char* getName() const { return name.c_str(); }
    std::int32_t getSubscriberId() const { return subscriberId; }
    VoTriggerKind::Type getKind() const { return kind; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }
    VoTriggerGateway* getGateway() const { return gateway; }
    VoIAllocPool& getPool() const { return *pool; }
    VoAggregatedObject* getOwner() const { return owner; }
    const VoArray<VoTriggerData*>& getDataItems() const { return dataItems; }
    VoTriggerDataWrapper* getChainHead() const { return chainHead; }
    VoTriggerDataWrapper* getChainTail() const { return chainTail; }

protected:
    VoIAllocPool* pool;
    VoStringStatic<32> name;
    std::int32_t id = -1;
    std::int32_t subscriberId;
    VoTriggerKind::Type kind;
    VoTriggerGateway* gateway;
    VoAggregatedObject* owner;
    VoArray<VoTriggerData*> dataItems;
    VoBasicArray<VoTriggerDataWrapper>* wrappers = nullptr;
    VoTriggerDataWrapper* chainHead = nullptr;
    VoTriggerDataWrapper* chainTail = nullptr;
    bool enabled = true;

private:
    VOerrno processSubscribe(VoXmlReader& reader, int idOffset);
    VOerrno processData(VoXmlReader& reader, DataFactory& dataFactory);
    VOerrno createWrappers();
};

}  // namespace vorn
