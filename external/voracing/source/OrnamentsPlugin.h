#pragma once
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class OrnamentSystem;

// The render plugin of track ornaments; no ornament system exists yet.
class OrnamentsPlugin : public vorn::Render::VoPlugin {
public:
    OrnamentsPlugin() : VoPlugin("OrnamentsPlugin") {}
    static OrnamentsPlugin& getInstance() { return vorn::VoSingleton<OrnamentsPlugin>::it(); }

    OrnamentSystem* getOrnamentSystem() const { return nullptr; }
};

}  // namespace voRacing
