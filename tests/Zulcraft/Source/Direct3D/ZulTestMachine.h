#pragma once
// A machine for the Direct3D tests: a private emulated registry (with the
// switches the shell writes at start-up), a chosen current GPU and the
// headless displays, all put back afterwards.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/COskelGPU.h"
#include "CoreGraphics/CGDisplay.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/WinReg.h"
#include "User Interface/COskelDisplayManager.h"

namespace zultest {

inline constexpr char kConfigKey[] = "Software\\Zulcraft\\Direct3D\\Config";

class SavedVariable {
public:
    explicit SavedVariable(const char* name) : mName(name) {
        if (const char* value = std::getenv(name)) mValue = value;
    }
    ~SavedVariable() {
        if (mValue)
            setenv(mName, mValue->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mValue;
};

inline COskelGPU::Description GPU(const char* model, unsigned vendor, unsigned device, unsigned memoryMB,
                                  const char* coreVersion) {
    COskelGPU::Description d;
    d.modelName = model;
    d.driverClass = "amdgpu";
    d.vendorID = vendor;
    d.deviceID = device;
    d.revisionID = 0xC1;
    d.subsystemID = 0x0B36;
    d.videoMemoryMB = memoryMB;
    d.coreVersionString = coreVersion;
    return d;
}

inline CGHeadlessDisplayMode Mode(uint32_t width, uint32_t height, double refresh, uint32_t flags = 1) {
    CGHeadlessDisplayMode mode{};
    mode.width = width;
    mode.height = height;
    mode.refresh = refresh;
    mode.ioFlags = flags;
    std::strncpy(mode.encoding, "--------RRRRRRRRGGGGGGGGBBBBBBBB", sizeof mode.encoding - 1);
    return mode;
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zulXXXXXX";
        mHome = mkdtemp(pattern);
        setenv("HOME", mHome.c_str(), 1);
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        std::filesystem::create_directories(mHome / "legacy");
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Game/registry.xml", (mHome / "legacy").c_str());
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kConfigKey, "AllowD3D1x", true);
        Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kConfigKey, "AllowSM5", true);
        UseGPU(GPU("Radeon RX 6600", 0x1002, 0x73FF, 8176, "4.6 (Core Profile) Mesa 22.3.6"));
    }
    void TearDown() override {
        COskelGPU::SetCurrentGPU(nullptr);
        CGHeadlessResetDisplays();
        COskelDisplayManager::BuildDisplayList();
        COskelDisplayManager::SetScreenDevice(COskelDisplay(1));
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        std::filesystem::remove_all(mHome);
    }

    const COskelGPU& UseGPU(const COskelGPU::Description& description) {
        mGPUs.emplace_back(std::make_unique<COskelGPU>(description));
        COskelGPU::SetCurrentGPU(mGPUs.back().get());
        return *mGPUs.back();
    }

    // Display 7 of width x height at 60 Hz listing `modes`, made the screen.
    void UseDisplay(double width, double height, const std::vector<CGHeadlessDisplayMode>& modes) {
        const CGHeadlessDisplayInfo display{7, {{0, 0}, {width, height}}, {{0, 0}, {0, 0}}, 1, 60, 0, 1};
        ASSERT_EQ(CGHeadlessSetDisplays(&display, 1), kCGErrorSuccess);
        ASSERT_EQ(CGHeadlessSetDisplayModes(7, modes.data(), static_cast<uint32_t>(modes.size())), kCGErrorSuccess);
        COskelDisplayManager::BuildDisplayList();
        COskelDisplayManager::SetScreenDevice(COskelDisplay(7));
    }

private:
    SavedVariable mSavedHome{"HOME"};
    SavedVariable mSavedData{"XDG_DATA_HOME"};
    std::filesystem::path mHome;
    std::vector<std::unique_ptr<COskelGPU>> mGPUs;
};

}  // namespace zultest
