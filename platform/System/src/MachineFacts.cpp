#include "System/MachineFacts.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <tuple>

#include <ifaddrs.h>
#include <limits.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "System/FolderEntries.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform::system {
namespace {

std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && (std::isspace(static_cast<unsigned char>(text[e - 1])) || text[e - 1] == '\0')) --e;
    return std::string(text.substr(b, e - b));
}

std::string ReadTrimmed(const std::string& path) {
    std::string text;
    if (!ReadTextFile(path, text)) return {};
    return Trim(text);
}

bool ReadLong(const std::string& path, long long& value) {
    std::string text = ReadTrimmed(path);
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    value = v;
    return true;
}

// The value after "key<tabs>:" on the first line of /proc/cpuinfo that has it.
std::string CpuInfoValue(std::string_view cpuinfo, std::string_view key) {
    std::size_t pos = 0;
    while (pos < cpuinfo.size()) {
        std::size_t eol = cpuinfo.find('\n', pos);
        if (eol == std::string_view::npos) eol = cpuinfo.size();
        std::string_view line = cpuinfo.substr(pos, eol - pos);
        pos = eol + 1;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        if (Trim(line.substr(0, colon)) == key) return Trim(line.substr(colon + 1));
    }
    return {};
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string& text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    text.clear();
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

std::string ReadArchitecture() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return names.machine;
}

std::string ReadKernelRelease() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return names.release;
}

std::string ReadHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ReadModelName() {
    std::string name = ReadTrimmed("/sys/class/dmi/id/product_name");
    if (name.empty()) name = ReadTrimmed("/sys/firmware/devicetree/base/model");
    return name;
}

std::string CpuBrandFromCpuInfo(std::string_view cpuinfo) {
    return CpuInfoValue(cpuinfo, "model name");
}

std::string ReadCpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int maxLeaf = __get_cpuid_max(0x80000000u, nullptr);
    if (maxLeaf >= 0x80000004u) {
        char brand[49] = {};
        for (unsigned int i = 0; i < 3; ++i) {
            unsigned int r[4] = {};
            __cpuid(0x80000002u + i, r[0], r[1], r[2], r[3]);
            std::memcpy(brand + i * 16, r, 16);
        }
        std::string text = Trim(brand);
        if (!text.empty()) return text;
    }
#endif
    std::string cpuinfo;
    if (!ReadTextFile("/proc/cpuinfo", cpuinfo)) return {};
    return CpuBrandFromCpuInfo(cpuinfo);
}

std::uint64_t CpuClockHzFromBrand(std::string_view brand) {
    // Intel writes "... CPU @ 2.40GHz"; some brands give MHz.
    std::size_t at = brand.rfind('@');
    if (at == std::string_view::npos) return 0;
    std::string rest = Trim(brand.substr(at + 1));
    char* end = nullptr;
    double value = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || !(value > 0)) return 0;
    std::string unit = Trim(end);
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    double scale = unit == "ghz" ? 1e9 : unit == "mhz" ? 1e6 : 0;
    // Round to whole kilohertz: 2.40 is not exact in binary.
    return static_cast<std::uint64_t>(value * scale / 1000.0 + 0.5) * 1000u;
}

std::uint64_t CpuClockHzFromCpuInfo(std::string_view cpuinfo) {
    std::string text = CpuInfoValue(cpuinfo, "cpu MHz");
    if (text.empty()) return 0;
    char* end = nullptr;
    double mhz = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(mhz > 0)) return 0;
    return static_cast<std::uint64_t>(mhz * 1000.0 + 0.5) * 1000u;
}

std::uint64_t ReadCpuClockHz() {
    for (const char* file : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        long long khz = 0;
        if (ReadLong(file, khz) && khz > 0) return static_cast<std::uint64_t>(khz) * 1000u;
    }
    if (std::uint64_t hz = CpuClockHzFromBrand(ReadCpuBrand())) return hz;
    std::string cpuinfo;
    if (ReadTextFile("/proc/cpuinfo", cpuinfo)) return CpuClockHzFromCpuInfo(cpuinfo);
    return 0;
}

std::uint64_t ReadPhysicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

int ReadLogicalCpuCount() {
    long count = sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<int>(count) : 0;
}

int ReadPhysicalCoreCount(const std::string& cpuRoot) {
    std::set<std::tuple<long long, long long, long long>> cores;
    for (const std::string& name : FolderEntries(cpuRoot)) {
        if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
            !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::string topology = cpuRoot + "/" + name + "/topology/";
        long long package = 0, die = 0, core = 0;
        if (!ReadLong(topology + "core_id", core)) continue;  // offline processors have none
        ReadLong(topology + "physical_package_id", package);
        ReadLong(topology + "die_id", die);
        cores.emplace(package, die, core);
    }
    return static_cast<int>(cores.size());
}

std::int64_t ReadVirtualMemorySize() {
    std::string text;
    if (!ReadTextFile("/proc/self/statm", text)) return 0;
    long long pages = std::strtoll(text.c_str(), nullptr, 10);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::int64_t>(pages) * pageSize;
}

