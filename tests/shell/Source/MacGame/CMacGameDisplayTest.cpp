#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "Application/COskelInfo.h"
#include "Core/COskelGPU.h"
#include "Files/TovrashRegistry.h"
#include "Game/COskelGameControllers.h"
#include "MacGame/CMacGame.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinUser.h"
#include "User Interface/CHWindow.h"
#include "User Interface/COskelAlert.h"
#include "User Interface/COskelWindow.h"
#include "AppKit/NSWindow.h"
#include "User Interface/CWindowUtilities.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "Software\\Oskel\\Strevanta\\Setup";

// A Mac game with the legacy product answers under the product's key.
class DisplayGame : public CMacGame {
public:
    const char* GetPropertyString(FPropertyCode code) override {
        if (code == NFourCharCode("regk")) return kKey;
        return CMacGame::GetPropertyString(code);
    }
};

class MacGameDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/macdisplayXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOldData = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Oskel/Strevanta/Preferences Data", (mHome / "legacy").c_str());
        CMacGame::ResetWindowPlacementForTesting();
    }
    void TearDown() override {
        COskelGPU::SetCurrentGPU(nullptr);
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOldData.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOldData.c_str(), 1);
        fs::remove_all(mHome);
    }

    static void WriteFloat(const char* name, float value) {
        Tovrash::HKEY key = nullptr;
        ASSERT_EQ(Tovrash::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, Tovrash::KEY_WRITE, nullptr, &key,
                                           nullptr),
                  0);
        Tovrash::RegSetValueExA(key, name, 0, Tovrash::REG_BINARY, reinterpret_cast<const Tovrash::BYTE*>(&value),
                                sizeof value);
        Tovrash::RegCloseKey(key);
    }
    static std::vector<unsigned char> ReadBinary(const char* name) {
        Tovrash::HKEY key = nullptr;
        std::vector<unsigned char> bytes(16);
        Tovrash::DWORD type = 0, size = 16;
        if (Tovrash::RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, Tovrash::KEY_READ, &key) != 0) return {};
        if (Tovrash::RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size) != 0) size = 0;
        Tovrash::RegCloseKey(key);
        bytes.resize(size);
        return bytes;
    }

    fs::path mHome;
    std::string mOldData;
};

// Top-level windows of the emulation made on a thread of their own (window
// work is served by the main loop, which the test keeps running).
class Windows {
public:
    explicit Windows(int count) {
        mOwner = std::thread([this, count] {
            Tovrash::WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &Tovrash::DefWindowProcW;
            wc.lpszClassName = u"MacGameDisplayTest";
            Tovrash::RegisterClassExW(&wc);
            std::vector<Tovrash::HWND> made;
            for (int i = 0; i < count; ++i)
                made.push_back(Tovrash::CreateWindowExW(0, u"MacGameDisplayTest", u"game", 0, 10, 10, 300, 200,
                                                        nullptr, nullptr, nullptr, nullptr));
            mHandles = made;
            mReady = true;
            while (!mDone.load()) {
                Tovrash::MSG message;
                while (Tovrash::PeekMessageW(&message, nullptr, 0, 0, Tovrash::PM_REMOVE)) {}
                std::this_thread::yield();
            }
            for (Tovrash::HWND window : made) Tovrash::DestroyWindow(window);
            Tovrash::UnregisterClassW(u"MacGameDisplayTest", nullptr);
            mEnded = true;
        });
        while (!mReady.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
    }
    ~Windows() {
        mDone = true;
        while (!mEnded.load()) COskelApplication::RunEventLoopUntilTimeout(0.002);
        mOwner.join();
    }
    Tovrash::HWND operator[](std::size_t i) const { return mHandles[i]; }

private:
    std::thread mOwner;
    std::vector<Tovrash::HWND> mHandles;
    std::atomic<bool> mReady{false}, mDone{false}, mEnded{false};
};

bool Listens(Tovrash::HWND handle, const NListener* listener) {
    Tovrash::CHRef<Tovrash::CHWindow> window(Tovrash::CHWindow::RetainWindow(handle));
    return window && window->HasListener(listener);
}

}  // namespace

