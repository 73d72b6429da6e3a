#include <gtest/gtest.h>

#include <string>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextReader.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

void readText(Document& document, const std::string& text) {
    document.init(&pool());
    VoStreamMemoryRO in(const_cast<char*>(text.data()), text.size());
    VoXmlTextReader reader(in, pool(), 2816);
    ASSERT_EQ(document.read(reader), VO_EOK) << text;
}

std::string config(const char* fullscreen, unsigned w, unsigned h, unsigned rate, const char* ms = "0") {
    return "<hardware_settings_config version='21'><graphics_card><resolution width='" + std::to_string(w) +
           "' height='" + std::to_string(h) + "' fullscreen='" + fullscreen + "' multisampling='" + ms +
           "'><refreshRate rate='" + std::to_string(rate) + "'/></resolution></graphics_card></hardware_settings_config>";
}

// A 1920x1080 screen listing 4:3 and 16:9 modes.
std::string machine(const std::string& cardAttributes = "") {
    return "<hardware_settings_info><graphics_card native_width='1920' native_height='1080' " + cardAttributes +
           "><resolution width='800' height='600'><refreshRate rate='60'/></resolution>"
           "<resolution width='1024' height='768'><refreshRate rate='60'/></resolution>"
           "<resolution width='1920' height='1080'><refreshRate rate='60'/></resolution>"
           "<resolution width='3840' height='1080'><refreshRate rate='60'/></resolution>"
           "<capabilities><multisampling><mode name='off'/><mode name='cmaa'/><mode name='4xmsaa'/></multisampling>"
           "</capabilities></graphics_card></hardware_settings_info>";
}

const char kPresets[] = "<hardware_settings_options><category name='multisampling'><option name='off'>"
                        "<graphics_card><resolution multisampling='0'/></graphics_card></option></category>"
                        "</hardware_settings_options>";

std::string mode(const Config& c) {
    NodeTrotter resolution = c.get("graphics_card").get("resolution");
    NodeTrotter refresh = resolution;
    refresh.get("refreshRate");
    unsigned w = 0, h = 0, r = 0;
    resolution.getUint("width", w);
    resolution.getUint("height", h);
    refresh.getUint("rate", r);
    return std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(r);
}

}  // namespace

TEST(HardwareSettingsConfig, VersionAndDisplayMode) {
    Config c;
    EXPECT_EQ(c.getVersion(), -1);
    readText(c, "<hardware_settings_config><graphics_card><resolution/></graphics_card></hardware_settings_config>");
    EXPECT_EQ(c.getVersion(), -1);
    c.setDisplayMode(1280, 720, 60);  // no refreshRate: unchanged
    EXPECT_EQ(mode(c), "0x0@0");
    readText(c, config("true", 1, 2, 3));
    EXPECT_EQ(c.getVersion(), 21);
    c.setDisplayMode(1280, 720, 60);
    EXPECT_EQ(mode(c), "1280x720@60");
}

TEST(HardwareSettingsConfig, DefaultResolutionFollowsRating) {
    struct Case {
        const char* cardAttributes;
        const char* expected;
    } cases[] = {
        {"rating='2'", "1024x768@60"},
        {"rating='1'", "800x600@60"},
        {"", "800x600@60"},
        {"rating='3'", "1920x1080@60"},
        {"rating='4' default_width='1000' default_height='760' default_multisampling='cmaa'", "1024x768@60"},
    };
    for (const Case& c : cases) {
        Info info;
        readText(info, machine(c.cardAttributes));
        Config cfg;
        readText(cfg, config("true", 7, 7, 7));
        cfg.selectDefaultResolution(info);
        EXPECT_EQ(mode(cfg), c.expected) << c.cardAttributes;
        int rating = 0;
        EXPECT_TRUE(cfg.get("graphics_card").getInt("rating", rating));
    }
    Info info;
    readText(info, machine("default_multisampling='cmaa'"));
    Config cfg;
    readText(cfg, config("true", 7, 7, 7));
    cfg.selectDefaultResolution(info);
    const char* ms = nullptr;
    EXPECT_TRUE(NodeTrotter(cfg.get("graphics_card")).get("resolution").getString("multisampling", ms));
    EXPECT_STREQ(ms, "cmaa");
}

TEST(HardwareSettingsConfig, RestrictKeepsListedModesAndRepairsOthers) {
    Options options;
    readText(options, kPresets);
    Info info;
    readText(info, machine("rating='1'"));
    struct Case {
        std::string config;
        const char* mode;
        const char* multisampling;
    } cases[] = {
        {config("false", 1234, 567, 60, "4XMSAA"), "1234x567@60", "4XMSAA"},  // windowed: left alone
        {config("true", 3840, 1080, 60, "0"), "3840x1080@60", "0"},
        {config("true", 1920, 1080, 75, "8xcsaa"), "800x600@60", "0"},
        {config("true", 1920, 0, 60, "cmaa"), "800x600@60", "cmaa"},
    };
    for (const Case& c : cases) {
        Config cfg;
        readText(cfg, c.config);
        info.restrict(cfg, options);
        EXPECT_EQ(mode(cfg), c.mode) << c.config;
        const char* ms = nullptr;
        NodeTrotter(cfg.get("graphics_card")).get("resolution").getString("multisampling", ms);
        EXPECT_STREQ(ms, c.multisampling) << c.config;
    }
    Config rootless;
    info.restrict(rootless, options);
    // A configuration with no multisampling value gets the preset's.
    Config bare;
    readText(bare, "<hardware_settings_config/>");
    info.restrict(bare, options);
    const char* ms = nullptr;
    EXPECT_TRUE(NodeTrotter(bare.get("graphics_card")).get("resolution").getString("multisampling", ms));
    EXPECT_STREQ(ms, "0");
}
