#include <cstring>
#include <string>

#include <sys/stat.h>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CString.h"
#include "Files/CTovrashDrive.h"
#include "System/CSystemUtilities.h"
#include "System/ProcessorInfo.h"
#include "System/VolumeSpace.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"
#include "System/TovrashSystemInfo.h"

namespace Tovrash {

namespace {

constexpr DWORD kErrorBufferOverflow = 111;
constexpr DWORD kErrorNoUserName = 2202;   // NERR_BadUsername
constexpr DWORD kErrorNoComputerName = 67; // ERROR_BAD_NET_NAME

// Low n bits set; every bit when n reaches the width (a plain shift by the
// full width would be undefined).
DWORD LowBits32(int n) {
    if (n <= 0) return 0;
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}
std::uint64_t LowBits64(int n) {
    if (n <= 0) return 0;
    return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1u;
}

int ProcessorCount() { return CSystemUtilities::GetNumCPUs(); }

std::string ToMultiByte(const CString& text) {
    std::string out;
    AppendInEncoding(out, text.GetUTF16(), static_cast<std::size_t>(text.GetUTF16CodeUnitCount()),
                     GetVrashMultiByteEncodingCF());
    return out;
}

}  // namespace

BOOL GetProcessAffinityMask(HANDLE, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
    const DWORD mask = LowBits32(ProcessorCount());
    if (processMask) *processMask = mask;
    if (systemMask) *systemMask = mask;
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info) return;
    const int n = ProcessorCount();
#if defined(__powerpc__) || defined(__powerpc64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_PPC;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
#endif
    info->dwPageSize = static_cast<DWORD>(platform::system::ReadPageSize());
    info->lpMinimumApplicationAddress = nullptr;
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(~std::uintptr_t(0));
    info->dwActiveProcessorMask = static_cast<DWORD_PTR>(LowBits64(n));
    info->dwNumberOfProcessors = static_cast<DWORD>(n);
    info->dwAllocationGranularity = 65536;
}

BOOL IsProcessorFeaturePresent(DWORD feature) {
    platform::system::ProcessorFeature which;
    switch (feature) {
        case PF_XMMI_INSTRUCTIONS_AVAILABLE: which = platform::system::ProcessorFeature::kSSE; break;
        case PF_XMMI64_INSTRUCTIONS_AVAILABLE: which = platform::system::ProcessorFeature::kSSE2; break;
        case PF_SSE3_INSTRUCTIONS_AVAILABLE: which = platform::system::ProcessorFeature::kSSE3; break;
        default: return FALSE;
    }
    bool present = false;
    return platform::system::ReadProcessorFeature(which, present) && present ? TRUE : FALSE;
}

BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, PDWORD length) {
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int logical = CSystemUtilities::GetNumLogicalCPUs();
    int cores = CSystemUtilities::GetNumPhysicalCPUs();
    if (cores <= 0) cores = 1;
    const int perCore = logical / cores;
    platform::system::CacheHierarchy caches;
    platform::system::ReadCacheHierarchy(caches);

    const std::uint64_t records =
        static_cast<std::uint64_t>(cores) + caches.sharing[1] + caches.sharing[2] + caches.sharing[3] + 1;
    const std::uint64_t bytes = records * sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    if (!buffer || *length < bytes) {
        *length = static_cast<DWORD>(bytes);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *length = static_cast<DWORD>(bytes);

    const ULONG_PTR all = static_cast<ULONG_PTR>(LowBits64(logical));
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION* out = buffer;
    for (int i = 0; i < cores; ++i, ++out) {
        std::memset(out, 0, sizeof *out);
        const int shift = i * perCore;
        out->ProcessorMask = shift >= 64 ? 0 : static_cast<ULONG_PTR>(LowBits64(perCore) << shift);
        out->Relationship = RelationProcessorCore;
        out->ProcessorCore.Flags = 1;
    }
    for (int level = 1; level <= 3; ++level) {
        for (std::uint64_t k = 0; k < caches.sharing[level]; ++k, ++out) {
            std::memset(out, 0, sizeof *out);
            out->ProcessorMask = all;
            out->Relationship = RelationCache;
            out->Cache.Level = static_cast<BYTE>(level);
            out->Cache.Size = static_cast<DWORD>(caches.size[level]);
            out->Cache.Type = CacheUnified;
        }
    }
    std::memset(out, 0, sizeof *out);
    out->ProcessorMask = all;
    out->Relationship = RelationProcessorPackage;
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) return FALSE;
    std::memset(info, 0, sizeof *info);
    info->dwOSVersionInfoSize = sizeof *info;
    return TRUE;
}

BOOL VerifyVersionInfoA(LPOSVERSIONINFOEXA, DWORD, DWORDLONG) { return TRUE; }

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD, BYTE) { return conditionMask; }

BOOL GetUserOrComputerName(int which, LPSTR buffer, LPDWORD length) {
    const bool user = which == 1;
    if (!length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CString name = user ? CSystemUtilities::GetCurrentUserName(true) : CSystemUtilities::GetMachineName();
    std::string bytes = name.IsEmpty() ? std::string() : ToMultiByte(name);
    if (bytes.empty()) {
        bytes = ToMultiByte(CString::CreateFromStringLiteral(user ? "OskelUser" : "OskelComputer"));
        if (bytes.empty()) {
            SetLastError(user ? kErrorNoUserName : kErrorNoComputerName);
            return FALSE;
        }
    }
    // A missing buffer holds nothing.
    const DWORD capacity = buffer ? *length : 0;
    if (bytes.size() < capacity) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = '\0';
        *length = static_cast<DWORD>(bytes.size());
        return TRUE;
    }
    *length = static_cast<DWORD>(bytes.size() + 1);
    SetLastError(user ? ERROR_MORE_DATA : kErrorBufferOverflow);
    return FALSE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD length) { return GetUserOrComputerName(1, buffer, length); }

