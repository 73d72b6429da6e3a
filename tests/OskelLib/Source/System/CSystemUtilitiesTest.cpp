#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFString.h"
#include "Graphics/CImage.h"
#include "System/CSystemUtilities.h"
#include "System/MachineFacts.h"
#include "System/OSVersion.h"
#include "System/SystemServices.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const CString& text) { return text.GetUTF8(); }
CString Utf8(const std::string& text) { return CString(NString(text)); }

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

}  // namespace

TEST(CSystemUtilities, VersionIsTheConfiguredMacVersion) {
    auto version = platform::system::GetConfiguredOSVersion();
    EXPECT_EQ(CSystemUtilities::GetSystemVersionMajor(), version.major);
    EXPECT_EQ(CSystemUtilities::GetSystemVersionMinor(), version.minor);
    EXPECT_EQ(CSystemUtilities::GetSystemVersionPatch(), version.patch);
}

TEST(CSystemUtilities, MachineTextsAgreeWithLinuxTools) {
    EXPECT_EQ(Text(CSystemUtilities::GetBuildNumberAsString()), Shell("uname -r"));
    EXPECT_EQ(Text(CSystemUtilities::GetArchitectureString()), Shell("uname -m"));
    EXPECT_EQ(Text(CSystemUtilities::GetMachineName()), Shell("uname -n"));

    std::string product = Shell("cat /sys/class/dmi/id/product_name 2>/dev/null");
    if (product.empty()) product = Shell("cat /sys/firmware/devicetree/base/model 2>/dev/null | tr -d '\\0'");
    EXPECT_EQ(Text(CSystemUtilities::GetModelName()), product.empty() ? "N/A" : product);

    std::string brand = Shell("awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo");
    std::string ours = Text(CSystemUtilities::GetCPUBrandString());
    if (brand.empty())
        EXPECT_EQ(ours, "Generic CPU " + Shell("uname -m") + " @ " +
                            std::to_string(CSystemUtilities::GetCPUSpeedMHz()));
    else
        EXPECT_EQ(ours, brand);
}

TEST(CSystemUtilities, CountsAgreeWithNprocAndMeminfo) {
    int configured = std::stoi(Shell("nproc --all"));
    EXPECT_EQ(CSystemUtilities::GetNumCPUs(), configured);
    EXPECT_EQ(CSystemUtilities::GetNumLogicalCPUs(), configured);
    EXPECT_GE(CSystemUtilities::GetNumPhysicalCPUs(), 1);
    EXPECT_LE(CSystemUtilities::GetNumPhysicalCPUs(), configured);
    EXPECT_EQ(CSystemUtilities::GetPhysicalMemory(),
              std::stoull(Shell("awk '/^MemTotal:/ {print $2}' /proc/meminfo")) * 1024u);
    EXPECT_GT(CSystemUtilities::GetVMSize(), 0);
    EXPECT_GT(CSystemUtilities::GetCPUSpeedMHz(), 0u);
}

TEST(CSystemUtilities, PowerInfoWithoutBatteryIsTheDefaults) {
    std::string batteries = Shell("grep -lsx -e Battery -e UPS /sys/class/power_supply/*/type");
    if (!batteries.empty()) GTEST_SKIP() << "this machine has a battery";
    CSUPowerDesc description;
    description.maxCapacity = 7;
    description.hasPowerSource = true;
    OSStatus status = CSystemUtilities::GetPowerInfo(description);
    if (!fs::exists("/sys/class/power_supply")) {
        EXPECT_EQ(status, -36);
        return;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Text(description.powerSourceState), "AC Power");
    EXPECT_FALSE(description.hasPowerSource);
    EXPECT_EQ(description.maxCapacity, 0);
    EXPECT_EQ(description.currentCapacity, 0);
    EXPECT_EQ(description.timeToEmpty, 0);
    EXPECT_EQ(description.timeToFullCharge, 0);
    EXPECT_FALSE(description.isCharging);
    EXPECT_FALSE(description.isFullyCharged);
}

TEST(CSystemUtilities, PresentationModes) {
    struct Case { SystemUIFlags flags; UInt32 mode; UInt32 options; };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 3, 1}, {6, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        UInt32 mode = 99, options = 99;
        CSystemUtilities::GetSystemUIModeForFlags(c.flags, mode, options);
        EXPECT_EQ(mode, c.mode) << c.flags;
        EXPECT_EQ(options, c.options) << c.flags;
    }
    UInt32 mode = 0, options = 0;
    EXPECT_EQ(CSystemUtilities::SetSystemUIVisible(5), 0);
    CSystemUtilities::GetSystemUIMode(mode, options);
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(options, 1u);
    EXPECT_EQ(CSystemUtilities::SetSystemUIVisible(6), 0);
    CSystemUtilities::GetSystemUIMode(mode, options);
    EXPECT_EQ(mode, 0u);
    EXPECT_EQ(options, 0u);
}

TEST(CSystemUtilities, UserNamesAgreeWithPasswd) {
    EXPECT_EQ(Text(CSystemUtilities::GetCurrentUserName(true)), Shell("id -un"));
    std::string gecos = Shell("getent passwd \"$(id -un)\" | cut -d: -f5 | cut -d, -f1");
    std::string full = Text(CSystemUtilities::GetCurrentUserName(false));
    if (gecos.empty() || gecos.find('&') != std::string::npos)
        EXPECT_FALSE(full.empty());
    else
        EXPECT_EQ(full, gecos);
    EXPECT_FALSE(CSystemUtilities::IsFnStateOn());
}

