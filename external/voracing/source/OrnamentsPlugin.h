#pragma once
#include "core/kernel/VoSingleton.h"

namespace voRacing {

class OrnamentSystem;

// The render plugin of track ornaments; no ornament system exists yet.
class OrnamentsPlugin {
public:
    static OrnamentsPlugin& getInstance() { return vorn::VoSingleton<OrnamentsPlugin>::it(); }

    OrnamentSystem* getOrnamentSystem() const { return nullptr; }
};

}  // namespace voRacing
