// The registry's quality level names and the hardware-settings configuration.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"
#include "Game/COskelGraphicsQuality.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemorySystem.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

namespace fs = std::filesystem;
namespace hw = vorn::hardwareSettings;

namespace {

// A private registry and a configuration with the nodes the rows name.
class GraphicsQuality : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oskelqualityXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Test/registry.xml", (mHome / "legacy").c_str());
        COskelGameProperties::Get()->SetProperty(COskelGameProperties::kFPropertyAppRegistry,
                                                 "Software\\Company Name\\Test\\Setup");
        config.init(vorn::VoMemorySystem::getSingleton());
        for (const char* name : {"night_lighting", "shadows", "advanced_fog", "particles", "crowd", "cloth",
                                 "dynamic_ambient_occ", "dynamic_ambient_occ_soft", "groundcover", "vehicles", "track",
                                 "trees", "objects", "envmap", "water", "mirrors", "skidmarks", "textures", "shaders",
                                 "anisotropic", "second_screen"})
            config.getRoot()->addNode(name);
        hw::Node* card = config.getRoot()->addNode("graphics_card");
        for (const char* name : {"advanced", "avsm", "intel"}) card->addNode(name);
    }
    void TearDown() override {
        config.init(nullptr);
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        fs::remove_all(mHome);
    }
    static void Put(const char* name, const char* text) {
        COskelGameProperties::Get()->SetRegistryValue(NString(name), text);
    }
    static std::string Saved(const char* name) {
        return COskelGameProperties::Get()->GetRegistryString(NString(name)).GetUTF8();
    }
    hw::NodeTrotter Node(const char* name, const char* child = nullptr) {
        hw::NodeTrotter node = config.get(name);
        if (child) node.get(child);
        return node;
    }
    int Int(const char* node, const char* name) {
        int value = -12345;
        Node(node).getInt(name, value);
        return value;
    }
    bool Bool(const char* node, const char* name, const char* child = nullptr) {
        bool value = false;
        Node(node, child).getBool(name, value);
        return value;
    }

    hw::Config& config = vorn::VoSingleton<hw::Config>::it();
    fs::path mHome;
    std::string mOld;
};

// Every level of every feature, set from the registry, is saved back under
// its own name: no two levels of a row amount to the same attributes.
TEST_F(GraphicsQuality, EveryLevelRoundTrips) {
    const struct {
        const char* name;
        std::vector<const char*> levels;
    } rows[] = {
        {"gfxconfig_night_lighting", {"low", "medium", "high", "ultra"}},
        {"gfxconfig_shadows", {"ultralow", "low", "medium", "high", "ultra"}},
        {"gfxconfig_advanced_fog", {"off", "on"}},
        {"gfxconfig_particles", {"off", "low", "medium", "high", "ultra"}},
        {"gfxconfig_crowd", {"off", "ultralow", "low", "medium", "high", "ultra"}},
        {"gfxconfig_cloth", {"off", "high"}},
        {"gfxconfig_dynamic_ambient_occ", {"ultralow", "low", "high", "ultra"}},
        {"gfxconfig_dynamic_ambient_occ_soft", {"off", "on"}},
        {"gfxconfig_groundCover", {"off", "low", "high", "ultra"}},
        {"gfxconfig_vehicles", {"ultralow", "low", "medium", "high", "ultra"}},
        {"gfxconfig_track", {"medium", "high", "ultra"}},
        {"gfxconfig_trees", {"ultralow", "medium", "high", "ultra"}},
        {"gfxconfig_objects", {"low", "medium", "high", "ultra"}},
        {"gfxconfig_car_reflection", {"low", "medium", "high", "ultra"}},
        {"gfxconfig_water", {"low", "medium", "high", "ultra"}},
        {"gfxconfig_mirrors", {"off", "low", "medium", "high", "ultra"}},
        {"gfxconfig_skidmarks", {"off", "on"}},
        {"gfxconfig_advanced_lighting", {"off", "on"}},
        {"gfxconfig_global_illumination", {"off", "on"}},
        {"gfxconfig_textures", {"low", "medium", "high"}},
        {"gfxconfig_shaders", {"ultralow", "low", "medium", "high"}},
        {"gfxconfig_anisotropic_filtering", {"off", "low", "high", "ultra"}},
        {"gfxconfig_avsm", {"off", "on"}},
        {"gfxconfig_intel_aoit", {"off", "on"}},
        {"gfxconfig_second_screen", {"low", "high", "ultra"}},
    };
    for (const auto& row : rows) {
        for (const char* level : row.levels) {
            Put(row.name, level);
            COskelGraphicsQuality::SetFromRegistry();
            COskelGraphicsQuality::SaveToRegistry();
            EXPECT_EQ(Saved(row.name), level) << row.name;
        }
    }
    // The two features of "graphics_card"/"advanced" share one node.
    Put("gfxconfig_advanced_lighting", "on");
    Put("gfxconfig_global_illumination", "off");
    COskelGraphicsQuality::SetFromRegistry();
    EXPECT_TRUE(Bool("graphics_card", "forward", "advanced"));
    EXPECT_FALSE(Bool("graphics_card", "global_illumination", "advanced"));
}

