#pragma once
// Start-up and shut-down steps whose subjects (skinning modifiers, modifier
// networks, layers, texture image block types) are not built yet. Each does
// nothing and answers 0; ZNDXInit and ZNDXExit already call them in their
// places.

#include "ZNDX/Core/PResult.h"

namespace ZNDX {
namespace StandIn {

PResult addSkinningModifiers();
PResult addStandardNetworks();
void clearStandardNetworks();
void freeDynamicTextureImageBlockTypes();
void freeModifierMemory();

}  // namespace StandIn
}  // namespace ZNDX
