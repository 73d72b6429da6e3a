#pragma once
// Follows the race's progress for the roadside people (organisms). No race
// reaches it yet: its update has nothing to follow.

#include "update/VoUpdateable.h"

namespace voRacing {
class RaceManagerProgressGlue;
}

namespace game {

class OrganismRaceProgressMonitor : public vorn::VoUpdateable {
public:
    explicit OrganismRaceProgressMonitor(voRacing::RaceManagerProgressGlue& glue) : m_glue(glue) {}
    OrganismRaceProgressMonitor(const OrganismRaceProgressMonitor&) = delete;
    OrganismRaceProgressMonitor& operator=(const OrganismRaceProgressMonitor&) = delete;

    void update(const double&) override {}
    voRacing::RaceManagerProgressGlue& getGlue() const { return m_glue; }

private:
    voRacing::RaceManagerProgressGlue& m_glue;
};

}  // namespace game