TEST_F(GraphicsQuality, RegistryTextsMatchByTheKeywordsPrefix) {
    Put("gfxconfig_shadows", "ultralow");
    Put("gfxconfig_night_lighting", "ultralow");  // no "ultralow" in this row: "ultra"
    Put("gfxconfig_particles", "lowest");          // "low"
    Put("gfxconfig_anisotropic_filtering", "medium");  // no such level
    Put("gfxconfig_crowd", "custom");
    Node("anisotropic").setInt("max", 3);
    Node("crowd").setInt("detail", 7);
    COskelGraphicsQuality::SetFromRegistry();
    EXPECT_FALSE(Bool("shadows", "enabled"));
    EXPECT_EQ(Int("shadows", "size"), 512);
    EXPECT_EQ(Int("shadows", "maskQuality"), 0);
    EXPECT_FALSE(Bool("shadows", "particles"));
    EXPECT_EQ(Int("night_lighting", "shadowSize"), 2048);
    EXPECT_TRUE(Bool("particles", "enabled"));
    EXPECT_FALSE(Bool("particles", "wind"));
    EXPECT_EQ(Int("anisotropic", "max"), 3);
    EXPECT_EQ(Int("anisotropic", "min"), -12345);
    EXPECT_EQ(Int("crowd", "detail"), 7);
    // An absent value leaves its node alone too.
    EXPECT_EQ(Int("mirrors", "width"), -12345);

    COskelGraphicsQuality::SaveToRegistry();
    EXPECT_EQ(Saved("gfxconfig_shadows"), "ultralow");
    EXPECT_EQ(Saved("gfxconfig_night_lighting"), "ultra");
    EXPECT_EQ(Saved("gfxconfig_anisotropic_filtering"), "custom");
    EXPECT_EQ(Saved("gfxconfig_crowd"), "custom");
}

// Attribute combinations that are no level save as "custom"; on/off rows and
// missing attributes read as false, 0 or no text.
TEST_F(GraphicsQuality, CombinationsThatAreNoLevelSaveAsCustom) {
    // A missing text is no level, whatever the rest says.
    COskelGraphicsQuality::SaveToRegistry();
    EXPECT_EQ(Saved("gfxconfig_groundCover"), "custom");
    EXPECT_EQ(Saved("gfxconfig_objects"), "custom");

    Node("trees").setString("lod", "3.0");
    Node("trees").setInt("maxlod", 0);
    Node("trees").setBool("meshes", true);
    Node("trees").setBool("meshes_in_all_passes", false);
    Node("objects").setString("lod", "1.25");
    Node("objects").setInt("maxlod", 1);
    Node("textures").setInt("resolution", 3);
    Node("track").setInt("quality", -1);
    Node("second_screen").setInt("quality", 1);
    Node("groundcover").setString("mode", "blendedXL");  // compared over "blended" only
    Node("groundcover").setBool("clutter", true);
    Node("envmap").setInt("faces", 6);
    Node("envmap").setInt("size", 256);
    Node("envmap").setString("scaleminsize", "1.55");
    Node("envmap").setString("mindistance", "0.0");  // drawallobjects missing: false
    Node("dynamic_ambient_occ").setInt("quality", 2);  // not enabled
    COskelGraphicsQuality::SaveToRegistry();
    EXPECT_EQ(Saved("gfxconfig_trees"), "custom");
    EXPECT_EQ(Saved("gfxconfig_objects"), "custom");
    EXPECT_EQ(Saved("gfxconfig_textures"), "custom");
    EXPECT_EQ(Saved("gfxconfig_track"), "custom");
    EXPECT_EQ(Saved("gfxconfig_second_screen"), "high");
    EXPECT_EQ(Saved("gfxconfig_groundCover"), "high");
    EXPECT_EQ(Saved("gfxconfig_car_reflection"), "medium");
    EXPECT_EQ(Saved("gfxconfig_dynamic_ambient_occ"), "custom");
    EXPECT_EQ(Saved("gfxconfig_vehicles"), "ultralow");  // both missing: 0, 0
    EXPECT_EQ(Saved("gfxconfig_cloth"), "off");
    EXPECT_EQ(Saved("gfxconfig_avsm"), "off");
    EXPECT_EQ(Saved("gfxconfig_crowd"), "off");
    // Lower tree levels ignore "meshes_in_all_passes".
    Node("trees").setString("lod", "1.0");
    COskelGraphicsQuality::SaveToRegistry();
    EXPECT_EQ(Saved("gfxconfig_trees"), "medium");
}

}  // namespace
