#pragma once
// Native menus of the headless back end: menus of items with title, tag,
// key equivalent and modifier mask, enabled flag, on/off state, submenu,
// target and action. Nothing is drawn; the model is what a menu bar would
// show. Both kinds are reference counted (made with one reference); a menu
// retains its items and an item its submenu. Used on the main thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class NSMenu;

// Modifier-mask bits of key equivalents.
inline constexpr std::uint64_t NSEventModifierFlagShift = 0x20000;
inline constexpr std::uint64_t NSEventModifierFlagControl = 0x40000;
inline constexpr std::uint64_t NSEventModifierFlagOption = 0x80000;
inline constexpr std::uint64_t NSEventModifierFlagCommand = 0x100000;

class NSMenuItem {
public:
    // A plain item: empty title, no action, no key equivalent, command mask.
    NSMenuItem(const std::string& title, const std::string& action, const std::string& keyEquivalent);
    static NSMenuItem* separatorItem();

    void retain();
    void release();

    bool isSeparatorItem() const { return mSeparator; }
    const std::string& title() const { return mTitle; }
    void setTitle(const std::string& title) { mTitle = title; }
    std::int64_t tag() const { return mTag; }
    void setTag(std::int64_t tag) { mTag = tag; }
    const std::string& keyEquivalent() const { return mKeyEquivalent; }
    void setKeyEquivalent(const std::string& key) { mKeyEquivalent = key; }
    std::uint64_t keyEquivalentModifierMask() const { return mModifierMask; }
    void setKeyEquivalentModifierMask(std::uint64_t mask) { mModifierMask = mask; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    int state() const { return mState; }  // 1 on, 0 off
    void setState(int state) { mState = state; }
    const std::string& action() const { return mAction; }
    void setAction(const std::string& action) { mAction = action; }
    void* target() const { return mTarget; }
    void setTarget(void* target) { mTarget = target; }
    NSMenu* submenu() const { return mSubmenu; }
    // Retains the new submenu, releases the old one.
    void setSubmenu(NSMenu* submenu);
    // The menu that holds the item; null when none does.
    NSMenu* menu() const { return mMenu; }

private:
    friend class NSMenu;
    ~NSMenuItem();

    std::atomic<int> mReferences{1};
    bool mSeparator = false;
    std::string mTitle;
    std::int64_t mTag = 0;
    std::string mKeyEquivalent;
    std::uint64_t mModifierMask = NSEventModifierFlagCommand;
    bool mEnabled = true;
    int mState = 0;
    std::string mAction;
    void* mTarget = nullptr;
    NSMenu* mSubmenu = nullptr;
    NSMenu* mMenu = nullptr;
};

class NSMenu {
public:
    explicit NSMenu(const std::string& title = std::string());

    void retain();
    void release();

    const std::string& title() const { return mTitle; }
    void setTitle(const std::string& title) { mTitle = title; }
    long numberOfItems() const { return static_cast<long>(mItems.size()); }
    // Null out of range.
    NSMenuItem* itemAtIndex(long index) const;
    // -1 when the item is not in this menu.
    long indexOfItem(const NSMenuItem* item) const;
    // Retains the item; an item held by another menu is refused.
    void addItem(NSMenuItem* item);
    // Past the end appends; a negative index inserts at the front.
    void insertItem(NSMenuItem* item, long index);
    void removeItemAtIndex(long index);
    void removeItem(NSMenuItem* item);

    // A main menu from a menu list (a property list: a dictionary whose
    // "Items" array holds dictionaries with "Title", "Tag", "Key",
    // "Separator" and a submenu's "Items"). Null with `errors` set when the
    // list cannot be read; entries that are not dictionaries are skipped
    // and reported. The caller owns the one reference.
    static NSMenu* menuFromPropertyListFile(const std::string& path, std::string& errors);

private:
    ~NSMenu();

    std::atomic<int> mReferences{1};
    std::string mTitle;
    std::vector<NSMenuItem*> mItems;
};
