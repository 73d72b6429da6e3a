#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "System/CSystemUtilities.h"
#include "Text/COskelStrings.h"
#include "System/ProcessorInfo.h"
#include "System/TovrashLanguages.h"
#include "System/TovrashSystemInfo.h"
#include "Threads/CHThread.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"

using namespace Tovrash;

namespace {

// The "flags" words of the first processor in /proc/cpuinfo.
std::vector<std::string> CpuInfoFlags() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    std::vector<std::string> flags;
    while (std::getline(in, line)) {
        if (line.rfind("flags", 0) != 0) continue;
        const auto colon = line.find(':');
        std::string word;
        for (char c : line.substr(colon + 1)) {
            if (c == ' ') {
                if (!word.empty()) flags.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) flags.push_back(word);
        break;
    }
    return flags;
}

bool HasFlag(const std::vector<std::string>& flags, const char* flag) {
    for (const auto& f : flags)
        if (f == flag) return true;
    return false;
}

// Sets LANGUAGE for the test's duration (the user's preferred languages).
class ScopedLanguages {
public:
    explicit ScopedLanguages(const char* languages) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* old = std::getenv(name);
            mSaved.push_back({name, old ? old : "", old != nullptr});
        }
        setenv("LANGUAGE", languages, 1);
        setenv("LANG", "en_US.UTF-8", 1);  // gettext ignores LANGUAGE under C
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    ~ScopedLanguages() {
        for (const auto& s : mSaved) {
            if (s.had)
                setenv(s.name, s.value.c_str(), 1);
            else
                unsetenv(s.name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    };
    std::vector<Saved> mSaved;
};

}  // namespace

TEST(TovrashProcessTest, OnlyTheCurrentProcessExists) {
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(-1));
    EXPECT_EQ(OpenProcess(0x1F0FFF, FALSE, static_cast<DWORD>(getpid())), nullptr);
    EXPECT_EQ(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0), nullptr);
    PROCESSENTRY32 entry{};
    EXPECT_EQ(Process32First(nullptr, &entry), FALSE);
    EXPECT_EQ(Process32Next(nullptr, &entry), FALSE);
    BOOL wow = TRUE;
    EXPECT_EQ(IsWow64Process(GetCurrentProcess(), &wow), TRUE);
    EXPECT_EQ(wow, FALSE);
    EXPECT_EQ(SetProcessAffinityMask(GetCurrentProcess(), 1), TRUE);
    EXPECT_EQ(SetUnhandledExceptionFilter([](void*) -> LONG { return 0; }), nullptr);
    DebugBreak();
    // Any handle but -1 is refused and the process goes on.
    EXPECT_EQ(TerminateProcess(reinterpret_cast<HANDLE>(1234), 3), FALSE);
    EXPECT_EQ(TerminateProcess(nullptr, 3), FALSE);
}

TEST(TovrashProcessDeathTest, ExitingEndsWithTheCodeAtOnce) {
    // Other threads may be alive in this process: re-run the test for each death.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitProcess(7), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(TerminateProcess(GetCurrentProcess(), 9), testing::ExitedWithCode(9), "");
    // Static destructors do not run on the fast path.
    EXPECT_EXIT(
        {
            static struct Loud {
                ~Loud() { std::fprintf(stderr, "destructor ran\n"); }
            } loud;
            (void)loud;
            ExitProcess(0);
        },
        testing::ExitedWithCode(0), "^$");
    // The message goes to standard output; send it where the check can see it.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            RaiseException(0xC0000005u, 0, 0, nullptr);
        },
        testing::ExitedWithCode(1), "Exiting due to Structured Exception with code 3221225477");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(TovrashProcessTest, ThreadNamingExceptionNamesTheCallingThread) {
    static char seen[32];
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            THREADNAME_INFO info{0x1000, "render worker", 0xFFFFFFFFu, 0};
            RaiseException(MS_VC_EXCEPTION, 0, sizeof info / sizeof(ULONG_PTR),
                           reinterpret_cast<const ULONG_PTR*>(&info));
            pthread_getname_np(pthread_self(), seen, sizeof seen);
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // Linux keeps 15 bytes of a thread name.
    EXPECT_STREQ(seen, std::string("render worker").substr(0, 15).c_str());

    // The main thread object keeps its name.
    if (CHThread::IsMainThread(CHThread::CurrentCHThread())) {
        char before[32] = {}, after[32] = {};
        pthread_getname_np(pthread_self(), before, sizeof before);
        THREADNAME_INFO main{0x1000, "renamed", 0xFFFFFFFFu, 0};
        RaiseException(MS_VC_EXCEPTION, 0, 4, reinterpret_cast<const ULONG_PTR*>(&main));
        pthread_getname_np(pthread_self(), after, sizeof after);
        EXPECT_STREQ(after, before);
    }
    RaiseException(MS_VC_EXCEPTION, 0, 4, nullptr);  // no record: nothing happens
    THREADNAME_INFO unknown{0x1000, "nobody", 0x7FFFFFF0u, 0};
    RaiseException(MS_VC_EXCEPTION, 0, 4, reinterpret_cast<const ULONG_PTR*>(&unknown));
}

