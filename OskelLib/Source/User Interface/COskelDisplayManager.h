#pragma once
// The porting layer's one authority on the displays: the list of online
// displays, the display the game uses (the screen device) and its current
// mode. Game threads rebuild the list and ask for the screen device while the
// main thread changes them, so the state sits behind one lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreGraphics/CGDisplay.h"
#include "Dizi/NBroadcaster.h"
#include "User Interface/COskelDisplay.h"

// One resolution record; equal when every field but the caption is.
struct ResInfo {
    double scale = 1;
    float refresh = 60;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t depth = 0;
    std::uint32_t flags = 0;  // 1 stretched, 2 interlaced
    bool safe = false;
    std::string caption;

    bool operator==(const ResInfo& other) const {
        return scale == other.scale && refresh == other.refresh && height == other.height && width == other.width &&
               depth == other.depth && flags == other.flags && safe == other.safe;
    }
};

// Ascending by width, height, depth, whole hertz, then flags.
struct CResInfoSort {
    bool operator()(const ResInfo& a, const ResInfo& b) const;
};

// The video options exchanged with the dialogs and the registry code;
// zero-filled until filled in.
struct VideoOptions {
    double backingScaleFactor = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;        // bits per pixel
    std::uint32_t refreshRate = 0;  // packed: 1/256 Hz, tag in the top byte
    std::uint32_t fsaaLevel = 0;
    bool fullScreen = false;

    bool operator==(const VideoOptions& other) const {
        return backingScaleFactor == other.backingScaleFactor && width == other.width && height == other.height &&
               depth == other.depth && refreshRate == other.refreshRate && fsaaLevel == other.fsaaLevel &&
               fullScreen == other.fullScreen;
    }
    bool operator!=(const VideoOptions& other) const { return !(*this == other); }
};

struct GammaTable {
    float red[256];
    float green[256];
    float blue[256];
    std::uint32_t count;
};

struct COskelDisplayInfo {
    COskelDisplay display;
    bool valid = false;
};

class COskelDisplayManager : public NBroadcaster {
public:
    static constexpr NBroadcastMsg kScreenDeviceChanged = NFourCharCode("OSsC");
    static constexpr NBroadcastMsg kDisplaysReconfigured = NFourCharCode("OSdR");
    static constexpr unsigned kMaxDisplays = 8;
    // May add entries to the list before the platform's modes are added.
    using AddResolutionsCallback = void (*)(VideoOptions* options, std::vector<ResInfo>* list);
    // (target, candidate, aspect ratio): lower is better; 0xFFFFFFFF refuses.
    using ResolutionScorer = std::function<unsigned(const ResInfo&, const ResInfo&, float)>;

    static COskelDisplayManager& GetDisplayManager();
    static NBroadcaster& GetMsgBroadcaster() { return GetDisplayManager(); }

    // Online displays that mirror no other display, in the platform's order.
    static void BuildDisplayList();
    static std::vector<COskelDisplayInfo> GetDisplayList();
    static unsigned CountPickableDisplays();
    static bool PickDisplayByIndex(unsigned index);
    // -15 when the index is beyond the list (nothing changes), else 0.
    static int SetScreenDeviceByIndex(unsigned index);
    static bool IsInDeviceList(const COskelDisplay& display);
    // A display with no id when no listed display is the main one.
    static COskelDisplay GetMainScreenDevice();
    static int SetScreenDevice(const COskelDisplay& display);
    static COskelDisplay GetScreenDevice() { return GetDisplayManager().GetScreenDeviceSafely(); }
    COskelDisplay GetScreenDeviceSafely();
    static void OnScreenDeviceMayChange() { NoteChange(true); }
    static void OnScreenDeviceMayHaveChanged() { NoteChange(false); }
    // Grows whenever the screen device, the displays or the pointer change,
    // so what is derived from them (the pointer in the device's pixels) may
    // be kept while it stays the same; 0 while the screen device may be
    // changing, when nothing may be kept. Every posted message asks: two
    // loads, inline.
    static std::uint64_t GetChangeCount() {
        const std::uint64_t state = sChangeState.load(std::memory_order_acquire);
        if (state & kScreenDeviceIsUnsafe) return 0;
        // Both only grow and the back end's starts above 0: their sum
        // changes whenever either does and is never 0.
        return state + CGHeadlessChangeCount();
    }
    static bool CurrentScreenDeviceIsValid();
    static void SetRendererOverride(unsigned mask);
    static void SetBlankWindowsOnFullscreen(bool blank) { sUseBlankingWindows.store(blank); }
    static bool GetBlankWindowsOnFullscreen() { return sUseBlankingWindows.load(); }