TEST(CSystemUtilities, SystemOutputNeverRunsAShell) {
    char pattern[] = "/tmp/systemoutput-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const std::string marker = (dir / "pwned").string();
    const std::vector<std::string> hostile = {
        "; touch " + marker, "$(touch " + marker + ")", "`touch " + marker + "`",
        "'\"; touch " + marker + "; echo '", "> " + marker, "Zoë € \\n", "with space",
    };
    std::vector<CString> arguments = {Utf8("printf"), Utf8("<%s>")};
    std::string expected;
    for (const std::string& argument : hostile) {
        arguments.push_back(Utf8(argument));
        expected += "<" + argument + ">";
    }
    EXPECT_EQ(Text(CSystemUtilities::SystemOutput(arguments)), expected);
    EXPECT_FALSE(fs::exists(marker));
    fs::remove_all(dir);

    // No output, and a program that is not there: empty text.
    EXPECT_TRUE(CSystemUtilities::SystemOutput({Utf8("true")}).IsEmpty());
    EXPECT_TRUE(CSystemUtilities::SystemOutput({Utf8("printf ok")}).IsEmpty());  // one word, not a command line
    EXPECT_TRUE(CSystemUtilities::SystemOutput({}).IsEmpty());
}

TEST(CSystemUtilities, AllocatorIsMadeOnceAndWorks) {
    std::vector<CFAllocatorRef> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = CSystemUtilities::GetCFAllocator(); });
    for (auto& t : threads) t.join();
    ASSERT_NE(seen[0], nullptr);
    for (CFAllocatorRef a : seen) EXPECT_EQ(a, seen[0]);

    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    void* block = CFAllocatorAllocate(allocator, 100, 0);
    ASSERT_NE(block, nullptr);
    block = CFAllocatorReallocate(allocator, block, 100000, 0);
    ASSERT_NE(block, nullptr);
    CFAllocatorDeallocate(allocator, block);

    CFStringRef text = CFStringCreateWithCString(allocator, "made with ours", kCFStringEncodingUTF8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(CFGetAllocator(text), allocator);
    CFRelease(text);
}

TEST(CSystemUtilities, SystemFreeAndFrameworkFunctions) {
    void* block = nullptr;
    ASSERT_EQ(posix_memalign(&block, 64, 4096), 0);
    CSystemUtilities::BsdFree(block);  // the sanitizers would catch a mismatched free
    CSystemUtilities::BsdFree(nullptr);

    EXPECT_NE(CSystemUtilities::GetFrameworkFunction(Utf8("System.framework"), Utf8("free")), nullptr);
    EXPECT_EQ(CSystemUtilities::GetFrameworkFunction(Utf8("System.framework"), Utf8("NoSuchFunction")), nullptr);
    EXPECT_EQ(CSystemUtilities::GetFrameworkFunction(Utf8("ApplicationServices.framework"),
                                                     Utf8("LSOpenFromRefSpec")),
              nullptr);
    std::unique_ptr<platform::system::SystemLibrary> bundle;
    EXPECT_EQ(CSystemUtilities::LoadFrameworkBundle(Utf8("Nope.framework"), bundle), -4960);
    EXPECT_EQ(bundle, nullptr);
}

TEST(CSystemUtilities, MACAddressAgreesWithSysfs) {
    std::vector<std::uint8_t> address;
    std::string name;
    bool have = platform::system::ReadHardwareAddress("en0", address, &name);
    CFDataRef data = CSystemUtilities::CreateMACAddressData();
    if (!have) {
        EXPECT_EQ(data, nullptr);
        return;
    }
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(CFDataGetLength(data), 6);
    const UInt8* bytes = CFDataGetBytePtr(data);
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    EXPECT_EQ(text, Shell(("cat /sys/class/net/" + name + "/address").c_str()));
    EXPECT_EQ(CFGetAllocator(data), CSystemUtilities::GetCFAllocator());
    CFRelease(data);
}

TEST(CSystemUtilities, UserPictureFromHomeFaceIsKept) {
    char pattern[] = "/tmp/userpicture-XXXXXX";
    const fs::path home = mkdtemp(pattern);
    const char* saved = std::getenv("HOME");
    std::string savedHome = saved ? saved : "";
    setenv("HOME", home.c_str(), 1);

    EXPECT_EQ(CSystemUtilities::GetCurrentUserImage(), nullptr);  // none yet: tried again later
    std::string face = (home / ".face").string();
    std::FILE* file = std::fopen(face.c_str(), "wb");
    std::fputs("not a picture", file);
    std::fclose(file);
    EXPECT_EQ(CSystemUtilities::GetCurrentUserImage(), nullptr);

    // A 2 x 1 PNG written by Python's zlib: red opaque, green half transparent.
    std::string command =
        "python3 -c \"import zlib,struct\n"
        "raw=b'\\x00'+bytes([255,0,0,255,0,255,0,128])\n"
        "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
        "open('" + face + "','wb').write(b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',2,1,8,6,0,0,0))"
        "+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b''))\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    CImage* picture = CSystemUtilities::GetCurrentUserImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 2u);
    EXPECT_EQ(picture->GetHeight(), 1u);
    EXPECT_EQ(picture->GetBitsPerPixel(), 32u);
    const std::uint8_t* px = picture->GetPixels();
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + 8), (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 128}));

    fs::remove(face);
    EXPECT_EQ(CSystemUtilities::GetCurrentUserImage(), picture);  // kept for the process
    if (saved) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    fs::remove_all(home);
}
