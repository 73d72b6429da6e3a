#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "System/MachineFacts.h"

using namespace platform::system;
namespace fs = std::filesystem;

namespace {

// Standard output of a fixed command, last newline dropped.
std::string Shell(const char* command) {
    std::string out;
    FILE* pipe = popen(command, "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/machinefacts-XXXXXX";
        mPath = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(mPath); }
    const fs::path& Path() const { return mPath; }

private:
    fs::path mPath;
};

}  // namespace

TEST(MachineFacts, AgreeWithUnameNprocAndMeminfo) {
    EXPECT_EQ(ReadArchitecture(), Shell("uname -m"));
    EXPECT_EQ(ReadKernelRelease(), Shell("uname -r"));
    EXPECT_EQ(ReadHostName(), Shell("uname -n"));
    EXPECT_EQ(ReadLogicalCpuCount(), std::stoi(Shell("nproc --all")));

    std::string memTotalKiB = Shell("awk '/^MemTotal:/ {print $2}' /proc/meminfo");
    ASSERT_FALSE(memTotalKiB.empty());
    EXPECT_EQ(ReadPhysicalMemoryBytes(), std::stoull(memTotalKiB) * 1024u);
}

TEST(MachineFacts, PhysicalCoresAgreeWithCpuinfoPairs) {
    // /proc/cpuinfo names each processor's package and core: count the pairs.
    std::string pairs = Shell("awk -F: '/^physical id/ {p=$2} /^core id/ {print p\":\"$2}' /proc/cpuinfo"
                            " | sort -u | wc -l");
    int expected = std::stoi(pairs);
    if (expected == 0) GTEST_SKIP() << "this kernel's /proc/cpuinfo names no cores";
    EXPECT_EQ(ReadPhysicalCoreCount(), expected);
    EXPECT_LE(ReadPhysicalCoreCount(), ReadLogicalCpuCount());
}

TEST(MachineFacts, PhysicalCoresCountDistinctPackageDieCore) {
    TempFolder root;
    // Two packages, two hyper-threaded cores each; cpu8 is offline (no topology).
    int cpu = 0;
    for (int package = 0; package < 2; ++package)
        for (int core = 0; core < 2; ++core)
            for (int thread = 0; thread < 2; ++thread) {
                fs::path topology = root.Path() / ("cpu" + std::to_string(cpu++)) / "topology";
                WriteFile(topology / "physical_package_id", std::to_string(package));
                WriteFile(topology / "die_id", "0");
                WriteFile(topology / "core_id", std::to_string(core));
            }
    fs::create_directories(root.Path() / "cpu8");
    fs::create_directories(root.Path() / "cpufreq");  // not a processor
    EXPECT_EQ(ReadPhysicalCoreCount(root.Path()), 4);
    EXPECT_EQ(ReadPhysicalCoreCount((root.Path() / "missing").string()), 0);
}

TEST(MachineFacts, CpuBrandMatchesKernelModelName) {
    // The kernel's "model name" is cpuid's brand string with blanks trimmed.
    std::string modelName = Shell("awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo");
    if (modelName.empty()) GTEST_SKIP() << "no model name in /proc/cpuinfo";
    EXPECT_EQ(ReadCpuBrand(), modelName);
}

