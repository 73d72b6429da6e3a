#include "application/VoTitleID.h"

#include <atomic>

namespace vorn {

namespace {
std::atomic<VoTitleID*> s_instance{nullptr};
}

VoTitleID::VoTitleID() { s_instance.store(this, std::memory_order_release); }

VoTitleID::~VoTitleID() {
    // An identity that ends is no longer handed out.
    VoTitleID* self = this;
    s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

VoTitleID* VoTitleID::getInstance() { return s_instance.load(std::memory_order_acquire); }

}  // namespace vorn
