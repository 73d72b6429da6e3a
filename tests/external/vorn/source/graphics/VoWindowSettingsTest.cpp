// The window settings' defaults and the process-wide sizes behind them.

#include "graphics/VoWindowSettings.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn;

TEST(VoWindowSettings, DesktopKeepsTheWidestAndPixelAspectFollowsTheDisplay) {
    voSetDesktopResolution(1600, 900);
    voSetDesktopResolution(1280, 1024);  // narrower: ignored
    std::uint32_t width = 0, height = 0;
    voGetDesktopResolution(width, height);
    EXPECT_EQ(width, 1600u);
    EXPECT_EQ(height, 900u);
    voSetDesktopResolution(3840, 2160);
    voGetDesktopResolution(width, height);
    EXPECT_EQ(width, 3840u);
    EXPECT_EQ(height, 2160u);

    voSetWindowResolution(1280, 1024, true);
    const struct {
        const char* aspect;
        std::uint32_t width, height;
        float ratio;
    } cases[] = {
        {"16:9", 1920, 1080, 1.0f},        {"16:9", 1280, 1024, (16.0f / 9.0f) / 1.25f},
        {"4:3", 1920, 1080, (4.0f / 3.0f) / (16.0f / 9.0f)}, {nullptr, 1280, 1024, 1.0f},
        {"", 1280, 1024, 1.0f},            {"wide", 1280, 1024, 1.0f},
        {"16:0", 1280, 1024, 1.0f},        {"-4:3", 1280, 1024, 1.0f},
        {"16:9", 0, 1024, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(voCalculatePixelAspectRatio(c.aspect, c.width, c.height), c.ratio)
            << (c.aspect ? c.aspect : "(null)") << " " << c.width << "x" << c.height;
    // In a window pixels are square.
    voSetWindowResolution(1280, 1024, false);
    EXPECT_FLOAT_EQ(voCalculatePixelAspectRatio("16:9", 1280, 1024), 1.0f);
    bool fullscreen = true;
    voGetWindowResolution(width, height, fullscreen);
    EXPECT_FALSE(fullscreen);
    EXPECT_EQ(width, 1280u);

    const VoWindowSettings defaults;
    EXPECT_EQ(defaults.m_backgroundColour, 0xff191964u);
    EXPECT_EQ(defaults.m_refreshRate, 60u);
    EXPECT_EQ(defaults.getRenderType(), 0);
    EXPECT_FLOAT_EQ(defaults.m_gamma, 0.8f);
    EXPECT_EQ(defaults.m_title, nullptr);
}

}  // namespace