// Binding places, titles and selects the native window and moves the
// game's listener and its three event handlers from the old window to the
// new one, never registering them twice.
TEST_F(MacGameDisplay, BindingMovesHandlersAndListenerAndSelectsTheWindow) {
    Windows windows(2);
    COskelWindow* first = Tovrash::GetOskelWindow(windows[0]);
    COskelWindow* second = Tovrash::GetOskelWindow(windows[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::size_t firstOwn = first->GetHandlerCount();
    const std::size_t secondOwn = second->GetHandlerCount();
    {
        DisplayGame game;
        game.SetGameWindow(windows[0]);
        EXPECT_EQ(first->GetHandlerCount(), firstOwn + 3);
        EXPECT_TRUE(Listens(windows[0], &game));
        EXPECT_EQ(first->GetTitle(), COskelInfo::Get()->GetProductDisplayName().GetString());
        EXPECT_TRUE(first->IsActive());
        EXPECT_TRUE(first->GetNativeWindow()->isMainWindow());
        EXPECT_TRUE(first->IsVisible());

        game.SetGameWindow(windows[1]);
        game.SetGameWindow(windows[1]);
        EXPECT_EQ(first->GetHandlerCount(), firstOwn);
        EXPECT_FALSE(Listens(windows[0], &game));
        EXPECT_EQ(second->GetHandlerCount(), secondOwn + 3);
        EXPECT_TRUE(Listens(windows[1], &game));
        EXPECT_TRUE(second->IsActive());
        EXPECT_FALSE(first->IsActive());

        game.SetGameWindow(nullptr);
        EXPECT_EQ(second->GetHandlerCount(), secondOwn);
        EXPECT_FALSE(Listens(windows[1], &game));
    }
}

// The window takes the requested back-buffer size, centred on the screen
// device's visible frame; a saved placement inside the display wins, one
// partly outside (or at x = 0) is ignored and cleared.
TEST_F(MacGameDisplay, PlacementRestoresASavedFrameOrCentresTheRequestedSize) {
    Windows windows(1);
    COskelWindow* window = Tovrash::GetOskelWindow(windows[0]);
    ASSERT_NE(window, nullptr);
    const NRectangle visible = COskelDisplayManager::GetScreenDevice().GetVisibleFrame();
    const NRectangle display = COskelDisplayManager::GetScreenDevice().GetFrame();
    DisplayGame game;
    auto centred = [&](float w, float h) {
        return NRectangle(std::floor(visible.origin.x + visible.size.width / 2 - w / 2),
                          std::floor(visible.origin.y + visible.size.height / 2 - h / 2), w, h);
    };
    auto expectFrame = [&](const NRectangle& want, const char* what) {
        const NRectangle got = window->GetFrame();
        EXPECT_EQ(got.origin.x, want.origin.x) << what;
        EXPECT_EQ(got.origin.y, want.origin.y) << what;
        EXPECT_EQ(got.size.width, want.size.width) << what;
        EXPECT_EQ(got.size.height, want.size.height) << what;
    };

    game.SetGameWindow(windows[0]);  // first showing: defaults 800 x 600
    expectFrame(centred(800, 600), "defaults");

    // After the first placement a plain call changes nothing.
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kKey, "ScreenW", 1024);
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kKey, "ScreenH", 768);
    CMacGame::PositionGameWindow(false, false, false);
    expectFrame(centred(800, 600), "not forced");
    CMacGame::PositionGameWindow(true, false, false);
    expectFrame(centred(1024, 768), "forced");
    // 768 x 1024 after 1024 x 768 has the same area: the cached size holds.
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kKey, "ScreenW", 768);
    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, kKey, "ScreenH", 1024);
    CMacGame::PositionGameWindow(true, false, false);
    EXPECT_EQ(window->GetFrame().size.width, 1024);

    WriteFloat("WindowPositionX", 100);
    WriteFloat("WindowPositionY", 120);
    WriteFloat("WindowedWidth", 640);
    WriteFloat("WindowedHeight", 480);
    CMacGame::PositionGameWindow(false, false, false);
    expectFrame(NRectangle(100, 120, 640, 480), "saved");

    const struct {
        float x, y;
    } ignored[] = {{display.size.width - 100, 120}, {0, 120}, {100, 0}};
    for (const auto& placement : ignored) {
        WriteFloat("WindowPositionX", placement.x);
        WriteFloat("WindowPositionY", placement.y);
        CMacGame::PositionGameWindow(true, false, true);
        expectFrame(centred(768, 1024), "ignored");
        for (const char* name : {"WindowPositionX", "WindowPositionY", "WindowedWidth", "WindowedHeight"})
            EXPECT_EQ(ReadBinary(name), std::vector<unsigned char>(8, 0)) << name;
    }
    game.SetGameWindow(nullptr);
}

