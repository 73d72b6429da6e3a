#pragma once
// The process-wide current linker answers every Steam-shaped accessor. Until
// a linkage is chosen the none linker (GlimLinkerStubs) answers: accessors
// return null.

#include <cstdint>

#include "steam/steam_api.h"

using GlimLinkage_t = std::int32_t;

class GlimLinker {
public:
    virtual ~GlimLinker() = default;
    virtual GlimLinkage_t GetLinkageType() = 0;
    virtual ISteamUtils* SteamUtils() = 0;
    virtual ISteamApps* SteamApps() = 0;

    // The current linker, not owned; null until a linkage is chosen.
    static GlimLinker* sCurrent;
    // The current linker, or the none linker while there is none.
    static GlimLinker& Current();
};

class GlimLinkerStubs : public GlimLinker {
public:
    GlimLinkage_t GetLinkageType() override { return 0; }
    ISteamUtils* SteamUtils() override { return nullptr; }
    ISteamApps* SteamApps() override { return nullptr; }
};