TEST(TovrashSystemInfoTest, SystemInfoMatchesTheMachine) {
    SYSTEM_INFO info;
    std::memset(&info, 0xCD, sizeof info);
    GetSystemInfo(&info);
    const long processors = sysconf(_SC_NPROCESSORS_CONF);
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.lpMinimumApplicationAddress, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress), ~std::uintptr_t(0));
    EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(processors));
    EXPECT_EQ(std::popcount(static_cast<std::uint64_t>(info.dwActiveProcessorMask)),
              std::min<long>(processors, 64));
    EXPECT_EQ(info.dwActiveProcessorMask & 1, 1u);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    // Fields the emulation does not set stay as the caller left them.
    EXPECT_EQ(info.dwProcessorType, 0xCDCDCDCDu);
    EXPECT_EQ(info.wProcessorLevel, 0xCDCDu);

    // Every processor listed in /proc/cpuinfo is counted.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    long listed = 0;
    while (std::getline(cpuinfo, line))
        if (line.rfind("processor", 0) == 0) ++listed;
    EXPECT_LE(listed, static_cast<long>(info.dwNumberOfProcessors));

    DWORD_PTR process = 0, system = 0;
    EXPECT_EQ(GetProcessAffinityMask(GetCurrentProcess(), &process, &system), TRUE);
    EXPECT_EQ(process, system);
    EXPECT_EQ(std::popcount(static_cast<std::uint64_t>(process)), std::min<long>(processors, 32));
    EXPECT_EQ(GetProcessAffinityMask(GetCurrentProcess(), nullptr, nullptr), TRUE);
}

TEST(TovrashSystemInfoTest, MemoryStatusMatchesProcMemInfo) {
    // The kernel's own figures, in kB.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long value = 0, memTotal = 0, swapTotal = 0;
    std::string unit;
    while (meminfo >> key >> value) {
        std::getline(meminfo, unit);
        if (key == "MemTotal:") memTotal = value;
        if (key == "SwapTotal:") swapTotal = value;
    }
    ASSERT_GT(memTotal, 0u);
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    ASSERT_EQ(GlobalMemoryStatusEx(&status), TRUE);
    EXPECT_EQ(status.ullTotalPhys, memTotal * 1024);
    EXPECT_EQ(status.ullTotalPageFile, swapTotal * 1024);
    EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(TovrashSystemInfoTest, ProcessorFeaturesAgreeWithCpuInfo) {
    const auto flags = CpuInfoFlags();
    if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
    EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != FALSE, HasFlag(flags, "sse"));
    EXPECT_EQ(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != FALSE, HasFlag(flags, "sse2"));
    // Linux calls SSE3 "pni" (Prescott New Instructions).
    EXPECT_EQ(IsProcessorFeaturePresent(PF_SSE3_INSTRUCTIONS_AVAILABLE) != FALSE, HasFlag(flags, "pni"));
    EXPECT_EQ(IsProcessorFeaturePresent(17), FALSE);
    EXPECT_EQ(IsProcessorFeaturePresent(0), FALSE);
}

