#include "User Interface/COskelDisplayManager.h"

#include <cmath>

#include "CoreGraphics/CGDisplay.h"

std::atomic<bool> COskelDisplayManager::sScreenDeviceIsUnsafe{false};
std::atomic<std::uint32_t> COskelDisplayManager::sRendererOverride{0};
std::atomic<bool> COskelDisplayManager::sUseBlankingWindows{true};

COskelDisplayManager::COskelDisplayManager() : mScreenDevice(COskelDisplay::GetMainDisplayID()) {}

COskelDisplayManager& COskelDisplayManager::GetDisplayManager() {
    // Never destroyed: game threads may still ask during process exit.
    static COskelDisplayManager* manager = new COskelDisplayManager();
    return *manager;
}

std::vector<COskelDisplayInfo> COskelDisplayManager::ReadDisplays() {
    std::vector<COskelDisplayInfo> list;
    CGDirectDisplayID ids[kMaxDisplays];
    std::uint32_t count = 0;
    if (CGGetOnlineDisplayList(kMaxDisplays, ids, &count) != kCGErrorSuccess || count == 0) return list;
    for (std::uint32_t i = 0; i < count && i < kMaxDisplays; ++i) {
        if (CGDisplayMirrorsDisplay(ids[i]) != kCGNullDirectDisplay) continue;
        COskelDisplayInfo info;
        info.display = COskelDisplay(ids[i]);
        info.valid = info.display.IsValid();
        list.push_back(info);
    }
    return list;
}

COskelDisplay COskelDisplayManager::MainOf(const std::vector<COskelDisplayInfo>& list) {
    for (const COskelDisplayInfo& info : list)
        if (info.display.IsMain()) return info.display;
    return COskelDisplay();
}

bool COskelDisplayManager::Lists(const std::vector<COskelDisplayInfo>& list, const COskelDisplay& display) {
    for (const COskelDisplayInfo& info : list)
        if (info.display.GetDisplayID() == display.GetDisplayID()) return true;
    return false;
}

void COskelDisplayManager::BuildDisplayList() {
    // Ask the platform outside the lock; only the swap is guarded.
    std::vector<COskelDisplayInfo> list = ReadDisplays();
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    self.mDisplayList.swap(list);
}

std::vector<COskelDisplayInfo> COskelDisplayManager::GetDisplayList() {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    return self.mDisplayList;
}

unsigned COskelDisplayManager::CountPickableDisplays() {
    BuildDisplayList();
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    return static_cast<unsigned>(self.mDisplayList.size());
}

bool COskelDisplayManager::PickDisplayByIndex(unsigned index) {
    BuildDisplayList();
    return SetScreenDeviceByIndex(index) == 0;
}

int COskelDisplayManager::SetScreenDeviceByIndex(unsigned index) {
    COskelDisplay chosen;
    {
        COskelDisplayManager& self = GetDisplayManager();
        std::lock_guard lock(self.mLock);
        if (index >= self.mDisplayList.size()) return -15;
        chosen = self.mDisplayList[index].display;
    }
    SetScreenDevice(chosen);
    return 0;
}

bool COskelDisplayManager::IsInDeviceList(const COskelDisplay& display) {
    return display.IsValid() && Lists(ReadDisplays(), display);
}

COskelDisplay COskelDisplayManager::GetMainScreenDevice() {
    COskelDisplayManager& self = GetDisplayManager();
    {
        std::lock_guard lock(self.mLock);
        if (!self.mDisplayList.empty()) return MainOf(self.mDisplayList);
    }
    BuildDisplayList();
    std::lock_guard lock(self.mLock);
    return MainOf(self.mDisplayList);
}

int COskelDisplayManager::SetScreenDevice(const COskelDisplay& display) {
    COskelDisplayManager& self = GetDisplayManager();
    {
        std::lock_guard lock(self.mLock);
        const std::uint32_t override = sRendererOverride.load();
        const unsigned mask = override ? override : display.GetOpenGLDisplayMask();
        if (self.mScreenDeviceSet && display.GetDisplayID() == self.mScreenDevice.GetDisplayID() &&
            mask == self.mScreenDevice.GetOpenGLDisplayMask())
            return 0;
        self.mScreenDevice = display;
        self.mScreenDevice.SetOpenGLDisplayMask(mask);
        self.mDepthSetting = 0;
        self.mAntiAliasing = 0;
        self.mScreenDeviceSet = true;
    }
    // Listeners may call back in: broadcast without the lock.
    self.BroadcastMessage(kScreenDeviceChanged);
    return 0;
}

