#pragma once
// Questions about the machine, the operating system and the current user,
// and a few system services the porting layer needs. Text queries give fixed
// fallback texts when the system cannot answer: they end up in reports,
// machine checks and user agents.

#include <memory>
#include <vector>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFData.h"

namespace platform::system {
class SystemLibrary;
}
class CImage;

typedef SInt32 OSStatus;

// The first power source, as GetPowerInfo fills it.
struct CSUPowerDesc {
    CString powerSourceState = CString::CreateFromStringLiteral("AC Power");
    bool hasPowerSource = false;
    SInt32 maxCapacity = 0;
    SInt32 currentCapacity = 0;
    SInt32 timeToEmpty = 0;
    SInt32 timeToFullCharge = 0;
    bool isCharging = false;
    bool isFullyCharged = false;
};

// Requested presentation of the menu bar and Dock: 1 to 5, anything else the
// normal presentation.
typedef int SystemUIFlags;

class CSystemUtilities {
public:
    // The configured Mac-shaped version (not Linux's): code branches on it.
    static int GetSystemVersionMajor();
    static int GetSystemVersionMinor();
    static int GetSystemVersionPatch();
    // The Linux kernel release; "???" when unknown.
    static CString GetBuildNumberAsString();

    static CString GetModelName();            // "N/A"
    static CString GetArchitectureString();   // "Unknown"
    static CString GetCPUBrandString();       // "Generic CPU <arch> @ <MHz>"
    static UInt64 GetCPUSpeedMHz();
    static UInt64 GetPhysicalMemory();
    // Processors the machine has (online or not); 1 when Linux cannot tell.
    static SInt32 GetNumCPUs();
    static SInt32 GetNumLogicalCPUs();
    static SInt32 GetNumPhysicalCPUs();
    static SInt64 GetVMSize();                // 0

    // 0 with the first battery or UPS described (defaults when there is
    // none); -36 when the power-source information cannot be had.
    static OSStatus GetPowerInfo(CSUPowerDesc& description);

    static OSStatus SetSystemUIVisible(SystemUIFlags flags);
    // The Carbon presentation mode and options for a flag value.
    static void GetSystemUIModeForFlags(SystemUIFlags flags, UInt32& mode, UInt32& options);
    // The presentation last applied by SetSystemUIVisible.
    static void GetSystemUIMode(UInt32& mode, UInt32& options);

    static CString GetCurrentUserName(bool shortName);
    // The account's picture (not owned by the caller), kept once found; null
    // while there is none.
    static CImage* GetCurrentUserImage();
    static CString GetMachineName();
    static bool IsFnStateOn();

    // A new data object (the caller releases it) with the six bytes of the
    // machine's primary network interface; null when there is none.
    static CFDataRef CreateMACAddressData();

    // Runs arguments[0] with exactly these arguments (no shell: no argument
    // is ever read as shell syntax) and gives what it wrote to standard
    // output as UTF-8 text; empty when it wrote nothing or could not start.
    static CString SystemOutput(const std::vector<CString>& arguments);

    // The allocator every CoreFoundation object of the porting layer is made
    // with: the process allocator (malloc, realloc, free). Made once.
    static CFAllocatorRef GetCFAllocator();

    // Frees with the system library's own free; frees nothing while that
    // cannot be looked up (the next call tries again).
    static void BsdFree(void* block);

    // The system library standing in for a framework folder name
    // ("System.framework"); -4960 when there is none.
    static OSStatus LoadFrameworkBundle(const CString& name,
                                        std::unique_ptr<platform::system::SystemLibrary>& bundle);
    static void* GetFrameworkFunction(const CString& framework, const CString& function);
};