// Graphics memory against the product's minimum (4 MiB) and recommended
// (16 MiB) sizes: exactly the minimum less 1 MiB is below it.
TEST_F(MacGameDisplay, GraphicsMemoryChecks) {
    std::vector<std::string> alerts;
    COskelAlert::SetResponder([&alerts](const COskelAlert& alert) {
        alerts.push_back(alert.GetMessage().GetString());
        return std::size_t{0};
    });
    DisplayGame game;
    const struct {
        std::uint32_t megabytes;
        bool runAnyway;
        int status;
        const char* alert;
    } cases[] = {
        {3, false, -27, "kErrorBelowMinimumVRAM"},
        {3, true, 0, "kErrorBelowMinimumVRAM"},
        {4, false, 0, "kErrorBelowRecommendedVRAM"},
        {15, false, 0, "kErrorBelowRecommendedVRAM"},
        {16, false, 0, nullptr},
        {0, false, -27, "kErrorCouldNotFindGLDevice"},
    };
    for (const auto& c : cases) {
        COskelGPU::Description description;
        description.videoMemoryMB = c.megabytes;
        description.rendererName = "Test GPU";
        COskelGPU gpu(description);
        COskelGPU::SetCurrentGPU(&gpu);
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kKey, "RunEvenIfNotEnoughVRAM", c.runAnyway);
        alerts.clear();
        EXPECT_EQ(game.CheckDisplayVRAM(), c.status) << c.megabytes;
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u) << c.megabytes;
            EXPECT_EQ(alerts[0].rfind(c.alert, 0), 0u) << alerts[0];
        } else {
            EXPECT_TRUE(alerts.empty()) << c.megabytes;
        }
        COskelGPU::SetCurrentGPU(nullptr);
    }
    // A processor renderer has no graphics memory to run short of.
    COskelGPU::Description software;
    software.software = true;
    COskelGPU soft(software);
    COskelGPU::SetCurrentGPU(&soft);
    alerts.clear();
    EXPECT_EQ(game.CheckDisplayVRAM(), 0);
    EXPECT_TRUE(alerts.empty());
    COskelAlert::SetResponder(nullptr);
}

// The card record is compared and rewritten, the window background colour
// written once, the gamma table saved, and the full-screen policy follows
// "HideSystemUIInFullscreen".
TEST_F(MacGameDisplay, InitialiseDisplayRecordsTheCardAndChoosesTheFullScreenMode) {
    COskelGPU::Description description;
    description.vendorID = 0x10DE;
    description.deviceID = 0x1234;
    description.videoMemoryMB = 4096;
    description.rendererName = "Test GPU";
    COskelGPU gpu(description);
    COskelGPU::SetCurrentGPU(&gpu);
    DisplayGame game;
    EXPECT_EQ(game.CMacGame::InitialiseDisplay(), 0);
    EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kKey, "CardVendorID"), 0x10DEu);
    EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kKey, "CardDeviceID"), 0x1234u);
    EXPECT_EQ(std::string(Tovrash::GetRegistryString(HKEY_CURRENT_USER, kKey, "CardRenderer").GetUTF8()), "Test GPU");
    EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "InitialWindowBackgroundColor"),
              0xff000000u);
    EXPECT_TRUE(CWindowUtilities::mUseSystemFullscreen.load());
    EXPECT_GT(game.GetStartResolution().width, 0u);
    EXPECT_EQ(game.RestoreDisplayGammaTable(), 0);

    Tovrash::SetRegistryDWord(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "InitialWindowBackgroundColor", 7);
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kKey, "HideSystemUIInFullscreen", true);
    EXPECT_EQ(game.CMacGame::InitialiseDisplay(), 0);
    EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "InitialWindowBackgroundColor"),
              7u);
    EXPECT_FALSE(CWindowUtilities::mUseSystemFullscreen.load());
    CWindowUtilities::mUseSystemFullscreen.store(true);
    COskelDisplayManager::GetDisplayManager().RemoveListener(&game);
}

