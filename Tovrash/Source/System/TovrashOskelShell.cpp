#include "Tovrash/OskelShell.h"

#include "Threads/CProcessUtilities.h"

namespace Tovrash {

void VrashBlockWhileApplicationPaused() { CProcessUtilities::BlockWhileApplicationPaused(); }

}  // namespace Tovrash
