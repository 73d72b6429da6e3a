#pragma once
// The application's menu bar as menus of items, each with a text, a command
// id, a key equivalent (the porting layer's key codes) with a modifier mask
// and an optional submenu. This system shows no menu bar: the model is kept
// so that commands and shortcuts can be looked up.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dizi/NString.h"

class COskelMenu;

using FMenuCommand = std::uint32_t;

// No key equivalent.
inline constexpr std::uint32_t kMenuKeyNone = 125;
// Modifier mask bit of the Command key.
inline constexpr std::uint32_t kMenuModifierCommand = 8;

class COskelMenuItem {
public:
    COskelMenuItem(const NString& text, FMenuCommand command, std::uint32_t key, std::uint32_t modifiers,
                   bool separator = false);

    const NString& GetText() const { return mText; }
    void SetText(const NString& text) { mText = text; }
    FMenuCommand GetCommand() const { return mCommand; }
    void SetCommand(FMenuCommand command) { mCommand = command; }
    bool IsChecked() const { return mChecked; }
    void SetChecked(bool checked) { mChecked = checked; }
    void SetShortcut(std::uint32_t key, std::uint32_t modifiers) {
        mKey = key;
        mModifiers = modifiers;
    }
    std::uint32_t GetKey() const { return mKey; }
    std::uint32_t GetModifiers() const { return mModifiers; }
    bool IsSeparator() const { return mSeparator; }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    // The item owns its submenu; null removes it.
    COskelMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetSubmenu(std::unique_ptr<COskelMenu> submenu);

private:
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
    explicit COskelMenu(const NString& title = NString()) : mTitle(title) {}
    virtual ~COskelMenu() = default;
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
    COskelMenuItem* AddItem(std::unique_ptr<COskelMenuItem> item, long index);
    virtual void AdjustInsertIndex(long&) {}

private:
    NString mTitle;
    std::vector<std::unique_ptr<COskelMenuItem>> mItems;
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
    // The process's menu bar, built on first use from the bundle's main menu
    // list (Info.plist "NSMainNibFile", a property list in Resources). A
    // missing or malformed list is logged and leaves the bar as far as it
    // could be read.
    static COskelMenuBar* Get();

    // Fills the bar from a main menu list file: the items of its "Items"
    // array, each with "Title", "Tag", "Key", "Separator" and a submenu
    // "Items"; then the application menu's About, Hide and Quit items get
    // commands 1, 2 and 3 and the last item 1000. Answers the errors found
    // (empty when none).
    std::string Load(const std::string& path);

    // Appended menus go before the last menu-bar item.
    void AdjustInsertIndex(long& index) override;
};