#include "User Interface/CMouseUtilities.h"

namespace {
// A product that disconnects the mouse while the pointer is hidden.
class InputGame : public DisplayGame {
public:
    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        if (code == NFourCharCode("dach")) return 1;
        return DisplayGame::GetPropertyNumber(code);
    }
};
}  // namespace

// The modifier clicks go to the emulation's configuration, a stored
// "DisableMouseClamping" overrides the product's clamping, and hiding the
// pointer disconnects the emulated mouse when the product asks for it.
TEST_F(MacGameDisplay, InitialiseInputSetsTheMousePolicies) {
    constexpr const char* kConfig = "Software\\Tovrash\\Config";
    constexpr const char* kDirectDraw = "Software\\Zulcraft\\DirectDraw\\Config";
    {
        DisplayGame game;
        EXPECT_EQ(game.InitialiseInput(), 0);
        EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kConfig, "MouseModifierMiddle"), 0x4800u);
        EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kConfig, "MouseModifierRight"), 0x9000u);
        EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kConfig, "MouseModifierLeftAndRight"), 0x2200u);
        EXPECT_TRUE(game.GetMouseController()->GetClamp());  // 'cmou'
        CMouseUtilities::DisconnectCallback.load()(false);   // not asked to disconnect
        EXPECT_TRUE(COskelMouse::Get()->IsConnected());

        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kDirectDraw, "DisableMouseClamping", true);
        EXPECT_EQ(game.InitialiseInput(), 0);
        EXPECT_FALSE(game.GetMouseController()->GetClamp());
        EXPECT_TRUE(CMouseUtilities::isClampingDisabled.load());
    }
    {
        InputGame game;
        EXPECT_EQ(game.InitialiseInput(), 0);
        CMouseUtilities::DisconnectCallback.load()(false);
        EXPECT_FALSE(COskelMouse::Get()->IsConnected());
        CMouseUtilities::DisconnectCallback.load()(true);
        EXPECT_TRUE(COskelMouse::Get()->IsConnected());
    }
    CMouseUtilities::DisconnectCallback.store(nullptr);
    CMouseUtilities::isClampingDisabled.store(false);
}

#include "CoreGraphics/CGDisplay.h"

// A screen device that went away is replaced by the main display at the
// next present, and the window is centred there again; without a noted
// reconfiguration a present changes nothing.
TEST_F(MacGameDisplay, APresentAfterLosingTheScreenDeviceMovesToTheMainDisplay) {
    CGHeadlessDisplayInfo displays[2] = {};
    displays[0] = {5, {{0, 0}, {1920, 1080}}, {{0, 0}, {0, 0}}, 1, 60, 0, 1};
    displays[1] = {6, {{1920, 0}, {1280, 1024}}, {{0, 0}, {0, 0}}, 1, 60, 0, 1};
    ASSERT_EQ(CGHeadlessSetDisplays(displays, 2), kCGErrorSuccess);
    ASSERT_EQ(COskelDisplayManager::SetScreenDevice(COskelDisplay(6)), 0);
    {
        Windows windows(1);
        COskelWindow* window = Tovrash::GetOskelWindow(windows[0]);
        ASSERT_NE(window, nullptr);
        DisplayGame game;
        game.SetGameWindow(windows[0]);
        EXPECT_GE(window->GetFrame().origin.x, 1920);  // on the second display

        int device = 0;
        game.ContextPresent(&device);
        EXPECT_GE(window->GetFrame().origin.x, 1920);
        game.SetScreenConfigChanged(true);
        game.ContextPresent(&device);
        EXPECT_TRUE(COskelDisplayManager::GetScreenDevice().IsMain());
        EXPECT_EQ(window->GetFrame().origin.x, std::floor((1920 - 800) / 2.0f));
        game.SetGameWindow(nullptr);
    }
    CGHeadlessResetDisplays();
    COskelDisplayManager::SetScreenDevice(COskelDisplayManager::GetMainScreenDevice());
}
