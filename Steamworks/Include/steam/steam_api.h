#pragma once
// Accessors of the Steam-shaped interfaces. Each asks the current linkage
// of the online-services shim; without one (or under the none linkage) they
// return null.

#include "steam/isteamapps.h"
#include "steam/isteamutils.h"

ISteamUtils* SteamUtils();
ISteamApps* SteamApps();
