#include "trigger/VoTriggerSubscriptionHelper.h"

#include "trigger/VoTriggerData.h"
#include "trigger/VoTriggerGateway.h"

namespace vorn {

VoTriggerSubscriptionHelper::~VoTriggerSubscriptionHelper() {
    if (!gateway || subscriptionCount == 0) return;
    // Only while the gateway still belongs to a live manager: a dying
    // manager unregisters its gateways and takes every subscription with it.
    const VoTriggerGatewayManager& gateways = VoTriggerGatewayManager::it();
    if (gateway == gateways.getSingleThreaded() || gateway == gateways.getMultiThreaded())
        gateway->unsubscribe(subscriberId);
}

VOerrno VoTriggerSubscriptionHelper::checkInitialised() {
    if (subscriberId < 0) subscriberId = VoTriggerSubscription::createSubscriberId();
    if (gateway) return VO_EOK;
    const VoTriggerGatewayManager& gateways = VoTriggerGatewayManager::it();
    VoTriggerGateway* chosen = nullptr;
    if (gateways.isOwnerThread()) chosen = gateways.getSingleThreaded();
    else chosen = gateways.getMultiThreaded();
    if (!chosen) {
        voErrnoSilent(VO_EDOOFUS);
        return voErrnoSilent(VO_ENOATTR);
    }
    gateway = chosen;
    return VO_EOK;
}

VOerrno VoTriggerSubscriptionHelper::subscribeByDataType(const VoTriggerDelegate& delegate, bool start, bool cont,
                                                         bool end, const char* dataTypeName, void* userData) {
    if (VOerrno result = checkInitialised()) return result;
    VoTriggerSubscription subscription;
    subscription.subscriberId = subscriberId;
    subscription.delegate = delegate;
    std::uint32_t mask = 0;
    if (start) mask |= VoTriggerFire::kStart;
    if (cont) mask |= VoTriggerFire::kContinue;
    if (end) mask |= VoTriggerFire::kEnd;
    subscription.fireMask = mask;
    subscription.kind = VoTriggerSubscription::kByDataType;
    subscription.dataType = VoTriggerData::TypeRegistry::it().get(dataTypeName, true);
    subscription.userData = userData;
    const VOerrno result = gateway->subscribe(subscription);
    ++subscriptionCount;
    return result;
}

void VoTriggerSubscriptionHelper::dispatch() const {
    if (gateway && subscriptionCount != 0) gateway->dispatch(subscriberId);
}

}  // namespace vorn
