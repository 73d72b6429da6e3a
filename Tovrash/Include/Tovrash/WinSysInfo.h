#pragma once
// Processes and system information of the emulation: the current process is
// the only one, the machine answers with host-derived or fixed values, and
// the operating-system version reads as 0 everywhere.

#include <cstddef>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// ---- Processes ----------------------------------------------------------------

// The pseudo handle -1; no other process handle exists.
HANDLE GetCurrentProcess();
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);  // null
BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask);                    // ignored, TRUE
// Both masks get the low n bits set, n the number of processors.
BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
BOOL IsWow64Process(HANDLE process, PBOOL isWow64);
// Ends the process at once (fast mode: no static destructors run).
[[noreturn]] void ExitProcess(UINT exitCode);
// The current process (-1): as ExitProcess; any other handle: FALSE.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;
inline constexpr DWORD TH32CS_SNAPPROCESS = 0x2;
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);  // null: not supported
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);    // FALSE
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);     // FALSE

void DebugBreak();
using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(void* exceptionPointers);
// Ignored; there never is a previous filter.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// The Windows thread-naming exception and its record (64-bit layout).
inline constexpr DWORD MS_VC_EXCEPTION = 0x406D1388;
struct THREADNAME_INFO {
    DWORD dwType;        // 0x1000
    LPCSTR szName;
    DWORD dwThreadID;    // 0xFFFFFFFF: the calling thread
    DWORD dwFlags;
};
static_assert(offsetof(THREADNAME_INFO, szName) == 8 && offsetof(THREADNAME_INFO, dwThreadID) == 16 &&
                  offsetof(THREADNAME_INFO, dwFlags) == 20,
              "Windows thread-name record layout");
// Only MS_VC_EXCEPTION returns (naming the thread); any other code prints
// "Exiting due to Structured Exception with code %u" and ends the process
// with exit code 1.
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);

// ---- System information ------------------------------------------------------------

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_PPC = 3;

struct SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
static_assert(sizeof(SYSTEM_INFO) == 48, "Win32 SYSTEM_INFO layout");
// Fills architecture, page size, address range, processor mask and count and
// the 65,536-byte allocation granularity; other fields stay as they were.
void GetSystemInfo(LPSYSTEM_INFO info);

inline constexpr DWORD PF_XMMI_INSTRUCTIONS_AVAILABLE = 6;
inline constexpr DWORD PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10;
inline constexpr DWORD PF_SSE3_INSTRUCTIONS_AVAILABLE = 13;
// SSE, SSE2 and SSE3 as the processor has them; FALSE for every other feature.
BOOL IsProcessorFeaturePresent(DWORD feature);

enum LOGICAL_PROCESSOR_RELATIONSHIP : int {
    RelationProcessorCore = 0,
    RelationNumaNode = 1,
    RelationCache = 2,
    RelationProcessorPackage = 3,
};
enum PROCESSOR_CACHE_TYPE : int { CacheUnified = 0, CacheInstruction = 1, CacheData = 2, CacheTrace = 3 };
struct CACHE_DESCRIPTOR {
    BYTE Level;
    BYTE Associativity;
    WORD LineSize;
    DWORD Size;
    PROCESSOR_CACHE_TYPE Type;
};
struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
    ULONG_PTR ProcessorMask;
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
    union {
        struct {
            BYTE Flags;
        } ProcessorCore;
        struct {
            DWORD NodeNumber;
        } NumaNode;
        CACHE_DESCRIPTOR Cache;
        ULONGLONG Reserved[2];
    };
};
using PSYSTEM_LOGICAL_PROCESSOR_INFORMATION = SYSTEM_LOGICAL_PROCESSOR_INFORMATION*;
static_assert(sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION) == 32, "Win32 record layout");
// Core records, then cache records of levels 1 to 3, then one package
// record. A null or short buffer: *length = bytes needed, last error 122, FALSE.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, PDWORD length);

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
static_assert(sizeof(OSVERSIONINFOA) == 148, "Win32 OSVERSIONINFOA layout");
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXA = OSVERSIONINFOEXA*;
// Clears the 148-byte record and sets its size: every version reads 0.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
// Every condition counts as met.
BOOL VerifyVersionInfoA(LPOSVERSIONINFOEXA info, DWORD typeMask, DWORDLONG conditionMask);
// The mask unchanged.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

