#pragma once
// Facts about the machine and the current user, read from Linux itself
// (/proc, /sys, sysconf, uname, cpuid, the password database, getifaddrs).
// Each reader answers an empty text, 0 or false when Linux cannot tell; the
// porting layer picks its own fallbacks on top.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::system {

// uname: machine ("x86_64"), release ("6.1.0-13-amd64"), node name.
std::string ReadArchitecture();
std::string ReadKernelRelease();
std::string ReadHostName();

// The product name the firmware gives (DMI, or the device tree on boards
// without DMI); empty on virtual machines that give none.
std::string ReadModelName();

// The processor's brand text: cpuid's brand string on x86, else the first
// "model name" of /proc/cpuinfo; empty when neither is there.
std::string ReadCpuBrand();

// The processor's nominal clock in hertz, 0 when unknown. Sources, first
// that answers: cpufreq's base frequency, cpufreq's maximum, the "@ 2.40GHz"
// of the brand text, the first "cpu MHz" of /proc/cpuinfo.
std::uint64_t ReadCpuClockHz();

// Clock sources as separate steps, for the tests and for reuse.
std::uint64_t CpuClockHzFromBrand(std::string_view brand);       // "... @ 2.40GHz"
std::uint64_t CpuClockHzFromCpuInfo(std::string_view cpuinfo);   // first "cpu MHz"
std::string CpuBrandFromCpuInfo(std::string_view cpuinfo);       // first "model name"

// Installed memory as the kernel sees it (MemTotal), in bytes.
std::uint64_t ReadPhysicalMemoryBytes();

// Processors the system has (configured, not only online); 0 when unknown.
int ReadLogicalCpuCount();

// Distinct cores (package, die, core) under `cpuRoot`; 0 when the topology
// cannot be read.
int ReadPhysicalCoreCount(const std::string& cpuRoot = "/sys/devices/system/cpu");

// Virtual size of the calling process in bytes (/proc/self/statm); 0 when
// unreadable.
std::int64_t ReadVirtualMemorySize();

// A battery or UPS the system runs from, in the shape the Mac's power-source
// descriptions have: capacities in percent, times in minutes (-1: unknown).
struct PowerSource {
    std::string name;          // the sysfs entry, "BAT0"
    bool isPresent = false;
    std::string state;         // "AC Power" or "Battery Power"
    int maxCapacity = 0;
    int currentCapacity = 0;
    int timeToEmpty = -1;
    int timeToFullCharge = -1;
    bool isCharging = false;
};

// The system batteries and UPSes under `root` in name order (peripheral
// batteries such as a mouse's are left out). False when `root` cannot be
// listed at all; an empty list with true means a machine on mains only.
bool ReadPowerSources(std::vector<PowerSource>& sources,
                      const std::string& root = "/sys/class/power_supply");

// The account the process runs as (effective user id).
struct UserAccount {
    std::string shortName;     // login name
    std::string fullName;      // first GECOS field; the login name when empty
    std::string homeFolder;
};
bool ReadCurrentUser(UserAccount& user);

// The full name from a GECOS field ("Ann Lee,Room 1,,"): the part before the
// first comma, with "&" standing for the capitalised login name.
std::string FullNameFromGecos(std::string_view gecos, std::string_view login);

// The hardware address of a network interface, six bytes. `preferred` is
// tried first; otherwise the first Ethernet-type interface in name order
// that sits on a real device, then any other Ethernet-type one; loopback and
// all-zero addresses never count. False when none qualifies.
bool ReadHardwareAddress(const std::string& preferred, std::vector<std::uint8_t>& address,
                         std::string* interfaceName = nullptr);

// The account picture Linux desktops keep (~/.face); empty when there is no
// such regular file.
std::string UserPicturePath();

// Reads a whole small file (sysfs, procfs); false when it cannot be opened.
bool ReadTextFile(const std::string& path, std::string& text);

}  // namespace platform::system
