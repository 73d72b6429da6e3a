// The menu bar read from main menu lists: the bundle's own, and broken ones
// written by Python's plistlib.

#include "User Interface/COskelMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "TestSupport/Tools.h"

namespace {

std::string WritePlist(const std::string& name, const std::string& python) {
    const std::string path = testing::TempDir() + name;
    const std::string script = "import plistlib, sys\nvalue = " + python +
                               "\nwith open(sys.argv[1], 'wb') as f: plistlib.dump(value, f)\n";
    std::ofstream(testing::TempDir() + "menu.py") << script;
    bool ok = false;
    const std::string out = testsupport::RunCommand("python3 " + testing::TempDir() + "menu.py '" + path + "' 2>&1", &ok);
    EXPECT_TRUE(ok) << out;
    return path;
}

}  // namespace

TEST(COskelMenuBar, BundleMainMenuGetsTheApplicationCommands) {
    COskelMenuBar bar;
    EXPECT_EQ(bar.Load(TZ_SOURCE_DIR "/shell/Resources/MainMenu.plist"), "");
    ASSERT_GE(bar.GetItemCount(), 2u);
    ASSERT_NE(bar.GetItem(1), nullptr);
    EXPECT_EQ(bar.GetItem(1)->GetText().GetString(), std::string("About OskelGame"));
    EXPECT_EQ(bar.GetItem(2)->GetText().GetString(), std::string("Hide OskelGame"));
    EXPECT_EQ(bar.GetItem(3)->GetText().GetString().rfind("Quit ", 0), 0u);
    EXPECT_EQ(bar.GetItem(3)->GetKey(), 79u);  // "q" with the command key
    EXPECT_EQ(bar.GetItem(3)->GetModifiers(), kMenuModifierCommand);
    EXPECT_EQ(bar.GetItemAt(bar.GetItemCount() - 1)->GetCommand(), 1000u);
    // A new menu goes before the documentation menu.
    bar.AppendItem(NString("Extra"), 0, kMenuKeyNone, 0);
    EXPECT_EQ(bar.GetItemAt(bar.GetItemCount() - 2)->GetText().GetString(), std::string("Extra"));
    EXPECT_EQ(bar.GetItemAt(bar.GetItemCount() - 1)->GetCommand(), 1000u);
}

TEST(COskelMenuBar, BrokenListsAreReportedAndKeepWhatWasRead) {
    {
        COskelMenuBar bar;
        EXPECT_NE(bar.Load(testing::TempDir() + "absent.plist").find("no main menu list"), std::string::npos);
        EXPECT_EQ(bar.GetItemCount(), 0u);
    }
    {
        COskelMenuBar bar;
        const std::string path = WritePlist("noitems.plist", "{'Title': 'MainMenu'}");
        EXPECT_NE(bar.Load(path).find("no \"Items\" array"), std::string::npos);
    }
    {
        COskelMenuBar bar;
        const std::string path = WritePlist(
            "partial.plist",
            "{'Items': [{'Title': 'App', 'Items': [{'Title': 'About OskelGame'}, {'Separator': True}]},"
            " {'Title': 'Help', 'Items': []}]}");
        const std::string errors = bar.Load(path);
        EXPECT_EQ(errors.find("About"), std::string::npos) << errors;
        EXPECT_NE(errors.find("no \"Hide OskelGame\" item"), std::string::npos) << errors;
        EXPECT_NE(errors.find("no \"Quit \" item"), std::string::npos) << errors;
        EXPECT_NE(bar.GetItem(1), nullptr);
        EXPECT_EQ(bar.GetItem(3), nullptr);
        EXPECT_EQ(bar.GetItemAt(1)->GetCommand(), 1000u);
    }
}

TEST(COskelMenuBar, KeyEquivalentTable) {
    struct Case {
        std::uint32_t key;
        const char* character;
    } cases[] = {{0, "\xEF\x9C\x84"}, {19, "\xEF\x9C\x97"}, {23, "\xEF\x9C\x80"}, {53, "0"}, {62, "9"},
                 {63, "a"},           {88, "z"},           {107, "\\"},         {117, "/"}, {112, "?"},
                 {125, ""}};
    for (const Case& c : cases) EXPECT_EQ(MenuKeyEquivalent(c.key), c.character) << c.key;
    EXPECT_EQ(MenuKeyCodeForEquivalent("q"), 79u);
    EXPECT_EQ(MenuKeyCodeForEquivalent("Q"), 79u);
    EXPECT_EQ(MenuKeyCodeForEquivalent("?"), 125u);
    EXPECT_EQ(MenuKeyCodeForEquivalent("\xC3\xA9"), 125u);
}