COskelDisplay COskelDisplayManager::GetScreenDeviceSafely() {
    if (sScreenDeviceIsUnsafe.load()) {
        BuildDisplayList();
        std::lock_guard lock(mLock);
        if (!Lists(mDisplayList, mScreenDevice)) return MainOf(mDisplayList);
        return mScreenDevice;
    }
    std::lock_guard lock(mLock);
    return mScreenDevice;
}

bool COskelDisplayManager::CurrentScreenDeviceIsValid() {
    BuildDisplayList();
    COskelDisplay device;
    {
        COskelDisplayManager& self = GetDisplayManager();
        std::lock_guard lock(self.mLock);
        device = self.mScreenDevice;
    }
    return IsInDeviceList(device);
}

void COskelDisplayManager::SetRendererOverride(unsigned mask) {
    sRendererOverride.store(mask);
    COskelDisplay device;
    {
        COskelDisplayManager& self = GetDisplayManager();
        std::lock_guard lock(self.mLock);
        device = self.mScreenDevice;
    }
    SetScreenDevice(device);
}

int COskelDisplayManager::GetCurrentResolution(ResInfo& info, bool) {
    const COskelDisplay device = GetScreenDevice();
    if (!device.IsValid()) return 0;  // no current mode: the record stays
    const NSize size = device.GetSize();
    if (size.width <= 0 || size.height <= 0) return 0;
    info.scale = device.GetPhysicalScale();
    info.refresh = device.GetRefreshRate();
    info.width = static_cast<std::uint32_t>(size.width);
    info.height = static_cast<std::uint32_t>(size.height);
    info.depth = 32;
    info.flags = 0;
    info.safe = true;
    return 0;
}

bool COskelDisplayManager::IsResInfoEqual(const ResInfo& a, const ResInfo& b, bool compareRefresh) {
    return a.height == b.height && a.width == b.width && a.depth == b.depth && a.flags == b.flags &&
           (!compareRefresh || a.refresh == b.refresh);
}

std::uint32_t COskelDisplayManager::PackRefreshRate(float hz, unsigned tag) {
    const double fixed = static_cast<double>(hz) * 65536.0;
    // Out-of-range rates would be undefined as integers: they pack as 0.
    const std::uint32_t rate =
        (fixed >= 0 && fixed < 4294967296.0) ? static_cast<std::uint32_t>(fixed) : 0;
    return (static_cast<std::uint32_t>(tag) << 24) | (rate >> 8);
}

std::uint32_t COskelDisplayManager::PackRefreshRate(int rate16_16, unsigned tag) {
    return (static_cast<std::uint32_t>(tag) << 24) | (static_cast<std::uint32_t>(rate16_16) >> 8);
}

bool COskelDisplayManager::CheckVRAM(short width, short height, short depth, unsigned long long extraBytes) {
    COskelDisplayManager& self = GetDisplayManager();
    std::uint64_t memory;
    {
        std::lock_guard lock(self.mLock);
        memory = self.mGraphicsMemory;
    }
    const long long perPixel = 2LL * (depth / 8) + 2;
    const long long need = perPixel * width * height;
    if (need < 0) return false;
    // Compare without overflowing when the extra is near the top of the range.
    if (extraBytes > memory) return false;
    return memory - extraBytes >= static_cast<unsigned long long>(need);
}

void COskelDisplayManager::SetGraphicsMemory(std::uint64_t bytes) {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    self.mGraphicsMemory = bytes;
}

void COskelDisplayManager::OnDisplayReconfiguration(std::uint32_t flags) {
    if (flags & 1u) return;  // begin-configuration
    GetDisplayManager().BroadcastMessage(kDisplaysReconfigured);
}
