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

#include "AppKit/NSMenu.h"

// Every item added to a menu has its native item at the same place,
// carrying title, tag, the delegate's action, key equivalent and mask.
TEST(COskelMenu, ChangesAreMirroredToTheNativeMenu) {
    COskelMenu menu(NString("Game"));
    NSMenu* native = menu.GetNativeMenu();
    ASSERT_NE(native, nullptr);
    auto submenu = std::make_unique<COskelMenu>(NString("Sub"));
    NSMenu* nativeSubmenu = submenu->GetNativeMenu();
    COskelMenuItem* pause = menu.AppendItem(NString("Pause"), 16, 78 /* "p" */, kMenuModifierCommand | kMenuModifierShift);
    menu.AppendSeparator();
    COskelMenuItem* options = menu.AppendItem(NString("Options"), 20, kMenuKeyNone, 0, std::move(submenu));
    ASSERT_EQ(native->numberOfItems(), 3);
    NSMenuItem* first = native->itemAtIndex(0);
    EXPECT_EQ(first, pause->GetNativeItem());
    EXPECT_EQ(first->title(), "Pause");
    EXPECT_EQ(first->tag(), 16);
    EXPECT_EQ(first->action(), "processMenuItem:");
    EXPECT_EQ(first->keyEquivalent(), "p");
    EXPECT_EQ(first->keyEquivalentModifierMask(), NSEventModifierFlagCommand | NSEventModifierFlagShift);
    EXPECT_TRUE(native->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(native->itemAtIndex(2)->submenu(), nativeSubmenu);
    EXPECT_EQ(nativeSubmenu->title(), "Options");  // a submenu takes its item's text

    pause->SetChecked(true);
    pause->SetEnabled(false);
    EXPECT_EQ(first->state(), 1);
    EXPECT_FALSE(first->isEnabled());
    // No key clears the equivalent and keeps the mask.
    pause->SetShortcut(kMenuKeyNone, 0);
    EXPECT_EQ(first->keyEquivalent(), "");
    EXPECT_EQ(first->keyEquivalentModifierMask(), NSEventModifierFlagCommand | NSEventModifierFlagShift);
    pause->SetShortcut(112, kMenuModifierOption);  // a code without a character
    EXPECT_EQ(first->keyEquivalent(), "?");
    EXPECT_EQ(first->keyEquivalentModifierMask(), NSEventModifierFlagOption);

    // A separator replaces the native item at its place; back again, a new
    // ordinary item carries everything.
    pause->SetSeparator(true);
    ASSERT_EQ(native->numberOfItems(), 3);
    EXPECT_TRUE(native->itemAtIndex(0)->isSeparatorItem());
    EXPECT_EQ(native->itemAtIndex(0), pause->GetNativeItem());
    options->SetSeparator(true);
    options->SetSeparator(false);
    NSMenuItem* again = native->itemAtIndex(2);
    EXPECT_EQ(again, options->GetNativeItem());
    EXPECT_FALSE(again->isSeparatorItem());
    EXPECT_EQ(again->title(), "Options");
    EXPECT_EQ(again->tag(), 20);
    EXPECT_EQ(again->action(), "processMenuItem:");
    EXPECT_EQ(again->submenu(), nativeSubmenu);

    // An item made but not added mirrors nothing until it is added.
    auto loose = std::make_unique<COskelMenuItem>(NString(), 0, kMenuKeyNone, 0);
    loose->SetText(NString("Later"));
    EXPECT_EQ(loose->GetNativeItem()->title(), "");
    COskelMenuItem* later = menu.AddItem(std::move(loose), 1);
    EXPECT_EQ(native->itemAtIndex(1), later->GetNativeItem());
    EXPECT_EQ(native->itemAtIndex(1)->title(), "Later");

    // A native menu that outlives its model is left empty.
    native->retain();
    {
        COskelMenu gone(NString("Gone"));
        gone.AppendItem(NString("x"), 1, kMenuKeyNone, 0);
        NSMenu* goneNative = gone.GetNativeMenu();
        goneNative->retain();
        native->release();
        native = goneNative;
    }
    EXPECT_EQ(native->numberOfItems(), 0);
    native->release();
}

// Wrapping reads the model from native items; a top item is found before
// an item of the same id inside its own submenu.
TEST(COskelMenu, WrappingAdoptsNativeItems) {
    NSMenu* native = new NSMenu("Main");
    const struct {
        const char* key;
        std::uint64_t mask;
        std::uint32_t code, modifiers;
    } cases[] = {
        {"q", NSEventModifierFlagCommand, 79, kMenuModifierCommand},
        {"Q", NSEventModifierFlagCommand | NSEventModifierFlagOption, 79, kMenuModifierCommand | kMenuModifierOption},
        {"w", NSEventModifierFlagControl, 85, 0},
        {"\xEF\x9C\x84", NSEventModifierFlagCommand, 0, kMenuModifierCommand},  // F1: one character
        {"ab", NSEventModifierFlagCommand, kMenuKeyNone, 0},
    };
    for (const auto& c : cases) {
        auto* item = new NSMenuItem("Item", "", c.key);
        item->setKeyEquivalentModifierMask(c.mask);
        item->setTag(7);
        native->addItem(item);
        item->release();
    }
    auto* parent = new NSMenuItem("Parent", "", "");
    parent->setTag(5);
    parent->setState(1);
    auto* sub = new NSMenu("Parent");
    auto* child = new NSMenuItem("Child", "", "");
    child->setTag(5);
    sub->addItem(child);
    child->release();
    parent->setSubmenu(sub);
    sub->release();
    native->addItem(parent);
    parent->release();

    COskelMenu menu;
    menu.SetNativeMenu(native);
    native->release();
    ASSERT_EQ(menu.GetItemCount(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(menu.GetItemAt(i)->GetKey(), cases[i].code) << i;
        EXPECT_EQ(menu.GetItemAt(i)->GetModifiers(), cases[i].modifiers) << i;
        EXPECT_EQ(menu.GetItemAt(i)->GetCommand(), 7u);
    }
    COskelMenuItem* top = menu.GetItem(5);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetText().GetString(), "Parent");
    EXPECT_TRUE(top->IsChecked());
    ASSERT_NE(top->GetSubmenu(), nullptr);
    EXPECT_EQ(top->GetSubmenu()->GetItemAt(0)->GetText().GetString(), "Child");
    EXPECT_EQ(menu.GetNativeMenu(), native);
}

// The bundle's list becomes native menus whose application items carry the
// commands; menus appended to the bar go before its last item, natively too.
TEST(COskelMenuBar, TheNativeMainMenuCarriesTheCommands) {
    COskelMenuBar bar;
    ASSERT_EQ(bar.Load(TZ_SOURCE_DIR "/shell/Resources/MainMenu.plist"), "");
    NSMenu* native = bar.GetNativeMenu();
    ASSERT_EQ(native->numberOfItems(), static_cast<long>(bar.GetItemCount()));
    for (std::uint32_t command : {1u, 2u, 3u, 1000u}) {
        NSMenuItem* item = bar.GetItem(command)->GetNativeItem();
        EXPECT_EQ(item->tag(), command);
        EXPECT_EQ(item->action(), "processMenuItem:") << command;
    }
    EXPECT_EQ(bar.GetItem(3)->GetNativeItem()->menu(), bar.GetItem(1)->GetParent()->GetNativeMenu());
    COskelMenuItem* extra = bar.AppendItem(NString("Extra"), 0, kMenuKeyNone, 0);
    EXPECT_EQ(native->itemAtIndex(native->numberOfItems() - 2), extra->GetNativeItem());

    COskelMenuBar empty;
    COskelMenuItem* only = empty.AppendItem(NString("Only"), 0, kMenuKeyNone, 0);
    EXPECT_EQ(empty.GetNativeMenu()->itemAtIndex(0), only->GetNativeItem());
}