TEST(TovrashSystemInfoTest, LogicalProcessorRecords) {
    DWORD length = 0;
    SetLastError(0);
    EXPECT_EQ(GetLogicalProcessorInformation(nullptr, &length), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(length, 0u);
    ASSERT_EQ(length % 32, 0u);

    DWORD shortLength = length - 32;
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records(length / 32);
    EXPECT_EQ(GetLogicalProcessorInformation(records.data(), &shortLength), FALSE);
    EXPECT_EQ(shortLength, length);

    ASSERT_EQ(GetLogicalProcessorInformation(records.data(), &length), TRUE);
    const int cores = CSystemUtilities::GetNumPhysicalCPUs();
    const int logical = CSystemUtilities::GetNumLogicalCPUs();
    platform::system::CacheHierarchy caches;
    platform::system::ReadCacheHierarchy(caches);
    ASSERT_EQ(records.size(), cores + caches.sharing[1] + caches.sharing[2] + caches.sharing[3] + 1);

    std::uint64_t coreMasks = 0;
    std::size_t i = 0;
    for (; i < static_cast<std::size_t>(cores); ++i) {
        EXPECT_EQ(records[i].Relationship, RelationProcessorCore);
        EXPECT_EQ(records[i].ProcessorCore.Flags, 1);
        EXPECT_EQ(coreMasks & records[i].ProcessorMask, 0u) << "cores overlap";
        coreMasks |= records[i].ProcessorMask;
    }
    const int perCore = logical / cores;
    EXPECT_EQ(std::popcount(coreMasks), std::min(perCore * cores, 64));
    for (int level = 1; level <= 3; ++level)
        for (std::uint64_t k = 0; k < caches.sharing[level]; ++k, ++i) {
            EXPECT_EQ(records[i].Relationship, RelationCache);
            EXPECT_EQ(records[i].Cache.Level, level);
            EXPECT_EQ(records[i].Cache.Size, caches.size[level]);
            EXPECT_EQ(records[i].Cache.LineSize, 0);
        }
    EXPECT_EQ(records[i].Relationship, RelationProcessorPackage);
    EXPECT_EQ(std::popcount(static_cast<std::uint64_t>(records[i].ProcessorMask)), std::min(logical, 64));
}

TEST(TovrashSystemInfoTest, VersionIsZeroAndEveryConditionHolds) {
    OSVERSIONINFOA info;
    std::memset(&info, 0x55, sizeof info);
    info.dwOSVersionInfoSize = 12;
    EXPECT_EQ(GetVersionExA(&info), TRUE);
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwMajorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 0u);
    EXPECT_EQ(info.szCSDVersion[127], 0);
    OSVERSIONINFOEXA wanted{};
    wanted.dwMajorVersion = 10;
    EXPECT_EQ(VerifyVersionInfoA(&wanted, 2, VerSetConditionMask(0, 2, 3)), TRUE);
    EXPECT_EQ(VerSetConditionMask(0x1234, 2, 3), 0x1234u);
    EXPECT_EQ(SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_DISPLAY_REQUIRED);
}

TEST(TovrashSystemInfoTest, UserNameBufferRules) {
    const std::string expected = [] {
        CString name = CSystemUtilities::GetCurrentUserName(true);
        return name.IsEmpty() ? std::string("OskelUser") : std::string(name.GetUTF8());
    }();
    std::vector<char> buffer(expected.size() + 1, 'x');
    DWORD length = static_cast<DWORD>(expected.size() + 1);
    ASSERT_EQ(GetUserNameA(buffer.data(), &length), TRUE);
    EXPECT_EQ(std::string(buffer.data()), expected);
    EXPECT_EQ(length, expected.size());

    length = static_cast<DWORD>(expected.size());
    SetLastError(0);
    EXPECT_EQ(GetUserNameA(buffer.data(), &length), FALSE);
    EXPECT_EQ(length, expected.size() + 1);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);

    length = 0;
    EXPECT_EQ(GetUserOrComputerName(0, nullptr, &length), FALSE);
    EXPECT_EQ(GetLastError(), 111u);  // ERROR_BUFFER_OVERFLOW for the computer's name
    EXPECT_GT(length, 1u);
    EXPECT_EQ(GetUserNameA(buffer.data(), nullptr), FALSE);

    char computer[8] = "abc";
    DWORD size = sizeof computer;
    EXPECT_EQ(GetComputerNameExA(0, computer, &size), FALSE);
    EXPECT_STREQ(computer, "");
}

