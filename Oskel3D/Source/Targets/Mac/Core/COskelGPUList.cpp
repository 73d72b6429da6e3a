// The machine's GPUs on Linux. The renderers come from Mesa through EGL
// without any window system (device enumeration, else the surfaceless
// platform); each one is asked for its names and versions with a core 3.2
// context and a legacy (compatibility) context, the way the Mac opens two
// hidden devices per renderer. The PCI identity, driver and video memory come
// from the kernel's DRM device in /sys. Without EGL the DRM devices alone are
// listed, their names "unknown".

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "Core/COskelGPU.h"
#include "System/MachineFacts.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Our own declarations of the few EGL entry points and constants we use.
using EGLDisplay = void*;
using EGLConfig = void*;
using EGLContext = void*;
using EGLSurface = void*;
using EGLDeviceEXT = void*;
using EGLint = std::int32_t;
using EGLenum = unsigned int;
using EGLBoolean = unsigned int;

constexpr EGLint kEGLNone = 0x3038;
constexpr EGLint kEGLExtensions = 0x3055;
constexpr EGLint kEGLSurfaceType = 0x3033;
constexpr EGLint kEGLPbufferBit = 0x0001;
constexpr EGLint kEGLRenderableType = 0x3040;
constexpr EGLint kEGLOpenGLBit = 0x0008;
constexpr EGLenum kEGLOpenGLAPI = 0x30A2;
constexpr EGLint kEGLContextMajorVersion = 0x3098;
constexpr EGLint kEGLContextMinorVersion = 0x30FB;
constexpr EGLint kEGLContextProfileMask = 0x30FD;
constexpr EGLint kEGLCoreProfileBit = 0x1;
constexpr EGLenum kEGLPlatformDevice = 0x313F;
constexpr EGLenum kEGLPlatformSurfaceless = 0x31DD;
constexpr EGLint kEGLDRMDeviceFile = 0x3233;
constexpr unsigned int kGLVendor = 0x1F00;
constexpr unsigned int kGLRenderer = 0x1F01;
constexpr unsigned int kGLVersion = 0x1F02;

struct EGL {
    void* (*GetProcAddress)(const char*) = nullptr;
    const char* (*QueryString)(EGLDisplay, EGLint) = nullptr;
    EGLBoolean (*Initialize)(EGLDisplay, EGLint*, EGLint*) = nullptr;
    EGLBoolean (*Terminate)(EGLDisplay) = nullptr;
    EGLBoolean (*BindAPI)(EGLenum) = nullptr;
    EGLBoolean (*ChooseConfig)(EGLDisplay, const EGLint*, EGLConfig*, EGLint, EGLint*) = nullptr;
    EGLContext (*CreateContext)(EGLDisplay, EGLConfig, EGLContext, const EGLint*) = nullptr;
    EGLBoolean (*DestroyContext)(EGLDisplay, EGLContext) = nullptr;
    EGLBoolean (*MakeCurrent)(EGLDisplay, EGLSurface, EGLSurface, EGLContext) = nullptr;
    EGLBoolean (*ReleaseThread)() = nullptr;
    EGLDisplay (*GetPlatformDisplay)(EGLenum, void*, const EGLint*) = nullptr;
    EGLBoolean (*QueryDevices)(EGLint, EGLDeviceEXT*, EGLint*) = nullptr;
    const char* (*QueryDeviceString)(EGLDeviceEXT, EGLint) = nullptr;
    const unsigned char* (*GetString)(unsigned int) = nullptr;

