#include "core/kernel/VoProfile.h"

#include "TovrashWindows.h"

namespace vorn {

CHStaticVariable<VoProfile> g_profile;

VoProfile::ThreadSlot::ThreadSlot() : index(Tovrash::TlsAlloc()) {}

VoProfile::ThreadSlot::~ThreadSlot() {
    if (index != kInvalidSlot) Tovrash::TlsFree(index);
}

// Members are built in declaration order and, should one throw, the ones
// already built are destroyed in reverse order by the language itself.
VoProfile::VoProfile() : m_pool(VoMemoryHeap::VoHeapInitialiser("unknown", 0)) {}

VoProfile::~VoProfile() = default;

VoProfile* VoProfile::getSingleton() { return g_profile.Get(); }

}  // namespace vorn
