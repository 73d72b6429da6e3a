#include "System/CSystemUtilities.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "AppKit/NSImage.h"
#include "CoreGraphics/CGImage.h"
#include "Graphics/CImage.h"
#include "NSWrappers.h"
#include "System/MachineFacts.h"
#include "System/OSVersion.h"
#include "System/SystemServices.h"
#include "Threads/MainThread.h"

namespace ps = platform::system;

namespace {

const OSStatus kIOErr = -36;
const OSStatus kCoreFoundationUnknownErr = -4960;

CString FromUTF8(const std::string& text) { return CString(NString(text)); }
CString Literal(const char* text) { return CString::CreateFromStringLiteral(text); }

// The presentation of the menu bar and Dock. Linux desktops have neither;
// the mode is kept so that full-screen handling can ask what it asked for.
std::atomic<UInt32> sSystemUIMode{0};
std::atomic<UInt32> sSystemUIOptions{0};

void* AllocateBlock(CFIndex size, CFOptionFlags, void*) { return std::malloc(static_cast<size_t>(size)); }
void* ReallocateBlock(void* block, CFIndex size, CFOptionFlags, void*) {
    return std::realloc(block, static_cast<size_t>(size));
}
void DeallocateBlock(void* block, void*) { std::free(block); }

using FreeFunction = void (*)(void*);
std::atomic<FreeFunction> sSystemFree{nullptr};

}  // namespace

int CSystemUtilities::GetSystemVersionMajor() { return ps::GetConfiguredOSVersion().major; }
int CSystemUtilities::GetSystemVersionMinor() { return ps::GetConfiguredOSVersion().minor; }
int CSystemUtilities::GetSystemVersionPatch() { return ps::GetConfiguredOSVersion().patch; }

CString CSystemUtilities::GetBuildNumberAsString() {
    std::string release = ps::ReadKernelRelease();
    if (release.empty()) return Literal("???");
    return FromUTF8(release.substr(0, 256));
}

CString CSystemUtilities::GetModelName() {
    std::string model = ps::ReadModelName();
    return model.empty() ? Literal("N/A") : FromUTF8(model);
}

CString CSystemUtilities::GetArchitectureString() {
    std::string architecture = ps::ReadArchitecture();
    return architecture.empty() ? Literal("Unknown") : FromUTF8(architecture);
}

CString CSystemUtilities::GetCPUBrandString() {
    std::string brand = ps::ReadCpuBrand();
    if (!brand.empty()) return FromUTF8(brand);
    CString generic = Literal("Generic CPU ");
    generic.Append(GetArchitectureString());
    generic.Append(Literal(" @ "));
    generic.Append(CString(static_cast<unsigned long long>(GetCPUSpeedMHz())));
    return generic;
}

UInt64 CSystemUtilities::GetCPUSpeedMHz() { return ps::ReadCpuClockHz() / 1000000u; }

UInt64 CSystemUtilities::GetPhysicalMemory() { return ps::ReadPhysicalMemoryBytes(); }

SInt32 CSystemUtilities::GetNumCPUs() { return GetNumLogicalCPUs(); }

SInt32 CSystemUtilities::GetNumLogicalCPUs() {
    int count = ps::ReadLogicalCpuCount();
    return count > 0 ? count : 1;  // we run on at least one
}

SInt32 CSystemUtilities::GetNumPhysicalCPUs() {
    int count = ps::ReadPhysicalCoreCount();
    return count > 0 ? count : GetNumLogicalCPUs();
}

SInt64 CSystemUtilities::GetVMSize() { return ps::ReadVirtualMemorySize(); }

OSStatus CSystemUtilities::GetPowerInfo(CSUPowerDesc& description) {
    description = CSUPowerDesc();
    std::vector<ps::PowerSource> sources;
    if (!ps::ReadPowerSources(sources)) return kIOErr;
    if (sources.empty()) return 0;

    const ps::PowerSource& first = sources.front();
    description.hasPowerSource = true;
    if (first.isPresent) description.powerSourceState = FromUTF8(first.state);
    description.maxCapacity = first.maxCapacity;
    description.currentCapacity = first.currentCapacity;
    // Linux gives no estimate for the direction it is not going: leave 0.
    if (first.timeToEmpty >= 0) description.timeToEmpty = first.timeToEmpty;
    if (first.timeToFullCharge >= 0) description.timeToFullCharge = first.timeToFullCharge;
    description.isCharging = first.isCharging;
    description.isFullyCharged = description.currentCapacity == description.maxCapacity;
    return 0;
}