    bool Load() {
        // Kept loaded for the run: Mesa does not like being unloaded.
        void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        GetProcAddress = reinterpret_cast<decltype(GetProcAddress)>(dlsym(library, "eglGetProcAddress"));
        if (!GetProcAddress) return false;
        Find(QueryString, "eglQueryString");
        Find(Initialize, "eglInitialize");
        Find(Terminate, "eglTerminate");
        Find(BindAPI, "eglBindAPI");
        Find(ChooseConfig, "eglChooseConfig");
        Find(CreateContext, "eglCreateContext");
        Find(DestroyContext, "eglDestroyContext");
        Find(MakeCurrent, "eglMakeCurrent");
        Find(ReleaseThread, "eglReleaseThread");
        Find(GetPlatformDisplay, "eglGetPlatformDisplayEXT");
        Find(QueryDevices, "eglQueryDevicesEXT");
        Find(QueryDeviceString, "eglQueryDeviceStringEXT");
        Find(GetString, "glGetString");
        return QueryString && Initialize && Terminate && BindAPI && ChooseConfig && CreateContext &&
               DestroyContext && MakeCurrent && GetPlatformDisplay && GetString;
    }

    template <typename F>
    void Find(F& function, const char* name) {
        function = reinterpret_cast<F>(GetProcAddress(name));
    }
};

bool HasExtension(const char* list, const std::string& name) {
    if (!list) return false;
    const std::string all = std::string(" ") + list + " ";
    return all.find(" " + name + " ") != std::string::npos;
}

