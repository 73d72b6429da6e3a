#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

#include "Files/TovrashRegistry.h"
#include "Game/COskelGameProperties.h"

namespace fs = std::filesystem;

namespace {

class GamePropertiesRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/gamepropsXXXXXX";
        mHome = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        fs::create_directories(mHome / "legacy");
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Game/registry.xml", (mHome / "legacy").c_str());
        COskelGameProperties::Get()->SetProperty(COskelGameProperties::kFPropertyAppRegistry,
                                                 "Software\\Vendor\\Game\\Setup");
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        fs::remove_all(mHome);
    }
    fs::path mHome;
};

}  // namespace

TEST_F(GamePropertiesRegistry, WritesByTypeAndFollowsTheAppRegistryProperty) {
    COskelGameProperties& properties = *COskelGameProperties::Get();
    using Value = COskelGameProperties::Value;
    properties.SetRegistryValue(NString("Flag"), Value(true));
    properties.SetRegistryValue(NString("Count"), Value(std::int32_t(-7)));
    properties.SetRegistryValue(NString("Unsigned"), Value(std::uint32_t(7)));
    properties.SetRegistryValue(NString("Scale"), Value(2.5));
    properties.SetRegistryValue(NString("Name"), "text");
    properties.SetRegistryValue(NString("Wide"), Value(NString("wide")));
    properties.SetRegistryValue(NString("Big"), Value(std::int64_t(1) << 40));  // no 64-bit registry type
    properties.SetRegistryValue(NString("Empty"), Value());

    EXPECT_TRUE(properties.GetRegistryBoolean(NString("Flag")));
    EXPECT_EQ(properties.GetRegistryInt32(NString("Count")), -7);
    EXPECT_EQ(properties.GetRegistryInt32(NString("Unsigned")), 7);
    EXPECT_EQ(Tovrash::GetVrashRegistryData(HKEY_CURRENT_USER, NString("Software\\Vendor\\Game\\Setup"),
                                            NString("Scale")).GetSize(), 8u);
    EXPECT_EQ(properties.GetRegistryString(NString("Name")), NString("text"));
    EXPECT_EQ(properties.GetRegistryString(NString("Wide")), NString("wide"));
    EXPECT_FALSE(properties.HasRegistryValue(NString("Big")));
    EXPECT_FALSE(properties.HasRegistryValue(NString("Empty")));
    // Absent values read as false, 0 and empty.
    EXPECT_FALSE(properties.GetRegistryBoolean(NString("Absent")));
    EXPECT_EQ(properties.GetRegistryInt32(NString("Absent")), 0);
    EXPECT_EQ(properties.GetRegistryString(NString("Absent")), NString());

    properties.SetProperty(COskelGameProperties::kFPropertyAppRegistry, "Software\\Other\\Setup");
    EXPECT_FALSE(properties.HasRegistryValue(NString("Flag")));
    properties.SetRegistryValue(NString("Flag"), Value(false));
    EXPECT_TRUE(Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, NString("Software\\Other\\Setup"), NString("Flag")));
}

TEST(COskelGameProperties, PropertyStrings) {
    COskelGameProperties properties;
    EXPECT_FALSE(properties.HasProperty(NString("CompanyName")));
    properties.SetProperty(NString("CompanyName"), "Maker");
    properties.SetProperty(NString("Number"), COskelGameProperties::Value(std::int32_t(3)));
    properties.SetProperty(NString("Null"), nullptr);
    EXPECT_EQ(properties.GetPropertyString(NString("CompanyName")), NString("Maker"));
    EXPECT_EQ(properties.GetPropertyString(NString("Number")), NString());  // not a string
    EXPECT_TRUE(properties.HasProperty(NString("Null")));
    EXPECT_EQ(properties.GetPropertyString(NString("Missing")), NString());
}
