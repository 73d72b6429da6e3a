#pragma once
// Process-wide rules of the Direct3D 10/11 emulation: which feature levels
// the machine supports and the choice of one from a list.

#include "Zulcraft/D3D11.h"

class COskelGPU;

namespace ZulD3D1x {

// The Direct3D tiers an OpenGL core version offers: 10_0 needs 3.3, 10_1
// 4.0 and 11 4.3, the versions that made the tiers' extensions core.
struct Tiers {
    bool tier10_0 = false;
    bool tier10_1 = false;
    bool tier11 = false;
};
// From a GL version string ("4.5 (Core Profile) Mesa ..."); none for text
// that does not start with a version.
Tiers TiersOfGLVersion(const char* version);
// The current GPU's tiers; without a listed GPU, those of Mesa's software
// renderer (GL 4.5).
Tiers TiersOfGPU(const COskelGPU* gpu);

bool IsFeatureLevelSupported(D3D_FEATURE_LEVEL level);
// The first supported level of the list (of the default list 11_0, 10_1,
// 10_0, 9_3, 9_2, 9_1 when `levels` is null); 9_1 and false when none is.
bool DetermineFeatureLevel(const D3D_FEATURE_LEVEL* levels, Tovrash::UINT count, D3D_FEATURE_LEVEL* chosen);

}  // namespace ZulD3D1x