// The login name in the narrow encoding ("OskelUser" when there is none).
// *length: in, the buffer's bytes; out, the name's bytes without the 0, or
// the bytes needed with the 0 and last error 234 (ERROR_MORE_DATA).
BOOL GetUserNameA(LPSTR buffer, LPDWORD length);
// Writes an empty text when there is a buffer; FALSE.
BOOL GetComputerNameExA(int format, LPSTR buffer, LPDWORD size);
// 1: the user's name, 0: the machine's ("OskelComputer" when there is none;
// last error 111 when the buffer is short).
BOOL GetUserOrComputerName(int which, LPSTR buffer, LPDWORD length);

struct SYSTEM_POWER_STATUS {
    BYTE ACLineStatus;
    BYTE BatteryFlag;
    BYTE BatteryLifePercent;
    BYTE SystemStatusFlag;
    DWORD BatteryLifeTime;      // minutes, as the power source reports them
    DWORD BatteryFullLifeTime;
};
using LPSYSTEM_POWER_STATUS = SYSTEM_POWER_STATUS*;
BOOL GetSystemPowerStatus(LPSYSTEM_POWER_STATUS status);

using EXECUTION_STATE = DWORD;
inline constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x1;
inline constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x2;
inline constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;
// Ignored; answers ES_DISPLAY_REQUIRED as the previous state.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags);

inline constexpr UINT SPI_GETKEYBOARDSPEED = 10;
inline constexpr UINT SPI_GETSCREENSAVEACTIVE = 16;
inline constexpr UINT SPI_SETSCREENSAVEACTIVE = 17;
inline constexpr UINT SPI_GETKEYBOARDDELAY = 22;
inline constexpr UINT SPI_GETWORKAREA = 48;
inline constexpr UINT SPI_GETFILTERKEYS = 50;
inline constexpr UINT SPI_SETFILTERKEYS = 51;
inline constexpr UINT SPI_GETTOGGLEKEYS = 52;
inline constexpr UINT SPI_SETTOGGLEKEYS = 53;
inline constexpr UINT SPI_GETMOUSEKEYS = 54;
inline constexpr UINT SPI_SETMOUSEKEYS = 55;
inline constexpr UINT SPI_GETSTICKYKEYS = 58;
inline constexpr UINT SPI_SETSTICKYKEYS = 59;
inline constexpr UINT SPI_GETPOWEROFFACTIVE = 84;
inline constexpr UINT SPI_SETMOUSETRAILS = 93;
inline constexpr UINT SPI_GETMOUSETRAILS = 94;
inline constexpr UINT SPI_GETMOUSESPEED = 112;
inline constexpr UINT SPI_GETCURSORSHADOW = 4122;
inline constexpr UINT SPI_SETCURSORSHADOW = 4123;
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID value, UINT winIni);

// The volume of the file a Windows path names (through the emulated drives),
// or of the user's desktop folder when the path is null or names nothing
// that exists. Each given figure is written; FALSE when no volume can be read.
BOOL GetDiskFreeSpaceExW(LPCWSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);
// The path in the narrow encoding; as the wide form.
BOOL GetDiskFreeSpaceExA(LPCSTR path, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);

// ---- Languages ----------------------------------------------------------------------

using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x1;
inline constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x7;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
// About the application's language (the user's first preferred language the
// emulation knows); the locale argument is ignored. Counts include the 0.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int length);

// The Windows language identifier of a porting-layer language code; 0 when
// the code has none.
LANGID WinLangIDFromISOLanguageCode(int code);

}  // namespace Tovrash
