// The processor description under HKEY_LOCAL_MACHINE\Hardware, checked
// against what the kernel reports in /proc/cpuinfo.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Files/TovrashRegistry.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"

using namespace Tovrash;
namespace fs = std::filesystem;

namespace {

constexpr char kProcessorKey[] = "Hardware\\Description\\System\\CentralProcessor";

// The first processor's lines of /proc/cpuinfo, keys and values trimmed.
std::map<std::string, std::string> FirstCpuInfo() {
    std::ifstream in("/proc/cpuinfo");
    std::map<std::string, std::string> fields;
    std::string line;
    auto trim = [](std::string text) {
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    while (std::getline(in, line) && !line.empty()) {
        const auto colon = line.find(':');
        if (colon != std::string::npos) fields[trim(line.substr(0, colon))] = trim(line.substr(colon + 1));
    }
    return fields;
}

std::string QueryText(HKEY key, const char* name) {
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
        return "<absent>";
    EXPECT_EQ(type, DWORD(REG_SZ)) << name;
    return buffer;
}

class RegistryHardware : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/w32hwXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* data = std::getenv("XDG_DATA_HOME")) mSavedData = data;
        setenv("XDG_DATA_HOME", mHome.c_str(), 1);
        _ResetVrashRegistryForTesting("Vendor/Game/registry.xml", mHome.c_str());
    }
    void TearDown() override {
        _ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mSavedData.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mSavedData.c_str(), 1);
        fs::remove_all(mHome);
    }
    fs::path mHome;
    std::string mSavedData;
};

TEST_F(RegistryHardware, EveryProcessorIsDescribedAsTheKernelSeesIt) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    ASSERT_GT(system.dwNumberOfProcessors, 0u);

    HKEY processors = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProcessorKey, 0, KEY_READ, &processors), ERROR_SUCCESS);
    DWORD count = 0;
    char name[32];
    for (DWORD length = sizeof name; RegEnumKeyExA(processors, count, name, &length, nullptr, nullptr, nullptr,
                                                   nullptr) == ERROR_SUCCESS;
         length = sizeof name)
        ++count;
    EXPECT_EQ(count, system.dwNumberOfProcessors);

    const auto cpu = FirstCpuInfo();
    for (DWORD i : {DWORD(0), system.dwNumberOfProcessors - 1}) {
        SCOPED_TRACE(i);
        HKEY key = nullptr;
        const std::string path = std::string(kProcessorKey) + "\\" + std::to_string(i);
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        if (cpu.count("model name")) {
            std::string brand = QueryText(key, "ProcessorNameString");
            brand.erase(0, brand.find_first_not_of(' '));
            EXPECT_EQ(brand, cpu.at("model name"));
        }
#if defined(__x86_64__)
        EXPECT_EQ(QueryText(key, "VendorIdentifier"), cpu.at("vendor_id"));
        std::istringstream identifier(QueryText(key, "Identifier"));
        std::string architecture, family, model, stepping, word;
        identifier >> architecture >> word >> family >> word >> model >> word >> stepping;
        if (cpu.at("vendor_id") == "GenuineIntel") EXPECT_EQ(architecture, "Intel64");
        if (cpu.at("vendor_id") == "AuthenticAMD") EXPECT_EQ(architecture, "AMD64");
        EXPECT_EQ(family, cpu.at("cpu family"));
        EXPECT_EQ(model, cpu.at("model"));
        if (cpu.count("stepping")) EXPECT_EQ(stepping, cpu.at("stepping"));
#endif
        DWORD mhz = 0, size = sizeof mhz, type = 0;
        if (RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&mhz), &size) == ERROR_SUCCESS) {
            EXPECT_EQ(type, DWORD(REG_DWORD));
            EXPECT_GT(mhz, 0u);
            EXPECT_LT(mhz, 20000u);
        }
    }
    HKEY beyond = nullptr;
    const std::string past = std::string(kProcessorKey) + "\\" + std::to_string(system.dwNumberOfProcessors);
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, past.c_str(), 0, KEY_READ, &beyond), ERROR_SUCCESS);
}

TEST_F(RegistryHardware, HandlesWalkOnAndNothingReachesTheFile) {
    HKEY description = nullptr, processor = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\Description", 0, KEY_READ, &description), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(description, "System\\CentralProcessor\\0", 0, KEY_READ, &processor), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(processor, "ProcessorNameString", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);

    SetVrashRegistryInt32(HKEY_CURRENT_USER, NString("Software"), NString("X"), 1);
    ASSERT_EQ(RegFlushKey(nullptr), 0);
    std::ifstream in(mHome / "Vendor" / "Game" / "registry.xml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("HKEY_LOCAL_MACHINE"), std::string::npos);
    EXPECT_EQ(text.str().find("CentralProcessor"), std::string::npos);
}

TEST_F(RegistryHardware, DescriptionNeedsNoStore) {
    _ResetVrashRegistryForTesting("", nullptr);  // no registry file at all
    HKEY processor = nullptr;
    const std::string path = std::string(kProcessorKey) + "\\0";
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &processor), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(processor, "ProcessorNameString", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Everything else still needs the store.
    HKEY other = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &other), ERROR_SUCCESS);
    EXPECT_NE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &other), ERROR_SUCCESS);
}

}  // namespace
