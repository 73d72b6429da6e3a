#pragma once
#include "application/VoTitleID.h"

namespace game {

// The game's title identity: one static object, which makes itself the
// engine's title identity when it is constructed.
class TitleID : public vorn::VoTitleID {
public:
    static TitleID* getInstance() { return &g_theTitleId; }

    // The application name the motion-seat interface knows this title by.
    const char* getDboxApplicationId() const { return "Strevanta"; }

    static TitleID g_theTitleId;
};

}  // namespace game
