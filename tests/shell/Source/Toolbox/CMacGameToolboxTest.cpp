#include <gtest/gtest.h>

#include <string>

#include "MacGame/CMacGame.h"

// A data disk image mounts in the preferences folder under its name less one
// trailing ".dmg" (not every trailing '.', 'd', 'm' and 'g': "Background.dmg"
// keeps its 'd'); a name that is nothing but ".dmg" has no mount point.
TEST(CMacGameToolbox, DiskImageMountPointRemovesOneDmgExtension) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Data.dmg", "/prefs/Data"},
        {"Background.dmg", "/prefs/Background"},
        {"g.dmg", "/prefs/g"},
        {"Data.DMG", "/prefs/Data"},
        {"Data.dmg.dmg", "/prefs/Data.dmg"},
        {"Data", "/prefs/Data"},
        {"mdg", "/prefs/mdg"},
        {".dmg", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const CString point = CMacGame::DiskImageMountPoint(CString("/prefs"), CString(c.name));
        EXPECT_EQ(std::string(point.GetUTF8()), c.expected) << c.name;
    }
    // A trailing separator of the folder is not doubled.
    EXPECT_STREQ(CMacGame::DiskImageMountPoint(CString("/prefs/"), CString("Data.dmg")).GetUTF8(), "/prefs/Data");
}
