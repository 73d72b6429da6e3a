#include "Fake/Common/CFakeAchievements.h"

#include "API/GlimAPI.h"

void CFakeAchievements::BuildAchievementMap() {
    const GlimGameSettings* settings = glim_get_gamesettings();
    if (!settings || !settings->achievementRemap) return;
    for (const char* const* pair = settings->achievementRemap; pair[0] && pair[1]; pair += 2)
        mMap[pair[0]] = pair[1];  // a repeated name takes the later identifier
}

const char* CFakeAchievements::RemapAchievement(const char* name) const {
    if (!name) return name;
    auto it = mMap.find(name);
    return it == mMap.end() ? name : it->second;
}
