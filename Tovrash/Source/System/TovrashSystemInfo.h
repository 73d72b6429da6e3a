#pragma once
// Pieces of the system-information functions that stand on their own.

#include "System/CSystemUtilities.h"
#include "Tovrash/WinSysInfo.h"

namespace Tovrash {

// The Windows power record for a power-source description.
void PowerStatusFromDescription(const CSUPowerDesc& power, SYSTEM_POWER_STATUS& status);

}  // namespace Tovrash
