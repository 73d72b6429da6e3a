#include "Direct3D/D3D11/ZulD3D1x.h"

#include <cstdio>

#include "Core/COskelGPU.h"
#include "Tovrash/WinReg.h"

namespace ZulD3D1x {

namespace {

constexpr char kConfigKey[] = "Software\\Zulcraft\\Direct3D\\Config";

}  // namespace

Tiers TiersOfGLVersion(const char* version) {
    Tiers tiers;
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return tiers;
    const int packed = major * 10 + minor;
    tiers.tier10_0 = packed >= 33;
    tiers.tier10_1 = packed >= 40;
    tiers.tier11 = packed >= 43;
    return tiers;
}

Tiers TiersOfGPU(const COskelGPU* gpu) {
    return TiersOfGLVersion(gpu ? gpu->GetCoreVersionString().GetUTF8() : "4.5");
}

bool IsFeatureLevelSupported(D3D_FEATURE_LEVEL level) {
    const bool allowD3D1x = Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kConfigKey, "AllowD3D1x");
    const bool allowSM5 = Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kConfigKey, "AllowSM5");
    const Tiers tiers = allowD3D1x ? TiersOfGPU(COskelGPU::GetCurrentGPU()) : Tiers{};
    switch (level) {
        case D3D_FEATURE_LEVEL_9_1:
        case D3D_FEATURE_LEVEL_9_2:
        case D3D_FEATURE_LEVEL_9_3: return true;
        case D3D_FEATURE_LEVEL_10_0: return tiers.tier10_0;
        case D3D_FEATURE_LEVEL_10_1: return tiers.tier10_1;
        case D3D_FEATURE_LEVEL_11_0:
        case D3D_FEATURE_LEVEL_11_1: return tiers.tier11 || (allowSM5 && tiers.tier10_1);
        default: return false;
    }
}

bool DetermineFeatureLevel(const D3D_FEATURE_LEVEL* levels, Tovrash::UINT count, D3D_FEATURE_LEVEL* chosen) {
    static constexpr D3D_FEATURE_LEVEL defaultFeatureLevels[] = {
        D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1,
    };
    if (!levels) {
        levels = defaultFeatureLevels;
        count = 6;
    }
    for (Tovrash::UINT i = 0; i < count; ++i) {
        if (IsFeatureLevelSupported(levels[i])) {
            if (chosen) *chosen = levels[i];
            return true;
        }
    }
    if (chosen) *chosen = D3D_FEATURE_LEVEL_9_1;
    return false;
}

}  // namespace ZulD3D1x
