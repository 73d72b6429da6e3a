#pragma once
// The emulation's own clock readings.

#include "Tovrash/WinTime.h"

namespace Tovrash {

// GetTickCount at the kernel tick's granularity (a few milliseconds; the
// Windows tick itself is 10 to 16 ms): never ahead of GetTickCount and at most
// one kernel tick behind, for a fraction of its cost. Message time stamps use it.
DWORD GetCoarseTickCount();

}  // namespace Tovrash