bool ReadPowerSources(std::vector<PowerSource>& sources, const std::string& root) {
    sources.clear();
    bool ok = false;
    std::vector<std::string> names = FolderEntries(root, &ok);
    if (!ok) return false;

    // Mains (or a USB charger) online means the machine runs from the wall.
    bool onMains = false;
    for (const std::string& name : names) {
        std::string type = ReadTrimmed(root + "/" + name + "/type");
        long long online = 0;
        if ((type == "Mains" || type == "USB") && ReadLong(root + "/" + name + "/online", online) &&
            online != 0)
            onMains = true;
    }

    for (const std::string& name : names) {
        std::string dir = root + "/" + name + "/";
        std::string type = ReadTrimmed(dir + "type");
        if (type != "Battery" && type != "UPS") continue;
        if (ReadTrimmed(dir + "scope") == "Device") continue;  // a mouse's or pad's battery

        PowerSource source;
        source.name = name;
        long long present = 1;
        ReadLong(dir + "present", present);
        source.isPresent = present != 0;

        std::string status = ReadTrimmed(dir + "status");
        source.isCharging = status == "Charging";
        bool onWall = onMains || status == "Charging" || status == "Full" || status == "Not charging";
        source.state = onWall ? "AC Power" : "Battery Power";

        // Capacity as a percentage, as the Mac's descriptions give it.
        long long percent = -1, now = 0, full = 0, rate = 0;
        bool energy = ReadLong(dir + "energy_now", now) && ReadLong(dir + "energy_full", full);
        bool charge = !energy && ReadLong(dir + "charge_now", now) && ReadLong(dir + "charge_full", full);
        if (!ReadLong(dir + "capacity", percent) && (energy || charge) && full > 0)
            percent = now * 100 / full;
        if (percent >= 0) {
            source.maxCapacity = 100;
            source.currentCapacity = static_cast<int>(std::min<long long>(percent, 100));
        }

        // Minutes, from the driver's own estimate or from the present rate.
        long long seconds = 0;
        bool haveRate = (energy && ReadLong(dir + "power_now", rate) && rate > 0) ||
                        (charge && ReadLong(dir + "current_now", rate) && rate > 0);
        if (status == "Discharging") {
            if (ReadLong(dir + "time_to_empty_now", seconds) && seconds > 0)
                source.timeToEmpty = static_cast<int>(seconds / 60);
            else if (haveRate)
                source.timeToEmpty = static_cast<int>(now * 60 / rate);
        } else if (status == "Charging") {
            if (ReadLong(dir + "time_to_full_now", seconds) && seconds > 0)
                source.timeToFullCharge = static_cast<int>(seconds / 60);
            else if (haveRate && full >= now)
                source.timeToFullCharge = static_cast<int>((full - now) * 60 / rate);
        }
        sources.push_back(std::move(source));
    }
    return true;
}

std::string FullNameFromGecos(std::string_view gecos, std::string_view login) {
    std::string_view field = gecos.substr(0, gecos.find(','));
    std::string name;
    for (char c : field) {
        if (c == '&' && !login.empty()) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(login[0])));
            name.append(login.substr(1));
        } else {
            name += c;
        }
    }
    name = Trim(name);
    return name.empty() ? std::string(login) : name;
}

bool ReadCurrentUser(UserAccount& user) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || !found) return false;
        break;
    }
    user.shortName = entry.pw_name ? entry.pw_name : "";
    user.fullName = FullNameFromGecos(entry.pw_gecos ? entry.pw_gecos : "", user.shortName);
    user.homeFolder = entry.pw_dir ? entry.pw_dir : "";
    return true;
}

bool ReadHardwareAddress(const std::string& preferred, std::vector<std::uint8_t>& address,
                         std::string* interfaceName) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;

    struct Candidate {
        std::string name;
        std::vector<std::uint8_t> bytes;
        int rank;  // 0 preferred, 1 on a real device, 2 any other
    };
    std::vector<Candidate> candidates;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
        std::vector<std::uint8_t> bytes(link->sll_addr, link->sll_addr + 6);
        if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) continue;
        std::string name = a->ifa_name;
        struct stat info{};
        int rank = name == preferred                                                  ? 0
                   : stat(("/sys/class/net/" + name + "/device").c_str(), &info) == 0 ? 1
                                                                                      : 2;
        candidates.push_back({name, std::move(bytes), rank});
    }
    freeifaddrs(list);

    auto best = std::min_element(candidates.begin(), candidates.end(), [](const Candidate& l, const Candidate& r) {
        return std::tie(l.rank, l.name) < std::tie(r.rank, r.name);
    });
    if (best == candidates.end()) return false;
    address = best->bytes;
    if (interfaceName) *interfaceName = best->name;
    return true;
}

std::string UserPicturePath() {
    UserAccount user;
    std::string home;
    if (ReadCurrentUser(user)) home = user.homeFolder;
    if (const char* env = std::getenv("HOME"); env && *env) home = env;  // as desktops do
    if (home.empty()) return {};
    std::string path = home + "/.face";
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return path;
}

}  // namespace platform::system
