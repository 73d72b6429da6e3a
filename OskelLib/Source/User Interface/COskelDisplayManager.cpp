#include "User Interface/COskelDisplayManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "Core/COskelGPU.h"
#include "CoreGraphics/CGDisplay.h"
#include "Text/COskelStrings.h"

std::atomic<std::uint64_t> COskelDisplayManager::sChangeState{0};
std::atomic<std::uint32_t> COskelDisplayManager::sRendererOverride{0};
std::atomic<bool> COskelDisplayManager::sUseBlankingWindows{true};
std::mutex COskelDisplayManager::sGammaLock;
std::unique_ptr<GammaTable> COskelDisplayManager::sGammaTable;

bool CResInfoSort::operator()(const ResInfo& a, const ResInfo& b) const {
    if (a.width != b.width) return a.width < b.width;
    if (a.height != b.height) return a.height < b.height;
    if (a.depth != b.depth) return a.depth < b.depth;
    const auto whole = [](float hz) { return hz > 0 && hz < 4294967296.0f ? static_cast<std::uint32_t>(hz) : 0u; };
    if (whole(a.refresh) != whole(b.refresh)) return whole(a.refresh) < whole(b.refresh);
    return a.flags < b.flags;
}

COskelDisplayManager::COskelDisplayManager() : mScreenDevice(COskelDisplay::GetMainDisplayID()) {
    CGDisplayRegisterReconfigurationCallback(&ReconfigurationCallback, this);
}

void COskelDisplayManager::ReconfigurationCallback(CGDirectDisplayID, CGDisplayChangeSummaryFlags flags, void*) {
    OnDisplayReconfiguration(flags);
}

COskelDisplay COskelDisplayManager::ScreenDevice() {
    std::lock_guard lock(mLock);
    return mScreenDevice;
}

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
    std::optional<ResInfo> remembered;
    {
        std::lock_guard lock(self.mLock);
        const std::uint32_t override = sRendererOverride.load();
        const unsigned mask = override ? override : display.GetOpenGLDisplayMask();
        if (self.mScreenDeviceSet && display.GetDisplayID() == self.mScreenDevice.GetDisplayID() &&
            mask == self.mScreenDevice.GetOpenGLDisplayMask())
            return 0;
        self.mScreenDevice = display;
        self.mScreenDevice.SetOpenGLDisplayMask(mask);
        sChangeState.fetch_add(2, std::memory_order_release);  // the unsafe bit stays
        self.mDepthSetting = 0;
        self.mAntiAliasing = 0;
        self.mScreenDeviceSet = true;
        if (self.mCurrentIndex >= 0 && static_cast<std::size_t>(self.mCurrentIndex) < self.mResolutionList.size())
            remembered = self.mResolutionList[self.mCurrentIndex];
    }
    const COskelGPU* gpu = COskelGPU::GetCurrentGPU();
    SetGraphicsMemory(gpu ? std::uint64_t(gpu->GetVideoMemoryMB()) * 1048576u : 0);

    self.BuildResInfoList();
    {
        std::lock_guard lock(self.mLock);
        self.mCurrentIndex = self.mDefaultIndex;
        if (remembered) {
            for (std::size_t i = 0; i < self.mResolutionList.size(); ++i) {
                const ResInfo& entry = self.mResolutionList[i];
                if (entry.width == remembered->width && entry.height == remembered->height &&
                    std::fabs(entry.refresh - remembered->refresh) < 1.0f && entry.depth == remembered->depth) {
                    self.mCurrentIndex = static_cast<int>(i);
                    break;
                }
            }
        }
        self.mHasSafeModes = std::any_of(self.mResolutionList.begin(), self.mResolutionList.end(),
                                         [](const ResInfo& entry) { return entry.safe; });
    }
    // Listeners may call back in: broadcast without the lock.
    self.BroadcastMessage(kScreenDeviceChanged);
    return 0;
}

void COskelDisplayManager::NoteChange(bool unsafe) {
    std::uint64_t state = sChangeState.load();
    while (!sChangeState.compare_exchange_weak(
        state, ((state & ~kScreenDeviceIsUnsafe) + 2) | (unsafe ? kScreenDeviceIsUnsafe : 0))) {
    }
}

