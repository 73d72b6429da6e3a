#pragma once
// Utilities interface of the online services: only the operations callers
// in this system use are declared; the rest arrive with the shim's adapters.

#include "steam/steamtypes.h"

class ISteamUtils {
public:
    // The player's two-letter country code as seen from the service (may be null).
    virtual const char* GetIPCountry() = 0;
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};
