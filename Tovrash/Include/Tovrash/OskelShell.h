#pragma once
// The porting shell's services the game calls once per frame.

namespace Tovrash {

// Waits out an application pause (the shell's
// CProcessUtilities::BlockWhileApplicationPaused); returns at once otherwise.
void VrashBlockWhileApplicationPaused();

}  // namespace Tovrash