    // The record of the screen device's current mode (sizes in points).
    static int GetCurrentResolution(ResInfo& info, bool withCaption = false);
    // Rebuilds the resolution list from the screen device's modes.
    void BuildResInfoList();
    // A null mode is the screen device's current one; with no mode at all
    // the record is left unchanged.
    void GetResolutionForMode(CGDisplayModeRef mode, ResInfo& out, const ResInfo* reference, bool withCaption);
    static void sortResolutionList(std::vector<ResInfo>& list);
    static unsigned GetResolutionCount();
    static bool GetResolution(unsigned index, ResInfo& out);
    static int GetCurrentResolutionIndex();
    static bool FindClosestResolution(ResInfo& out, unsigned width, unsigned height, unsigned depth, unsigned refresh,
                                      bool useCurrentAspect, const ResolutionScorer& scorer);
    static void SetMaxScreenResolution(unsigned width, unsigned height);
    static void ForceSupportResolution(unsigned width, unsigned height);
    static void SetAddResolutionsCallback(AddResolutionsCallback callback);
    static bool HasSafeModes();
    static int InitialiseDisplayCaptions(unsigned enabled, const char* widthHeightKey, const char* refreshKey,
                                         const char* stretchedKey, const char* thousandsKey, const char* millionsKey);
    static std::string GetScreenResCaption(unsigned width, unsigned height, unsigned depth, unsigned packedRefresh,
                                           float scale);

    static void GetOptions(VideoOptions& options);
    static void SetOptions(const VideoOptions& options);

    static int GetGammaTable(const COskelDisplay& display, GammaTable& table);
    static int SetGammaTable(const COskelDisplay& display, const GammaTable& table);
    static int RestoreLastGammaTable(const COskelDisplay& display);
    static void ResetUserGammaTable();
    static bool IsResInfoEqual(const ResInfo& a, const ResInfo& b, bool compareRefresh);
    // (tag << 24) | (rate x 65536 truncated, shifted right by 8).
    static std::uint32_t PackRefreshRate(float hz, unsigned tag);
    static std::uint32_t PackRefreshRate(int rate16_16, unsigned tag);
    // Whether the graphics memory holds a w x h x d screen plus `extraBytes`.
    static bool CheckVRAM(short width, short height, short depth, unsigned long long extraBytes);
    static void SetGraphicsMemory(std::uint64_t bytes);

    // Platform reconfiguration notice: broadcasts "OSdR" unless the flags
    // carry the begin-configuration bit.
    static void OnDisplayReconfiguration(std::uint32_t flags);

private:
    COskelDisplayManager();
    ~COskelDisplayManager() override = default;

    static std::vector<COskelDisplayInfo> ReadDisplays();
    static void ReconfigurationCallback(CGDirectDisplayID display, CGDisplayChangeSummaryFlags flags, void* self);
    COskelDisplay ScreenDevice();
    static COskelDisplay MainOf(const std::vector<COskelDisplayInfo>& list);
    static bool Lists(const std::vector<COskelDisplayInfo>& list, const COskelDisplay& display);

    std::mutex mLock;  // guards every field below
    COskelDisplay mScreenDevice;
    std::uint64_t mGraphicsMemory = 0;
    std::vector<COskelDisplayInfo> mDisplayList;
    std::vector<ResInfo> mResolutionList;
    unsigned mResolutionCount = 0;
    bool mHasSafeModes = false;
    unsigned mMaxWidth = 0;
    unsigned mMaxHeight = 0;
    AddResolutionsCallback mAddResolutions = nullptr;
    int mCurrentIndex = 0;
    int mDefaultIndex = 0;
    unsigned mCaptionsEnabled = 0;
    std::string mCaptionKeys[5];
    std::uint32_t mDepthSetting = 0;
    std::uint32_t mAntiAliasing = 0;
    bool mFullScreen = true;
    bool mScreenDeviceSet = false;

    // The screen device's changes count in steps of 2 above the low bit,
    // which is set while the screen device may be changing: one word, so a
    // reader learns both from one load.
    static constexpr std::uint64_t kScreenDeviceIsUnsafe = 1;
    static std::atomic<std::uint64_t> sChangeState;
    static bool ScreenDeviceIsUnsafe() { return sChangeState.load() & kScreenDeviceIsUnsafe; }
    static void NoteChange(bool unsafe);
    static std::atomic<std::uint32_t> sRendererOverride;
    static std::atomic<bool> sUseBlankingWindows;
    static std::mutex sGammaLock;
    static std::unique_ptr<GammaTable> sGammaTable;  // the last one set, kept for the run
};
