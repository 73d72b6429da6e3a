#pragma once
// The render plugin that owns the world's wind; no wind is loaded yet.

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace vorn {
class VoWindSystem;
}

namespace voRacing {

class WindPlugin : public vorn::Render::VoPlugin {
public:
    WindPlugin() : VoPlugin("WindPlugin") {}
    static WindPlugin& getInstance() { return vorn::VoSingleton<WindPlugin>::it(); }

    vorn::VoWindSystem* getWindInterface() const { return nullptr; }
};

}  // namespace voRacing