TEST(MachineFacts, ClockFromBrandAndCpuinfo) {
    struct Case { const char* brand; std::uint64_t hz; };
    const Case cases[] = {
        {"Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz", 3400000000u},
        {"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", 2400000000u},
        {"Pentium III @ 933MHz", 933000000u},
        {"AMD EPYC", 0},
        {"Broken @ GHz", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CpuClockHzFromBrand(c.brand), c.hz) << c.brand;

    const char* cpuinfo =
        "processor\t: 0\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 2596.144\n\n"
        "processor\t: 1\nmodel name\t: AMD EPYC\ncpu MHz\t\t: 1400.000\n";
    EXPECT_EQ(CpuClockHzFromCpuInfo(cpuinfo), 2596144000u);
    EXPECT_EQ(CpuBrandFromCpuInfo(cpuinfo), "AMD EPYC");
    EXPECT_EQ(CpuClockHzFromCpuInfo("processor\t: 0\n"), 0u);
    EXPECT_GT(ReadCpuClockHz(), 0u);
}

TEST(MachineFacts, VirtualSizeGrowsWithAMapping) {
    std::int64_t before = ReadVirtualMemorySize();
    ASSERT_GT(before, 0);
    const std::size_t size = 256u << 20;
    void* block = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::int64_t during = ReadVirtualMemorySize();
    munmap(block, size);
    // Other threads may map or unmap a little meanwhile.
    EXPECT_GT(during - before, static_cast<std::int64_t>(size) - (16 << 20));
}

TEST(MachineFacts, PowerSourcesFromSysfs) {
    TempFolder root;
    const fs::path r = root.Path();
    WriteFile(r / "AC" / "type", "Mains");
    WriteFile(r / "AC" / "online", "0");
    // A laptop battery reporting energy, discharging at 10 W from 30 of 60 Wh.
    WriteFile(r / "BAT0" / "type", "Battery");
    WriteFile(r / "BAT0" / "present", "1");
    WriteFile(r / "BAT0" / "status", "Discharging");
    WriteFile(r / "BAT0" / "energy_now", "30000000");
    WriteFile(r / "BAT0" / "energy_full", "60000000");
    WriteFile(r / "BAT0" / "power_now", "10000000");
    // A second battery reporting charge and its own estimate, charging.
    WriteFile(r / "BAT1" / "type", "Battery");
    WriteFile(r / "BAT1" / "status", "Charging");
    WriteFile(r / "BAT1" / "capacity", "80");
    WriteFile(r / "BAT1" / "time_to_full_now", "1800");
    // A wireless mouse's battery is no power source of the machine.
    WriteFile(r / "hidpp_battery_0" / "type", "Battery");
    WriteFile(r / "hidpp_battery_0" / "scope", "Device");

    std::vector<PowerSource> sources;
    ASSERT_TRUE(ReadPowerSources(sources, r.string()));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "BAT0");
    EXPECT_TRUE(sources[0].isPresent);
    EXPECT_EQ(sources[0].state, "Battery Power");
    EXPECT_EQ(sources[0].maxCapacity, 100);
    EXPECT_EQ(sources[0].currentCapacity, 50);
    EXPECT_EQ(sources[0].timeToEmpty, 180);
    EXPECT_EQ(sources[0].timeToFullCharge, -1);
    EXPECT_FALSE(sources[0].isCharging);

    EXPECT_EQ(sources[1].state, "AC Power");  // charging means the wall feeds it
    EXPECT_EQ(sources[1].currentCapacity, 80);
    EXPECT_EQ(sources[1].timeToFullCharge, 30);
    EXPECT_EQ(sources[1].timeToEmpty, -1);
    EXPECT_TRUE(sources[1].isCharging);

    // Mains online: a discharging-looking battery still runs on AC.
    WriteFile(r / "AC" / "online", "1");
    ASSERT_TRUE(ReadPowerSources(sources, r.string()));
    EXPECT_EQ(sources[0].state, "AC Power");
}

TEST(MachineFacts, PowerSourcesEmptyOrUnreadable) {
    TempFolder root;
    WriteFile(root.Path() / "AC" / "type", "Mains");
    std::vector<PowerSource> sources(1);
    EXPECT_TRUE(ReadPowerSources(sources, root.Path().string()));
    EXPECT_TRUE(sources.empty());
    EXPECT_FALSE(ReadPowerSources(sources, (root.Path() / "none").string()));
}

TEST(MachineFacts, UserAgreesWithIdAndPasswd) {
    UserAccount user;
    ASSERT_TRUE(ReadCurrentUser(user));
    EXPECT_EQ(user.shortName, Shell("id -un"));
    std::string home = Shell("getent passwd \"$(id -un)\" | cut -d: -f6");
    EXPECT_EQ(user.homeFolder, home);
    EXPECT_FALSE(user.fullName.empty());
}

TEST(MachineFacts, FullNameFromGecos) {
    struct Case { const char* gecos; const char* login; const char* full; };
    const Case cases[] = {
        {"Ann Lee,Room 1,555,", "ann", "Ann Lee"},
        {"& Smith", "bob", "Bob Smith"},
        {"", "root", "root"},
        {",,,", "daemon", "daemon"},
        {"Zoë Brontë", "zoe", "Zoë Brontë"},
    };
    for (const Case& c : cases) EXPECT_EQ(FullNameFromGecos(c.gecos, c.login), c.full) << c.gecos;
}

TEST(MachineFacts, HardwareAddressAgreesWithSysfs) {
    std::vector<std::uint8_t> address;
    std::string name;
    if (!ReadHardwareAddress("en0", address, &name)) {
        // Then no interface has an Ethernet address: check that sysfs agrees.
        std::string any = Shell("for i in /sys/class/net/*; do [ \"$(cat $i/type)\" = 1 ] && "
                              "[ \"$(cat $i/address)\" != 00:00:00:00:00:00 ] && echo $i; done");
        EXPECT_TRUE(any.empty()) << any;
        return;
    }
    ASSERT_EQ(address.size(), 6u);
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    EXPECT_EQ(text, Shell(("cat /sys/class/net/" + name + "/address").c_str()));

    // Asking for that interface by name gives it; loopback never qualifies.
    std::string again;
    ASSERT_TRUE(ReadHardwareAddress(name, address, &again));
    EXPECT_EQ(again, name);
    ASSERT_TRUE(ReadHardwareAddress("lo", address, &again));
    EXPECT_NE(again, "lo");
}

TEST(MachineFacts, UserPictureIsHomeFace) {
    TempFolder home;
    const char* saved = std::getenv("HOME");
    std::string savedHome = saved ? saved : "";
    setenv("HOME", home.Path().c_str(), 1);
    EXPECT_EQ(UserPicturePath(), "");
    fs::create_directory(home.Path() / ".face");  // a folder is no picture
    EXPECT_EQ(UserPicturePath(), "");
    fs::remove(home.Path() / ".face");
    WriteFile(home.Path() / ".face", "x");
    EXPECT_EQ(UserPicturePath(), (home.Path() / ".face").string());
    if (saved) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}
