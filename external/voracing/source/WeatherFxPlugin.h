#pragma once
// The weather effects render plugin (rain on the windscreen and surfaces).
// No weather is loaded in this build; its material entry is registered so
// the surfaces can carry wetness settings.

#include <cstdint>

#include "VoMaterialManager.h"
#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class WeatherFxPlugin : public vorn::Render::VoPlugin {
public:
    static constexpr std::uint32_t kMaterialEntrySize = 16;

    WeatherFxPlugin() : VoPlugin("WeatherFxPlugin") {}
    static WeatherFxPlugin& getInstance() { return vorn::VoSingleton<WeatherFxPlugin>::it(); }

    int registerMaterialDataEntries(VoMaterialManager& materials) {
        m_materialHandle = materials.addMaterialDataEntry(kMaterialEntrySize);
        return m_materialHandle;
    }
    int getMaterialHandle() const { return m_materialHandle; }
    // Replays keep their own weather state; set each frame by the game.
    void setInReplay(bool inReplay) { m_inReplay = inReplay; }
    bool isInReplay() const { return m_inReplay; }

private:
    int m_materialHandle = -1;
    bool m_inReplay = false;
};

}  // namespace voRacing
