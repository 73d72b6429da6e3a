#pragma once
// The application's menus as menus of items, each with a text, a command
// id, a key equivalent (the porting layer's key codes) with a modifier mask
// and an optional submenu. Every item and menu has a native counterpart
// (NSMenuItem, NSMenu) that each change is mirrored to, on the main thread,
// while the item sits in a menu. The model itself is used from one thread
// at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dizi/NString.h"

class COskelMenu;
class NSMenu;
class NSMenuItem;

using FMenuCommand = std::uint32_t;

// No key equivalent.
inline constexpr std::uint32_t kMenuKeyNone = 125;
// Modifier mask bits.
inline constexpr std::uint32_t kMenuModifierShift = 1;
inline constexpr std::uint32_t kMenuModifierOption = 2;
inline constexpr std::uint32_t kMenuModifierControl = 4;
inline constexpr std::uint32_t kMenuModifierCommand = 8;

// The part of an item to mirror to its native item.
enum FMenuUpdate : int {
    kMenuUpdateAll = 0,
    kMenuUpdateSeparator = 1,
    kMenuUpdateEnabled = 2,
    kMenuUpdateChecked = 3,
    kMenuUpdateText = 4,
    kMenuUpdateShortcut = 5,
    kMenuUpdateCommand = 6,
    kMenuUpdateSubmenu = 7,
};

// The action every native item sends to the application delegate.
inline constexpr const char* kMenuItemAction = "processMenuItem:";

class COskelMenuItem {
public:
    COskelMenuItem(const NString& text, FMenuCommand command, std::uint32_t key, std::uint32_t modifiers,
                   bool separator = false);
    ~COskelMenuItem();
    COskelMenuItem(const COskelMenuItem&) = delete;
    COskelMenuItem& operator=(const COskelMenuItem&) = delete;

    // Each setter mirrors only a change.
    const NString& GetText() const { return mText; }
    void SetText(const NString& text);
    FMenuCommand GetCommand() const { return mCommand; }
    void SetCommand(FMenuCommand command);
    bool IsChecked() const { return mChecked; }
    void SetChecked(bool checked);
    void SetShortcut(std::uint32_t key, std::uint32_t modifiers);
    std::uint32_t GetKey() const { return mKey; }
    std::uint32_t GetModifiers() const { return mModifiers; }
    bool IsSeparator() const { return mSeparator; }
    void SetSeparator(bool separator);
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);

    // The item owns its submenu; null removes it.
    COskelMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetSubmenu(std::unique_ptr<COskelMenu> submenu);

    COskelMenu* GetParent() const { return mParent; }
    void SetParent(COskelMenu* parent) { mParent = parent; }
    NSMenuItem* GetNativeItem() const { return mNative; }
    // Takes over a native item (retained) and reads the model from it; a
    // native submenu becomes a wrapped COskelMenu.
    void SetNativeItem(NSMenuItem* native);
    // Mirrors the part to the native item; nothing while in no menu.
    void UpdateState(FMenuUpdate update);

private:
    NSMenuItem* mNative = nullptr;  // one reference
    COskelMenu* mParent = nullptr;
    NString mText;
    FMenuCommand mCommand;
    std::uint32_t mKey;
    std::uint32_t mModifiers;
    bool mSeparator;
    bool mEnabled = true;
    bool mChecked = false;
    std::unique_ptr<COskelMenu> mSubmenu;
};

class COskelMenu {
public:
    explicit COskelMenu(const NString& title = NString());
    virtual ~COskelMenu();
    COskelMenu(const COskelMenu&) = delete;
    COskelMenu& operator=(const COskelMenu&) = delete;

    const NString& GetTitle() const { return mTitle; }
    std::size_t GetItemCount() const { return mItems.size(); }
    // Null past the end.
    COskelMenuItem* GetItemAt(std::size_t index) const;

    // The first item with the command, searching submenus depth first;
    // null when none has it.
    COskelMenuItem* GetItem(FMenuCommand command) const;
    // The submenu of that item; null when there is none.
    COskelMenu* GetMenu(FMenuCommand command) const;

    COskelMenuItem* AppendItem(const NString& text, FMenuCommand command, std::uint32_t key, std::uint32_t modifiers,
                               std::unique_ptr<COskelMenu> submenu = nullptr);
    void AppendSeparator();
    // At the index (after AdjustInsertIndex); -1 (or past the end) appends.
    // The native item goes in at the same place and everything is mirrored.
    COskelMenuItem* AddItem(std::unique_ptr<COskelMenuItem> item, long index);
    // Into the model only (no native change).
    COskelMenuItem* InsertItem(std::unique_ptr<COskelMenuItem> item, long index);
    virtual void AdjustInsertIndex(long&) {}

    NSMenu* GetNativeMenu() const { return mNative; }
    // Wraps a native menu: an item for each native item, in order; the menu
    // keeps a reference to it.
    void SetNativeMenu(NSMenu* native);
    COskelMenuItem* GetParentItem() const { return mParentItem; }
    void SetParentItem(COskelMenuItem* item) { mParentItem = item; }

private:
    NString mTitle;
    NSMenu* mNative = nullptr;  // one reference
    std::vector<std::unique_ptr<COskelMenuItem>> mItems;
    COskelMenuItem* mParentItem = nullptr;
};

// The key-equivalent character of a key code ("" for 125, "?" for codes
// without one; function and arrow keys as the platform's private-use
// characters, UTF-8).
std::string MenuKeyEquivalent(std::uint32_t key);
// The key code of a one-character key equivalent (letters in either case);
// 125 when none has it.
std::uint32_t MenuKeyCodeForEquivalent(const std::string& character);

class COskelMenuBar : public COskelMenu {
public:
    // The process's menu bar, built on first use around the application's
    // main menu, read from the bundle's main menu list (Info.plist
    // "NSMainNibFile", a property list in Resources). A missing or
    // malformed list is logged and leaves the bar as far as it could be read.
    static COskelMenuBar* Get();

    // Reads a main menu list into a native menu (see NSMenu) and wraps it;
    // then the application menu's About, Hide and Quit items get commands
    // 1, 2 and 3 and the last item 1000. Answers the errors found (empty
    // when none).
    std::string Load(const std::string& path);
    // Wraps a native main menu and gives the commands as Load does.
    std::string Initialise(NSMenu* native);

    // Appended menus go before the last menu-bar item.
    void AdjustInsertIndex(long& index) override;
};