TEST(TovrashSystemInfoTest, PowerStatusFollowsThePowerSource) {
    SYSTEM_POWER_STATUS status;
    std::memset(&status, 0, sizeof status);
    EXPECT_EQ(GetSystemPowerStatus(nullptr), FALSE);
    CSUPowerDesc power;
    if (CSystemUtilities::GetPowerInfo(power) != 0) {
        EXPECT_EQ(GetSystemPowerStatus(&status), FALSE);
        return;
    }
    ASSERT_EQ(GetSystemPowerStatus(&status), TRUE);
    EXPECT_EQ(status.SystemStatusFlag, 0);
    if (!power.hasPowerSource) {
        // A machine on mains only.
        EXPECT_EQ(status.ACLineStatus, 1);
        EXPECT_EQ(status.BatteryFlag, 128);
        EXPECT_EQ(status.BatteryLifePercent, 255);
        EXPECT_EQ(status.BatteryLifeTime, 0xFFFFFFFFu);
        EXPECT_EQ(status.BatteryFullLifeTime, 0xFFFFFFFFu);
    } else {
        EXPECT_NE(status.BatteryFlag & 128, 128);
    }
}

TEST(TovrashSystemInfoTest, PowerRecordFromTheSourceDescription) {
    struct {
        const char* state;
        bool source, charging;
        int maximum, current, toEmpty;
        BYTE line, flag, percent;
        DWORD life, fullLife;
    } cases[] = {
        // No battery: mains, "no battery", no figures.
        {"AC Power", false, false, 0, 0, 0, 1, 128, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"ac power", false, false, 0, 0, 0, 1, 128, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"UPS Power", false, false, 0, 0, 0, 255, 128, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
        // Thresholds: high from 67 %, low above 5 % and below 34 %, critical at 5 % or less.
        {"Battery Power", true, false, 100, 67, 120, 0, 1, 67, 7200, 10746},  // minutes become seconds
        {"Battery Power", true, false, 100, 66, 0, 0, 0, 66, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"Battery Power", true, false, 100, 34, 30, 0, 0, 34, 1800, 5294},
        {"Battery Power", true, false, 100, 33, 30, 0, 2, 33, 1800, 5454},
        {"Battery Power", true, false, 100, 6, 5, 0, 2, 6, 300, 5000},
        {"Battery Power", true, false, 100, 5, 5, 0, 4, 5, 300, 6000},
        {"Battery Power", true, false, 3000, 2999, 200, 0, 1, 99, 12000, 12121},  // truncated percent
        {"AC Power", true, true, 100, 50, -1, 1, 8, 50, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"AC Power", true, true, 100, 80, 0, 1, 9, 80, 0xFFFFFFFFu, 0xFFFFFFFFu},
        // An empty battery with time left: no full-life estimate from 0 %.
        {"Battery Power", true, false, 100, 0, 3, 0, 4, 0, 180, 0xFFFFFFFFu},
        // A time beyond the field stays unknown instead of wrapping.
        {"Battery Power", true, false, 100, 1, 0x7FFFFFFF, 0, 4, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"Battery Power", true, false, 100, 1, 1000000, 0, 4, 1, 60000000, 0xFFFFFFFFu},
        // A source without a capacity: no percentage at all.
        {"Battery Power", true, false, 0, 0, 10, 0, 0, 255, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        CSUPowerDesc power;
        power.powerSourceState = CString::CreateFromStringLiteral(c.state);
        power.hasPowerSource = c.source;
        power.isCharging = c.charging;
        power.maxCapacity = c.maximum;
        power.currentCapacity = c.current;
        power.timeToEmpty = c.toEmpty;
        SYSTEM_POWER_STATUS status;
        std::memset(&status, 0x77, sizeof status);
        PowerStatusFromDescription(power, status);
        const std::string what = std::string(c.state) + " " + std::to_string(c.current) + "/" + std::to_string(c.maximum);
        EXPECT_EQ(status.ACLineStatus, c.line) << what;
        EXPECT_EQ(status.BatteryFlag, c.flag) << what;
        EXPECT_EQ(status.BatteryLifePercent, c.percent) << what;
        EXPECT_EQ(status.SystemStatusFlag, 0) << what;
        EXPECT_EQ(status.BatteryLifeTime, c.life) << what;
        EXPECT_EQ(status.BatteryFullLifeTime, c.fullLife) << what;
    }
}

TEST(TovrashSystemInfoTest, SystemParameters) {
    struct {
        UINT action;
        int value;
    } answers[] = {{SPI_GETKEYBOARDSPEED, 31}, {SPI_GETSCREENSAVEACTIVE, 0}, {SPI_GETPOWEROFFACTIVE, 0},
                   {SPI_GETMOUSETRAILS, 0},    {SPI_GETCURSORSHADOW, 0},     {SPI_GETKEYBOARDDELAY, 1},
                   {SPI_GETMOUSESPEED, 10}};
    for (const auto& a : answers) {
        int value = -7;
        EXPECT_EQ(SystemParametersInfoA(a.action, 0, &value, 0), TRUE) << a.action;
        EXPECT_EQ(value, a.value) << a.action;
        EXPECT_EQ(SystemParametersInfoA(a.action, 0, nullptr, 0), FALSE) << a.action;
    }
    for (UINT action : {SPI_SETSCREENSAVEACTIVE, SPI_SETMOUSETRAILS, SPI_SETCURSORSHADOW, SPI_GETWORKAREA,
                        SPI_GETFILTERKEYS, SPI_SETFILTERKEYS, SPI_GETTOGGLEKEYS, SPI_SETTOGGLEKEYS,
                        SPI_GETMOUSEKEYS, SPI_SETMOUSEKEYS, SPI_GETSTICKYKEYS, SPI_SETSTICKYKEYS}) {
        int record[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_EQ(SystemParametersInfoA(action, 0, record, 0), TRUE) << action;
        EXPECT_EQ(record[0], 1) << action;  // left unchanged
        EXPECT_EQ(record[5], 6) << action;
    }
    int value = 0;
    EXPECT_EQ(SystemParametersInfoA(0x1234, 0, &value, 0), FALSE);
}

TEST(TovrashLanguageTest, TableAndIdentifiers) {
    struct {
        int code;
        LANGID id;
    } table[] = {{1, 0x0409},  {2, 0x0809},  {37, 0x000C}, {30, 0x000A}, {26, 0x0007},
                 {55, 0x0010}, {85, 0x0013}, {93, 0x0016}, {91, 0x0015}, {98, 0x0019},
                 {23, 0x0005}, {25, 0x0006}, {57, 0x0011}, {0, 0},       {3, 0},       {-5, 0}};
    for (const auto& row : table) EXPECT_EQ(WinLangIDFromISOLanguageCode(row.code), row.id) << row.code;
    EXPECT_STREQ(gWinCountry3CCs[57], "JPN");
    EXPECT_STREQ(gWinCountry3CCs[0], "");
    EXPECT_STREQ(gWinCountry3CCs[4], "");
}

TEST(TovrashLanguageTest, LocaleInfoOfThePreferredLanguage) {
    ScopedLanguages languages("xx:en_GB:fr");  // an unknown language is skipped
    char buffer[16];
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE, buffer, 0), 5);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE, buffer, 5), 5);
    EXPECT_STREQ(buffer, "0809");
    // Room for the digits but not the terminating zero: refused, untouched.
    std::memset(buffer, 'x', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE, buffer, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], 'x');

    DWORD number = 0;
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, nullptr, 0), 4);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number), 4), 4);
    EXPECT_EQ(number, 0x0809u);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, buffer, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SABBREVCTRYNAME | LOCALE_NOUSEROVERRIDE, nullptr, 0), 4);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SABBREVCTRYNAME, buffer, 4), 4);
    EXPECT_STREQ(buffer, "GBR");
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SABBREVCTRYNAME, buffer, 3), 0);

    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0, 0x5A, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE, nullptr, 5), 0);
}

