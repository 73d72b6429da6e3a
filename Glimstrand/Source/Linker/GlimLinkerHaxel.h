#pragma once
// Linkage 2: the local Steam-shaped service. Until that service exists the
// linker answers as the none linker does.

#include "Linker/GlimLinker.h"

class GlimLinkerHaxel : public GlimLinkerStubs {
public:
    GlimLinkage_t GetLinkageType() override { return 2; }
};
