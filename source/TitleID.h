#pragma once

namespace game {

// The game's title identity.
class TitleID {
public:
    static TitleID* getInstance() { return &g_theTitleId; }

    // The application name the motion-seat interface knows this title by.
    const char* getDboxApplicationId() const { return "Strevanta"; }

    static TitleID g_theTitleId;
};

}  // namespace game
