#pragma once
// The player's saved livery slots, kept with the vehicle settings. No
// livery is saved in this build: every slot is empty.

namespace game {

class VehicleSettingsManager;

class LiverySaveSlotManager {
public:
    explicit LiverySaveSlotManager(VehicleSettingsManager& settings) : m_settings(settings) {}
    LiverySaveSlotManager(const LiverySaveSlotManager&) = delete;
    LiverySaveSlotManager& operator=(const LiverySaveSlotManager&) = delete;

    int getUsedSlotCount() const { return 0; }
    VehicleSettingsManager& getVehicleSettingsManager() const { return m_settings; }

private:
    VehicleSettingsManager& m_settings;
};

}  // namespace game