void CSystemUtilities::GetSystemUIModeForFlags(SystemUIFlags flags, UInt32& mode, UInt32& options) {
    options = 0;
    switch (flags) {
        case 1: mode = 1; break;  // content suppressed
        case 2: mode = 2; break;  // content hidden
        case 3: mode = 3; break;  // all hidden
        case 4: mode = 4; break;  // all suppressed
        case 5: mode = 3; options = 1; break;  // all hidden, menu bar shows at the top edge
        default: mode = 0; break;  // normal
    }
}

OSStatus CSystemUtilities::SetSystemUIVisible(SystemUIFlags flags) {
    UInt32 mode = 0, options = 0;
    GetSystemUIModeForFlags(flags, mode, options);
    OSStatus status = 0;
    RunOnMainThreadSync([&] {
        sSystemUIMode.store(mode);
        sSystemUIOptions.store(options);
        status = 0;
    });
    return status;
}

void CSystemUtilities::GetSystemUIMode(UInt32& mode, UInt32& options) {
    mode = sSystemUIMode.load();
    options = sSystemUIOptions.load();
}

CString CSystemUtilities::GetCurrentUserName(bool shortName) {
    ps::UserAccount user;
    if (!ps::ReadCurrentUser(user)) return CString();
    return FromUTF8(shortName ? user.shortName : user.fullName);
}

CImage* CSystemUtilities::GetCurrentUserImage() {
    static std::mutex lock;
    static CImage* picture = nullptr;  // kept for the life of the process
    std::lock_guard<std::mutex> guard(lock);
    if (picture) return picture;

    // Linux desktops keep the account picture as ~/.face (PNG or JPEG).
    std::string path = ps::UserPicturePath();
    if (path.empty()) return nullptr;
    NSImage* image = NSImage::CreateWithContentsOfFile(path.c_str());
    if (!image) return nullptr;
    auto* made = new CImage(0, 0, 32, 1);
    OSStatus status = made->CreateFromCGImageRef(GetCGImageRefFromNSImage(image));
    image->Release();
    if (status != 0) {
        delete made;
        return nullptr;  // tried again next time
    }
    picture = made;
    return picture;
}

CString CSystemUtilities::GetMachineName() { return FromUTF8(ps::ReadHostName()); }

// Linux keyboards have no system-wide function-key preference.
bool CSystemUtilities::IsFnStateOn() { return false; }

CFDataRef CSystemUtilities::CreateMACAddressData() {
    std::vector<std::uint8_t> address;
    if (!ps::ReadHardwareAddress("en0", address)) return nullptr;
    return CFDataCreate(GetCFAllocator(), address.data(), static_cast<CFIndex>(address.size()));
}

CString CSystemUtilities::SystemOutput(const std::vector<CString>& arguments) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size());
    for (const CString& argument : arguments) argv.emplace_back(argument.GetUTF8());
    std::string output;
    if (!ps::RunProgramForOutput(argv, output)) return CString();
    return FromUTF8(output);
}

CFAllocatorRef CSystemUtilities::GetCFAllocator() {
    static const CFAllocatorRef allocator = [] {
        CFAllocatorContext context{};
        context.version = 0;
        context.allocate = AllocateBlock;
        context.reallocate = ReallocateBlock;
        context.deallocate = DeallocateBlock;
        return CFAllocatorCreate(kCFAllocatorDefault, &context);
    }();
    return allocator;
}

OSStatus CSystemUtilities::LoadFrameworkBundle(const CString& name,
                                               std::unique_ptr<ps::SystemLibrary>& bundle) {
    bundle = ps::SystemLibrary::Open(name.GetUTF8());
    return bundle ? 0 : kCoreFoundationUnknownErr;
}

void* CSystemUtilities::GetFrameworkFunction(const CString& framework, const CString& function) {
    std::unique_ptr<ps::SystemLibrary> bundle;
    if (LoadFrameworkBundle(framework, bundle) != 0) return nullptr;
    return bundle->Find(function.GetUTF8());
}

void CSystemUtilities::BsdFree(void* block) {
    FreeFunction systemFree = sSystemFree.load(std::memory_order_acquire);
    if (!systemFree) {
        // Racing first calls look it up twice and store the same address.
        systemFree = reinterpret_cast<FreeFunction>(
            GetFrameworkFunction(Literal("System.framework"), Literal("free")));
        if (!systemFree) return;
        sSystemFree.store(systemFree, std::memory_order_release);
    }
    systemFree(block);
}
