#pragma once
// Renames the game's achievement names to the service's identifiers, from
// the remap table of the shim's game settings.

#include <string>
#include <unordered_map>

class CFakeAchievements {
public:
    void BuildAchievementMap();
    // The mapped identifier, or the name itself when it is not mapped.
    const char* RemapAchievement(const char* name) const;

private:
    std::unordered_map<std::string, const char*> mMap;
};