COskelDisplay COskelDisplayManager::GetScreenDeviceSafely() {
    if (ScreenDeviceIsUnsafe()) {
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

int COskelDisplayManager::GetCurrentResolution(ResInfo& info, bool withCaption) {
    GetDisplayManager().GetResolutionForMode(nullptr, info, nullptr, withCaption);
    return 0;
}

namespace {
std::uint32_t DepthOfEncoding(const char* encoding) {
    static const struct {
        const char* text;
        std::uint32_t depth;
    } kDepths[] = {{"P", 1},
                   {"PP", 2},
                   {"PPPP", 4},
                   {"PPPPPPPP", 8},
                   {"-RRRRRGGGGGBBBBB", 16},
                   {"--------RRRRRRRRGGGGGGGGBBBBBBBB", 32},
                   {"--RRRRRRRRRRGGGGGGGGGGBBBBBBBBBB", 32},
                   {"-16R16G16B16", 64},
                   {"-16FR16FG16FB16", 64},
                   {"-32FR32FG32FB32", 128},
                   {"Y4U2V2", 8},
                   {"O8", 8}};
    if (!encoding) return 0;
    for (const auto& entry : kDepths)
        if (std::strcmp(encoding, entry.text) == 0) return entry.depth;
    return 0;
}

// The localised size text is a format with two numbers. Translators write
// it, so it is never handed to printf: only integer conversions are filled
// in, "%%" becomes "%", anything else stays as written.
std::string FormatSize(const std::string& format, unsigned width, unsigned height) {
    std::string out;
    const unsigned values[2] = {width, height};
    int next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char kind = format[i + 1];
        if (kind == '%') {
            out += '%';
            ++i;
        } else if ((kind == 'd' || kind == 'u' || kind == 'i') && next < 2) {
            out += std::to_string(values[next++]);
            ++i;
        } else {
            out += '%';
        }
    }
    return out;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string Localised(const std::string& key) {
    if (key.empty()) return std::string();
    return COskelStrings::Get()->GetString(NString(key)).GetString();
}
}  // namespace

void COskelDisplayManager::GetResolutionForMode(CGDisplayModeRef mode, ResInfo& out, const ResInfo* reference,
                                                bool withCaption) {
    const COskelDisplay device = GetScreenDeviceSafely();
    CGDisplayModeRef own = nullptr;
    if (!mode) {
        if (device.IsValid()) own = CGDisplayCopyDisplayMode(static_cast<CGDirectDisplayID>(device.GetDisplayID()));
        mode = own;
    }
    if (!mode) return;  // no current mode: the record stays
    const std::uint32_t ioFlags = CGDisplayModeGetIOFlags(mode);
    out.flags = ((ioFlags & kDisplayModeStretchedFlag) ? 1u : 0u) | ((ioFlags & kDisplayModeInterlacedFlag) ? 2u : 0u);
    out.safe = (ioFlags & kDisplayModeSafeFlag) != 0;
    const double refresh = CGDisplayModeGetRefreshRate(mode);
    out.refresh = refresh > 0 ? static_cast<float>(refresh) : 60.0f;
    out.width = static_cast<std::uint32_t>(CGDisplayModeGetWidth(mode));
    out.height = static_cast<std::uint32_t>(CGDisplayModeGetHeight(mode));
    out.depth = DepthOfEncoding(CGHeadlessDisplayModePixelEncoding(mode));
    out.scale = reference ? reference->scale : device.GetPhysicalScale();
    if (withCaption)
        out.caption = GetScreenResCaption(out.width, out.height, out.depth, PackRefreshRate(out.refresh, out.flags),
                                          static_cast<float>(out.scale));
    CGDisplayModeRelease(own);
}

void COskelDisplayManager::sortResolutionList(std::vector<ResInfo>& list) {
    std::stable_sort(list.begin(), list.end(), CResInfoSort());
}

void COskelDisplayManager::BuildResInfoList() {
    ResInfo current;
    GetResolutionForMode(nullptr, current, nullptr, true);
    const double scale = current.scale;
    unsigned maxWidth, maxHeight;
    AddResolutionsCallback addResolutions;
    {
        std::lock_guard lock(mLock);
        maxWidth = mMaxWidth;
        maxHeight = mMaxHeight;
        addResolutions = mAddResolutions;
    }
    const auto limit = [scale](std::uint32_t size, unsigned maximum, unsigned floor) {
        const double scaled = size * scale;
        unsigned value = scaled > 0 && scaled < 4294967296.0 ? static_cast<unsigned>(scaled) : 0;
        if (maximum && maximum < value) value = maximum;
        return std::max(value, floor);
    };
    const unsigned widthLimit = limit(current.width, maxWidth, 1024);
    const unsigned heightLimit = limit(current.height, maxHeight, 768);

    std::vector<ResInfo> list;
    if (addResolutions) {
        VideoOptions options;
        GetOptions(options);
        addResolutions(&options, &list);
    }
    const COskelDisplay device = GetScreenDeviceSafely();
    const CGDirectDisplayID id = static_cast<CGDirectDisplayID>(device.GetDisplayID());
    std::uint32_t listed = 0;
    if (device.IsValid() && CGHeadlessCopyAllDisplayModes(id, nullptr, 0, &listed) == kCGErrorSuccess && listed) {
        std::vector<CGDisplayModeRef> modes(listed, nullptr);
        if (CGHeadlessCopyAllDisplayModes(id, modes.data(), listed, &listed) != kCGErrorSuccess) listed = 0;
        for (std::uint32_t i = 0; i < listed; ++i) {
            ResInfo record;
            GetResolutionForMode(modes[i], record, &current, true);
            CGDisplayModeRelease(modes[i]);
            if ((record.depth == 16 || record.depth == 32) && std::fabs(record.refresh - current.refresh) < 0.4f &&
                record.width <= widthLimit && record.height <= heightLimit)
                list.push_back(record);
        }
    }
    if (listed) {
        sortResolutionList(list);
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    std::lock_guard lock(mLock);
    mResolutionList.swap(list);
    mResolutionCount = static_cast<unsigned>(mResolutionList.size());
    mDefaultIndex = static_cast<int>(mResolutionCount) - 1;
}

unsigned COskelDisplayManager::GetResolutionCount() {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    return self.mResolutionCount;
}

bool COskelDisplayManager::GetResolution(unsigned index, ResInfo& out) {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    if (index >= self.mResolutionCount || index >= self.mResolutionList.size()) return false;
    out = self.mResolutionList[index];
    return true;
}

int COskelDisplayManager::GetCurrentResolutionIndex() {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    return self.mCurrentIndex;
}

bool COskelDisplayManager::HasSafeModes() {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    return self.mHasSafeModes;
}

bool COskelDisplayManager::FindClosestResolution(ResInfo& out, unsigned width, unsigned height, unsigned depth,
                                                 unsigned refresh, bool useCurrentAspect,
                                                 const ResolutionScorer& scorer) {
    COskelDisplayManager& self = GetDisplayManager();
    std::vector<ResInfo> list;
    {
        std::lock_guard lock(self.mLock);
        list.assign(self.mResolutionList.begin(),
                    self.mResolutionList.begin() + std::min<std::size_t>(self.mResolutionCount, self.mResolutionList.size()));
    }
    if (list.empty() || !scorer) return false;
    ResInfo target;
    target.width = width;
    target.height = height;
    target.depth = depth;
    target.refresh = static_cast<float>(refresh);
    float aspect = height ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    if (useCurrentAspect) {
        ResInfo current;
        GetCurrentResolution(current);
        aspect = current.height ? static_cast<float>(current.width) / static_cast<float>(current.height) : 0.0f;
    }
    unsigned best = 0xFFFFFFFFu;
    for (const ResInfo& candidate : list) {
        const unsigned score = scorer(target, candidate, aspect);
        if (score < best) {
            best = score;
            out = candidate;
        }
    }
    return best < 0xFFFFFFFFu;
}

void COskelDisplayManager::SetMaxScreenResolution(unsigned width, unsigned height) {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    self.mMaxWidth = width;
    self.mMaxHeight = height;
}

void COskelDisplayManager::SetAddResolutionsCallback(AddResolutionsCallback callback) {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    self.mAddResolutions = callback;
}

void COskelDisplayManager::ForceSupportResolution(unsigned width, unsigned height) {
    COskelDisplayManager& self = GetDisplayManager();
    {
        std::lock_guard lock(self.mLock);
        for (const ResInfo& entry : self.mResolutionList)
            if (entry.width == width && entry.height == height) return;
    }
    ResInfo record;
    GetCurrentResolution(record, true);
    record.width = width;
    record.height = height;
    std::lock_guard lock(self.mLock);
    for (const ResInfo& entry : self.mResolutionList)  // another thread may have added it meanwhile
        if (entry.width == width && entry.height == height) return;
    self.mResolutionList.push_back(record);
    self.mResolutionCount += 1;
}

int COskelDisplayManager::InitialiseDisplayCaptions(unsigned enabled, const char* widthHeightKey,
                                                    const char* refreshKey, const char* stretchedKey,
                                                    const char* thousandsKey, const char* millionsKey) {
    COskelDisplayManager& self = GetDisplayManager();
    std::lock_guard lock(self.mLock);
    self.mCaptionsEnabled = enabled;
    const char* keys[5] = {widthHeightKey, refreshKey, stretchedKey, thousandsKey, millionsKey};
    for (int i = 0; i < 5; ++i) self.mCaptionKeys[i] = keys[i] ? keys[i] : "";
    return 0;
}

std::string COskelDisplayManager::GetScreenResCaption(unsigned width, unsigned height, unsigned depth,
                                                      unsigned packedRefresh, float) {
    std::string keys[5];
    {
        COskelDisplayManager& self = GetDisplayManager();
        std::lock_guard lock(self.mLock);
        if (!self.mCaptionsEnabled) return std::string();
        for (int i = 0; i < 5; ++i) keys[i] = self.mCaptionKeys[i];
    }
    std::string caption;
    const auto append = [&caption](const std::string& text) {
        if (!caption.empty()) caption += ' ';
        caption += text;
    };
    if (width && height) caption = FormatSize(Localised(keys[0]), width, height);
    if (packedRefresh & 0xFFFFFFu) {
        const unsigned whole = (packedRefresh >> 8) & 0xFFFFu;
        const unsigned tenths = static_cast<unsigned>((packedRefresh & 0xFFu) / 256.0 * 10);
        const std::string rate = tenths ? std::to_string(whole) + "." + std::to_string(tenths) : std::to_string(whole);
        append(ReplaceAll(Localised(keys[1]), "%S", rate));
    }
    if ((packedRefresh >> 24) & 1u) append(Localised(keys[2]));
    if (depth) {
        if (caption.empty())
            caption = Localised(depth == 16 ? keys[3] : keys[4]);
        else
            caption += ", " + std::to_string(depth);
    }
    return caption;
}

void COskelDisplayManager::GetOptions(VideoOptions& options) {
    COskelDisplayManager& self = GetDisplayManager();
    ResInfo current;
    current.width = options.width;
    current.height = options.height;
    GetCurrentResolution(current, false);
    ResInfo chosen = current;
    std::uint32_t depthSetting;
    {
        std::lock_guard lock(self.mLock);
        if (self.mCurrentIndex >= 0 && static_cast<unsigned>(self.mCurrentIndex) < self.mResolutionCount &&
            static_cast<std::size_t>(self.mCurrentIndex) < self.mResolutionList.size())
            chosen = self.mResolutionList[self.mCurrentIndex];
        depthSetting = self.mDepthSetting;
        options.fsaaLevel = self.mAntiAliasing;
        options.fullScreen = self.mFullScreen;
    }
    options.width = chosen.width;
    options.height = chosen.height;
    options.refreshRate = PackRefreshRate(chosen.refresh, 0);
    options.depth = depthSetting == 1 ? current.depth : 32;
    options.backingScaleFactor = GetScreenDevice().GetPhysicalScale();
}

void COskelDisplayManager::SetOptions(const VideoOptions& options) {
    COskelDisplayManager& self = GetDisplayManager();
    float rate = static_cast<float>(options.refreshRate & 0xFFFFFFu) / 256.0f;
    if (rate == 0) rate = GetScreenDevice().GetRefreshRate();
    std::lock_guard lock(self.mLock);
    for (std::size_t i = 0; i < self.mResolutionList.size() && i < self.mResolutionCount; ++i) {
        const ResInfo& entry = self.mResolutionList[i];
        if (entry.width == options.width && entry.height == options.height && entry.depth == options.depth &&
            std::fabs(entry.refresh - rate) < 1.0f) {
            self.mCurrentIndex = static_cast<int>(i);
            break;
        }
    }
    self.mDepthSetting = 32;
    self.mAntiAliasing = options.fsaaLevel;
    self.mFullScreen = options.fullScreen;
}

int COskelDisplayManager::GetGammaTable(const COskelDisplay& display, GammaTable& table) {
    std::uint32_t count = 0;
    const CGError status = CGGetDisplayTransferByTable(static_cast<CGDirectDisplayID>(display.GetDisplayID()), 256,
                                                       table.red, table.green, table.blue, &count);
    table.count = status == kCGErrorSuccess ? count : 0;
    return status;
}

int COskelDisplayManager::SetGammaTable(const COskelDisplay& display, const GammaTable& table) {
    GammaTable copy;
    {
        std::lock_guard lock(sGammaLock);
        if (!sGammaTable) sGammaTable = std::make_unique<GammaTable>(GammaTable{});
        *sGammaTable = table;
        copy = table;
    }
    // A count beyond the arrays would read past them: write what they hold.
    const std::uint32_t count = std::min<std::uint32_t>(copy.count, 256);
    return CGSetDisplayTransferByTable(static_cast<CGDirectDisplayID>(display.GetDisplayID()), count, copy.red,
                                       copy.green, copy.blue);
}

int COskelDisplayManager::RestoreLastGammaTable(const COskelDisplay& display) {
    GammaTable copy;
    {
        std::lock_guard lock(sGammaLock);
        if (!sGammaTable) return 0;
        copy = *sGammaTable;
    }
    const std::uint32_t count = std::min<std::uint32_t>(copy.count, 256);
    return CGSetDisplayTransferByTable(static_cast<CGDirectDisplayID>(display.GetDisplayID()), count, copy.red,
                                       copy.green, copy.blue);
}

void COskelDisplayManager::ResetUserGammaTable() {
    {
        std::lock_guard lock(sGammaLock);
        if (!sGammaTable) return;
    }
    CGDisplayRestoreColorSyncSettings();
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
