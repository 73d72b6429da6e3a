#pragma once
// The porting layer's one authority on the displays: the list of online
// displays, the display the game uses (the screen device) and its current
// mode. Game threads rebuild the list and ask for the screen device while the
// main thread changes them, so the state sits behind one lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

struct COskelDisplayInfo {
    COskelDisplay display;
    bool valid = false;
};

class COskelDisplayManager : public NBroadcaster {
public:
    static constexpr NBroadcastMsg kScreenDeviceChanged = NFourCharCode("OSsC");
    static constexpr NBroadcastMsg kDisplaysReconfigured = NFourCharCode("OSdR");
    static constexpr unsigned kMaxDisplays = 8;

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
    static void OnScreenDeviceMayChange() { sScreenDeviceIsUnsafe.store(true); }
    static void OnScreenDeviceMayHaveChanged() { sScreenDeviceIsUnsafe.store(false); }
    static bool CurrentScreenDeviceIsValid();
    static void SetRendererOverride(unsigned mask);
    static void SetBlankWindowsOnFullscreen(bool blank) { sUseBlankingWindows.store(blank); }
    static bool GetBlankWindowsOnFullscreen() { return sUseBlankingWindows.load(); }

    // The record of the screen device's current mode (sizes in points).
    static int GetCurrentResolution(ResInfo& info, bool withCaption = false);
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
    static COskelDisplay MainOf(const std::vector<COskelDisplayInfo>& list);
    static bool Lists(const std::vector<COskelDisplayInfo>& list, const COskelDisplay& display);

    std::mutex mLock;  // guards every field below
    COskelDisplay mScreenDevice;
    std::uint64_t mGraphicsMemory = 0;
    std::vector<COskelDisplayInfo> mDisplayList;
    std::uint32_t mDepthSetting = 0;
    std::uint32_t mAntiAliasing = 0;
    bool mFullScreen = true;
    bool mScreenDeviceSet = false;

    static std::atomic<bool> sScreenDeviceIsUnsafe;
    static std::atomic<std::uint32_t> sRendererOverride;
    static std::atomic<bool> sUseBlankingWindows;
};
