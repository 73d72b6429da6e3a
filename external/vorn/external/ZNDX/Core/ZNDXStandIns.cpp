#include "ZNDX/Core/ZNDXStandIns.h"

namespace ZNDX {
namespace StandIn {

PResult addSkinningModifiers() { return PRESULT_OK; }
PResult addStandardNetworks() { return PRESULT_OK; }
void clearStandardNetworks() {}
void freeDynamicTextureImageBlockTypes() {}
void freeModifierMemory() {}

}  // namespace StandIn
}  // namespace ZNDX