TEST(TovrashLanguageTest, WithoutAKnownLanguageTheFallBackAnswers) {
    ScopedLanguages languages("xx");
    char buffer[8];
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_ILANGUAGE, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "0000");
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SABBREVCTRYNAME, nullptr, 0), 1);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SABBREVCTRYNAME, buffer, 1), 1);
    EXPECT_STREQ(buffer, "");
}

TEST(TovrashLanguageTest, EnglishLanguageNameComesFromTheStringTables) {
    char folder[] = "/tmp/localenameXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string resources = std::string(folder) + "/Resources";
    ASSERT_EQ(std::system(("mkdir -p '" + resources + "/en.lproj'").c_str()), 0);
    std::ofstream(resources + "/en.lproj/Localizable.strings")
        << "\"LanguageNames.fr\" = \"French\";\n";
    COskelStrings::SetResourcesFolder(NString(resources));
    ASSERT_EQ(COskelStrings::Get()->SetLanguage("en"), 0);

    ScopedLanguages languages("fr");
    char buffer[16];
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SENGLANGUAGE, nullptr, 0), 7);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SENGLANGUAGE, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "French");
    // No room for the terminator: refused rather than cut unterminated.
    std::memset(buffer, 'x', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0, LOCALE_SENGLANGUAGE, buffer, 6), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], 'x');
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}
