#include "ZNDX/Core/ZNDXStandIns.h"

namespace ZNDX {
namespace StandIn {

PResult addSkinningModifiers() { return PRESULT_OK; }
PResult initializeLinkRequests() { return PRESULT_OK; }
void terminateLinkRequests() {}
PResult addStandardNetworks() { return PRESULT_OK; }
void clearStandardNetworks() {}
void deleteAllocatedLayers() {}
void freeDynamicTextureImageBlockTypes() {}
void freeModifierMemory() {}
void orderResourceTypes() {}
PResult startThreadPool() { return PRESULT_OK; }
void stopThreadPool() {}

}  // namespace StandIn
}  // namespace ZNDX
