#pragma once
// Applications interface of the online services (operations in use only).

#include "steam/steamtypes.h"

class ISteamApps {
public:
    // The game's language in the service's naming ("english", "german", ...).
    virtual const char* GetCurrentGameLanguage() = 0;

protected:
    ~ISteamApps() = default;
};
