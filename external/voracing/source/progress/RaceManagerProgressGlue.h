#pragma once
// Glue between the race manager and the progress model, stepped by the
// physics update manager. No vehicle registers in this build: its update
// has nothing to move.

#include "RaceManager.h"
#include "core/kernel/VoString.h"
#include "progress/ProgressManager.h"
#include "update/VoUpdateable.h"

namespace voRacing {

class VehicleRaceProgressData;

class RaceManagerProgressGlue : public vorn::VoUpdateable {
public:
    RaceManagerProgressGlue(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& trackPool,
                            const vorn::VoStringBase& broadcasterName, const progress::Manager::Settings& settings)
        : m_progressManager(pool, trackPool, settings), m_raceManager(pool, broadcasterName) {}
    RaceManagerProgressGlue(const RaceManagerProgressGlue&) = delete;
    RaceManagerProgressGlue& operator=(const RaceManagerProgressGlue&) = delete;

    void update(const double&) override {}

    progress::Manager& getProgressManager() { return m_progressManager; }
    RaceManager& getRaceManager() { return m_raceManager; }
    void setVehicleRaceProgressData(VehicleRaceProgressData* data) { m_raceProgressData = data; }
    VehicleRaceProgressData* getVehicleRaceProgressData() const { return m_raceProgressData; }
    int getVehicleCount() const { return m_progressManager.getVehicleCount(); }
    void unregisterAllVehicles() {}

private:
    progress::Manager m_progressManager;
    RaceManager m_raceManager;
    VehicleRaceProgressData* m_raceProgressData = nullptr;
};

}  // namespace voRacing
