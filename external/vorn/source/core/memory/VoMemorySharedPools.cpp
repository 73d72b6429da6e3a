// The thread-safe forms of the block, bit-slot and allocate-only pools that
// memory maps build for shared pools.

#include "core/memory/VoMemoryShared.h"

#include "core/memory/VoMemoryAllocOnly.h"
#include "core/memory/VoMemoryBlock.h"
#include "core/memory/VoMemorySlotUsingBits.h"

namespace vorn {

template class VoMemoryShared<VoMemoryPhysicalBlock>;
template class VoMemoryShared<VoMemoryVramBlock>;
template class VoMemoryShared<VoMemorySlotUsingBits>;
template class VoMemoryShared<VoMemoryAllocOnly>;

}  // namespace vorn