BOOL GetComputerNameExA(int, LPSTR buffer, LPDWORD) {
    if (buffer) buffer[0] = '\0';
    return FALSE;
}

void PowerStatusFromDescription(const CSUPowerDesc& power, SYSTEM_POWER_STATUS& status) {
    status.ACLineStatus = 255;
    status.BatteryFlag = 128;
    status.BatteryLifePercent = 255;
    status.SystemStatusFlag = 0;
    status.BatteryLifeTime = 0xFFFFFFFFu;
    status.BatteryFullLifeTime = 0xFFFFFFFFu;

    if (power.powerSourceState.EqualNoCase(CString::CreateFromStringLiteral("AC Power")))
        status.ACLineStatus = 1;
    else if (power.powerSourceState.EqualNoCase(CString::CreateFromStringLiteral("Battery Power")))
        status.ACLineStatus = 0;

    if (!power.hasPowerSource) return;
    status.BatteryFlag = power.isCharging ? 8 : 0;
    // A source that reports no capacity gives no percentage.
    if (power.maxCapacity <= 0) return;
    const int percent = static_cast<int>(static_cast<double>(power.currentCapacity) / power.maxCapacity * 100.0);
    status.BatteryLifePercent = static_cast<BYTE>(percent);
    if (percent >= 67)
        status.BatteryFlag |= 1;
    else if (percent > 5 && percent < 34)
        status.BatteryFlag |= 2;
    else if (percent <= 5)
        status.BatteryFlag |= 4;
    // The power source counts minutes; the structure holds seconds. Times that
    // do not fit stay unknown rather than wrapping.
    if (power.timeToEmpty > 0) {
        const unsigned long long seconds = static_cast<unsigned long long>(power.timeToEmpty) * 60u;
        if (seconds < 0xFFFFFFFFull) {
            status.BatteryLifeTime = static_cast<DWORD>(seconds);
            const unsigned long long full = percent > 0 ? seconds * 100u / static_cast<unsigned>(percent) : 0xFFFFFFFFull;
            if (full < 0xFFFFFFFFull) status.BatteryFullLifeTime = static_cast<DWORD>(full);
        }
    }
}

BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status) {
    if (!status) return FALSE;
    CSUPowerDesc power;
    if (CSystemUtilities::GetPowerInfo(power) != 0) return FALSE;
    PowerStatusFromDescription(power, *status);
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    std::string where;
    if (path) {
        const NString systemPath = CTovrashDrive::TranslateToFile(CString(path)).GetSystemPath();
        struct stat info {};
        if (!systemPath.IsEmpty() && stat(systemPath.GetUTF8(), &info) == 0) where = systemPath.GetString();
    }
    if (where.empty()) {
        const CFile desktop = CFileUtilities::GetDesktopFolder();
        if (!desktop.IsSpecified()) return FALSE;
        where = platform::system::NearestExistingFolder(desktop.GetPath(kCFURLPOSIXPathStyle).GetString());
    }
    std::uint64_t bytes = 0, available = 0;
    if (!platform::system::ReadVolumeSpace(where, bytes, available)) return FALSE;
    if (total) total->QuadPart = bytes;
    if (totalFree) totalFree->QuadPart = available;
    if (freeToCaller) freeToCaller->QuadPart = available;
    return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
    if (!path) return GetDiskFreeSpaceExW(nullptr, freeToCaller, total, totalFree);
    const CString wide(path, -2, GetVrashMultiByteEncodingCF());
    return GetDiskFreeSpaceExW(wide.GetUTF16(), freeToCaller, total, totalFree);
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE) { return ES_DISPLAY_REQUIRED; }

BOOL SystemParametersInfoA(UINT action, UINT, PVOID value, UINT) {
    auto answer = [value](int v) -> BOOL {
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *static_cast<int*>(value) = v;
        return TRUE;
    };
    switch (action) {
        case SPI_GETKEYBOARDSPEED: return answer(31);
        case SPI_GETSCREENSAVEACTIVE:
        case SPI_GETPOWEROFFACTIVE:
        case SPI_GETMOUSETRAILS:
        case SPI_GETCURSORSHADOW: return answer(0);
        case SPI_SETSCREENSAVEACTIVE:
        case SPI_SETMOUSETRAILS:
        case SPI_SETCURSORSHADOW: return TRUE;
        case SPI_GETKEYBOARDDELAY: return answer(1);
        // The emulation has no desktop window yet: the rectangle stays as given.
        case SPI_GETWORKAREA: return TRUE;
        case SPI_GETFILTERKEYS:
        case SPI_SETFILTERKEYS:
        case SPI_GETTOGGLEKEYS:
        case SPI_SETTOGGLEKEYS:
        case SPI_GETMOUSEKEYS:
        case SPI_SETMOUSEKEYS:
        case SPI_GETSTICKYKEYS:
        case SPI_SETSTICKYKEYS: return TRUE;
        case SPI_GETMOUSESPEED: return answer(10);
        default: return FALSE;
    }
}

}  // namespace Tovrash
