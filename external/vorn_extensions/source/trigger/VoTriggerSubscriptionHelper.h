#pragma once
// What ordinary objects embed to receive trigger notifications by data type:
// it picks the buffered gateway for the thread it is first used on and
// delivers the queued notifications when its owner calls dispatch.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "trigger/VoTrigger.h"

namespace vorn {

class VoTriggerGateway;

class VoTriggerSubscriptionHelper {
public:
    VoTriggerSubscriptionHelper() = default;
    // Takes its subscriptions back, so that no delegate outlives its object.
    virtual ~VoTriggerSubscriptionHelper();
    VoTriggerSubscriptionHelper(const VoTriggerSubscriptionHelper&) = delete;
    VoTriggerSubscriptionHelper& operator=(const VoTriggerSubscriptionHelper&) = delete;

    // The single-threaded gateway on the manager's thread, the multi-threaded
    // one elsewhere; VO_ENOATTR while the gateway is not registered.
    VOerrno checkInitialised();
    VOerrno subscribeByDataType(const VoTriggerDelegate& delegate, bool start, bool cont, bool end,
                                const char* dataTypeName, void* userData);
    void dispatch() const;

    VoTriggerGateway* getGateway() const { return gateway; }
    std::int32_t getSubscriberId() const { return subscriberId; }
    std::uint32_t getSubscriptionCount() const { return subscriptionCount; }

private:
    VoTriggerGateway* gateway = nullptr;
    std::int32_t subscriberId = -1;
    std::uint32_t subscriptionCount = 0;
};

}  // namespace vorn
