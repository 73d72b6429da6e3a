#pragma once
// The porting shell's services the game calls: the pause wait once per frame,
// the shell's game object (CMacGame::GetMacGame()) and its shader-warmer
// switch, and the shell's registry copy of the graphics quality settings.

namespace Tovrash {

// Waits out an application pause (the shell's
// CProcessUtilities::BlockWhileApplicationPaused); returns at once otherwise.
void VrashBlockWhileApplicationPaused();

// What the shell offers while it runs the game; any entry may be null.
struct VrashShellServices {
    // Whether the shell has its game object now.
    bool (*hasMacGame)();
    void (*suspendShaderWarmerJobs)();
    void (*resumeShaderWarmerJobs)();
    // The "gfxconfig_" registry values into the hardware settings, and back.
    void (*setQualityFromRegistry)();
    void (*saveQualityToRegistry)();
};
// Installed by the shell before it hands over to the game; null removes them.
// The structure must outlive its installation.
void VrashSetShellServices(const VrashShellServices* services);

// False without the shell or its game object.
bool VrashHasMacGame();
// Both do nothing without the shell's game object.
void VrashSuspendShaderWarmerJobs();
void VrashResumeShaderWarmerJobs();

}  // namespace Tovrash

// The shell's graphics quality settings kept in the registry: applied to the
// hardware-settings configuration, and stored back from it after a save.
// Without the shell both do nothing.
void Set_quality_FromRegistry();
void Save_quality_ToRegistry();
