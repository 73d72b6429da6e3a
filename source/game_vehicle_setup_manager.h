#pragma once
// The player's car set-ups, kept in the save as "VehicleSetupSavedData". No
// set-up is stored yet: it saves nothing.

#include "savegame/Component.h"

namespace game {

class VehicleSetupManager : public voRacing::savegame::Component {
public:
    VehicleSetupManager(const char* name, vorn::VoIAllocPool& pool)
        : Component("VehicleSetupSavedData", pool), m_name(name ? name : "") {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    const char* getManagerName() const { return m_name.c_str(); }

private:
    vorn::VoStringStatic<32> m_name;
};

}  // namespace game