std::string Text(const unsigned char* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::uint32_t ReadHex(const std::string& path) {
    std::string text;
    if (!platform::system::ReadTextFile(path, text)) return 0;
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// "Vendor Device" from the PCI ID database when the machine has one.
std::string LookUpPCIName(std::uint32_t vendor, std::uint32_t device) {
    for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        std::ifstream file(path);
        if (!file) continue;
        char vendorKey[16], deviceKey[16];
        std::snprintf(vendorKey, sizeof vendorKey, "%04x  ", vendor);
        std::snprintf(deviceKey, sizeof deviceKey, "\t%04x ", device);
        std::string line, vendorName;
        bool inVendor = false;
        while (std::getline(file, line)) {
            if (!inVendor) {
                if (line.compare(0, 6, vendorKey) == 0) {
                    vendorName = line.substr(6);
                    inVendor = true;
                }
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            if (line[0] != '\t') break;  // the next vendor
            if (line.compare(0, 6, deviceKey) == 0) return vendorName + " " + Trimmed(line.substr(7));
        }
        return std::string();
    }
    return std::string();
}

}  // namespace

void COskelGPU::DescribeDRMCard(const std::string& card, Description& out) {
    const std::string device = card + "/device/";
    out.vendorID = ReadHex(device + "vendor");
    out.deviceID = ReadHex(device + "device");
    out.revisionID = ReadHex(device + "revision");
    out.subsystemID = ReadHex(device + "subsystem_device");
    char target[4096];
    const ssize_t length = readlink((device + "driver").c_str(), target, sizeof target - 1);
    if (length > 0) {
        std::string driver(target, static_cast<std::size_t>(length));
        out.driverClass = driver.substr(driver.rfind('/') + 1);
    }
    std::string vram;
    if (platform::system::ReadTextFile(device + "mem_info_vram_total", vram)) {
        const unsigned long long bytes = std::strtoull(vram.c_str(), nullptr, 10);
        out.videoMemoryMB = out.textureMemoryMB = static_cast<std::uint32_t>(bytes >> 20);
    }
    if (out.vendorID != 0) {
        std::string name = LookUpPCIName(out.vendorID, out.deviceID);
        if (!name.empty()) out.modelName = name;
    }
}

namespace {

std::string CardFolderOfDeviceFile(const std::string& deviceFile) {
    const std::size_t slash = deviceFile.rfind('/');
    return "/sys/class/drm/" + deviceFile.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Names and versions of the display's renderer; false when no context could be made.
bool ReadRenderer(const EGL& egl, EGLDisplay display, COskelGPU::Description& out) {
    EGLint major = 0, minor = 0;
    if (!display || !egl.Initialize(display, &major, &minor)) return false;
    bool made = false;
    if (egl.BindAPI(kEGLOpenGLAPI)) {
        const EGLint configAttributes[] = {kEGLSurfaceType, kEGLPbufferBit, kEGLRenderableType, kEGLOpenGLBit,
                                           kEGLNone};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!egl.ChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) config = nullptr;
        const EGLint core[] = {kEGLContextMajorVersion, 3, kEGLContextMinorVersion, 2, kEGLContextProfileMask,
                               kEGLCoreProfileBit, kEGLNone};
        const EGLint legacy[] = {kEGLNone};
        for (const EGLint* attributes : {core, legacy}) {
            EGLContext context = egl.CreateContext(display, config, nullptr, attributes);
            if (!context) continue;
            if (egl.MakeCurrent(display, nullptr, nullptr, context)) {
                if (attributes == core) {
                    out.rendererName = Text(egl.GetString(kGLRenderer));
                    out.vendorName = Text(egl.GetString(kGLVendor));
                    out.coreVersionString = Text(egl.GetString(kGLVersion));
                } else {
                    if (out.rendererName.empty()) out.rendererName = Text(egl.GetString(kGLRenderer));
                    if (out.vendorName.empty()) out.vendorName = Text(egl.GetString(kGLVendor));
                    out.legacyVersionString = Text(egl.GetString(kGLVersion));
                }
                made = true;
                egl.MakeCurrent(display, nullptr, nullptr, nullptr);
            }
            egl.DestroyContext(display, context);
        }
    }
    egl.Terminate(display);
    if (egl.ReleaseThread) egl.ReleaseThread();
    return made;
}

bool IsSoftwareName(const std::string& renderer) {
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
           renderer.find("swrast") != std::string::npos;
}

}  // namespace

void COskelGPU::InitGPUList(std::vector<const COskelGPU*>& list) {
    std::set<std::string> cardsSeen;
    EGL egl;
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's drivers keep blocks of their own past eglTerminate, once per
    // process; nothing of ours to free.
    __lsan::ScopedDisabler ignoreDriverBlocks;
#endif
    if (egl.Load()) {
        const char* clientExtensions = egl.QueryString(nullptr, kEGLExtensions);
        bool enumerated = false;
        if (egl.QueryDevices && egl.QueryDeviceString && HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
            EGLDeviceEXT devices[16];
            EGLint count = 0;
            if (egl.QueryDevices(16, devices, &count) && count > 0) {
                enumerated = true;
                for (EGLint i = 0; i < count; ++i) {
                    Description description;
                    const char* extensions = egl.QueryDeviceString(devices[i], kEGLExtensions);
                    description.software = HasExtension(extensions, "EGL_MESA_device_software");
                    if (HasExtension(extensions, "EGL_EXT_device_drm")) {
                        const char* file = egl.QueryDeviceString(devices[i], kEGLDRMDeviceFile);
                        if (file && *file) {
                            const std::string card = CardFolderOfDeviceFile(file);
                            if (!cardsSeen.insert(card).second) continue;  // the same GPU again
                            DescribeDRMCard(card, description);
                        }
                    }
                    const EGLint none[] = {kEGLNone};
                    EGLDisplay display = egl.GetPlatformDisplay(kEGLPlatformDevice, devices[i], none);
                    if (!ReadRenderer(egl, display, description)) continue;
                    description.software = description.software || IsSoftwareName(description.rendererName);
                    list.push_back(new COskelGPU(description));
                }
            }
        }
        if (!enumerated && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            Description description;
            const EGLint none[] = {kEGLNone};
            EGLDisplay display = egl.GetPlatformDisplay(kEGLPlatformSurfaceless, nullptr, none);
            if (ReadRenderer(egl, display, description)) {
                description.software = IsSoftwareName(description.rendererName);
                list.push_back(new COskelGPU(description));
            }
        }
    }
    // DRM cards no renderer answered for (no EGL, or a driver Mesa lacks).
    if (DIR* folder = opendir("/sys/class/drm")) {
        std::set<std::string> cards;
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.compare(0, 4, "card") == 0 && name.size() > 4 && name.find('-') == std::string::npos)
                cards.insert("/sys/class/drm/" + name);
        }
        closedir(folder);
        for (const std::string& card : cards) {
            if (cardsSeen.count(card)) continue;
            Description description;
            DescribeDRMCard(card, description);
            list.push_back(new COskelGPU(description));
        }
    }
}
