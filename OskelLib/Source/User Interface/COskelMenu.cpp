#include "User Interface/COskelMenu.h"

#include "AppKit/NSMenu.h"
#include "Threads/MainThread.h"

namespace {

NSMenuItem* NewNativeItem(bool separator) {
    return separator ? NSMenuItem::separatorItem() : new NSMenuItem(std::string(), std::string(), std::string());
}

std::uint64_t NativeMask(std::uint32_t modifiers) {
    std::uint64_t mask = 0;
    if (modifiers & kMenuModifierShift) mask |= NSEventModifierFlagShift;
    if (modifiers & kMenuModifierOption) mask |= NSEventModifierFlagOption;
    if (modifiers & kMenuModifierControl) mask |= NSEventModifierFlagControl;
    if (modifiers & kMenuModifierCommand) mask |= NSEventModifierFlagCommand;
    return mask;
}

}  // namespace

// ---- items ----

COskelMenuItem::COskelMenuItem(const NString& text, FMenuCommand command, std::uint32_t key, std::uint32_t modifiers,
                               bool separator)
    : mNative(NewNativeItem(separator)),
      mText(text),
      mCommand(command),
      mKey(key),
      mModifiers(modifiers),
      mSeparator(separator) {}

COskelMenuItem::~COskelMenuItem() {
    mSubmenu.reset();
    if (mNative) mNative->release();
}

void COskelMenuItem::SetText(const NString& text) {
    if (text.GetString() == mText.GetString()) return;
    mText = text;
    UpdateState(kMenuUpdateText);
}

void COskelMenuItem::SetCommand(FMenuCommand command) {
    if (command == mCommand) return;
    mCommand = command;
    UpdateState(kMenuUpdateCommand);
}

void COskelMenuItem::SetChecked(bool checked) {
    if (checked == mChecked) return;
    mChecked = checked;
    UpdateState(kMenuUpdateChecked);
}

void COskelMenuItem::SetShortcut(std::uint32_t key, std::uint32_t modifiers) {
    if (key == mKey && modifiers == mModifiers) return;
    mKey = key;
    mModifiers = modifiers;
    UpdateState(kMenuUpdateShortcut);
}

void COskelMenuItem::SetSeparator(bool separator) {
    if (separator == mSeparator) return;
    mSeparator = separator;
    UpdateState(kMenuUpdateSeparator);
}

void COskelMenuItem::SetEnabled(bool enabled) {
    if (enabled == mEnabled) return;
    mEnabled = enabled;
    UpdateState(kMenuUpdateEnabled);
}

void COskelMenuItem::SetSubmenu(std::unique_ptr<COskelMenu> submenu) {
    if (submenu.get() == mSubmenu.get()) return;
    if (submenu) {
        // A menu held by another item leaves it: the caller passed ownership.
        submenu->SetParentItem(this);
    }
    mSubmenu = std::move(submenu);
    UpdateState(kMenuUpdateSubmenu);
}

void COskelMenuItem::SetNativeItem(NSMenuItem* native) {
    if (!native) return;
    native->retain();
    if (mNative) mNative->release();
    mNative = native;
    mSeparator = native->isSeparatorItem();
    mEnabled = native->isEnabled();
    mChecked = native->state() == 1;
    mText = NString(native->title().c_str());
    mCommand = static_cast<FMenuCommand>(native->tag());
    mKey = kMenuKeyNone;
    mModifiers = 0;
    const std::string& equivalent = native->keyEquivalent();
    std::size_t characters = 0;
    for (unsigned char byte : equivalent) characters += (byte & 0xC0) != 0x80;
    if (characters == 1) {
        mKey = MenuKeyCodeForEquivalent(native->keyEquivalent());
        const std::uint64_t mask = native->keyEquivalentModifierMask();
        if (mask == (NSEventModifierFlagCommand | NSEventModifierFlagOption))
            mModifiers = kMenuModifierCommand | kMenuModifierOption;
        else if (mask == NSEventModifierFlagCommand)
            mModifiers = kMenuModifierCommand;
    }
    mSubmenu.reset();
    if (NSMenu* nativeSubmenu = native->submenu()) {
        mSubmenu = std::make_unique<COskelMenu>(NString(nativeSubmenu->title().c_str()));
        mSubmenu->SetNativeMenu(nativeSubmenu);
    }
}

void COskelMenuItem::UpdateState(FMenuUpdate update) {
    if (!mParent) return;
    NSMenu* parentNative = mParent->GetNativeMenu();
    NSMenu* submenuNative = mSubmenu ? mSubmenu->GetNativeMenu() : nullptr;
    RunOnMainThreadSync([&] {
        int work = update;
        if (work == kMenuUpdateAll || work == kMenuUpdateSeparator) {
            if (mSeparator != mNative->isSeparatorItem()) {
                NSMenuItem* made = NewNativeItem(mSeparator);
                if (parentNative) {
                    const long at = parentNative->indexOfItem(mNative);
                    parentNative->insertItem(made, at < 0 ? parentNative->numberOfItems() : at);
                    parentNative->removeItem(mNative);
                }
                mNative->release();
                mNative = made;
            }
            work = kMenuUpdateAll;
        }
        if (work == kMenuUpdateAll || work == kMenuUpdateEnabled) mNative->setEnabled(mEnabled);
        if (work == kMenuUpdateAll || work == kMenuUpdateChecked) mNative->setState(mChecked ? 1 : 0);
        if (work == kMenuUpdateAll || work == kMenuUpdateText || work == kMenuUpdateSubmenu) {
            mNative->setTitle(mText.GetString());
            if (submenuNative) submenuNative->setTitle(mText.GetString());
        }
        if (work == kMenuUpdateAll || work == kMenuUpdateShortcut) {
            mNative->setKeyEquivalent(MenuKeyEquivalent(mKey));
            // No key keeps the mask as it is.
            if (mKey != kMenuKeyNone) mNative->setKeyEquivalentModifierMask(NativeMask(mModifiers));
        }
        if (work == kMenuUpdateAll || work == kMenuUpdateCommand) {
            mNative->setTag(mCommand);
            mNative->setTarget(nullptr);  // the application delegate
            mNative->setAction(kMenuItemAction);
        }
        if (work == kMenuUpdateAll || work == kMenuUpdateSubmenu) mNative->setSubmenu(submenuNative);
    });
}

// ---- menus ----

COskelMenu::COskelMenu(const NString& title) : mTitle(title) {
    RunOnMainThreadSync([&] { mNative = new NSMenu(title.GetString()); });
}

COskelMenu::~COskelMenu() {
    mParentItem = nullptr;
    while (!mItems.empty()) {
        std::unique_ptr<COskelMenuItem> item = std::move(mItems.back());
        mItems.pop_back();
        NSMenuItem* native = item->GetNativeItem();
        RunOnMainThreadSync([&] {
            if (mNative) mNative->removeItem(native);
        });
        item->SetParent(nullptr);
    }
    if (mNative) mNative->release();
}

COskelMenuItem* COskelMenu::GetItemAt(std::size_t index) const {
    return index < mItems.size() ? mItems[index].get() : nullptr;
}

COskelMenuItem* COskelMenu::GetItem(FMenuCommand command) const {
    for (const auto& item : mItems) {
        if (!item->IsSeparator() && item->GetCommand() == command) return item.get();
        if (COskelMenu* submenu = item->GetSubmenu())
            if (COskelMenuItem* found = submenu->GetItem(command)) return found;
    }
    return nullptr;
}

COskelMenu* COskelMenu::GetMenu(FMenuCommand command) const {
    COskelMenuItem* item = GetItem(command);
    return item ? item->GetSubmenu() : nullptr;
}

COskelMenuItem* COskelMenu::AppendItem(const NString& text, FMenuCommand command, std::uint32_t key,
                                       std::uint32_t modifiers, std::unique_ptr<COskelMenu> submenu) {
    auto item = std::make_unique<COskelMenuItem>(text, command, key, modifiers);
    item->SetSubmenu(std::move(submenu));
    return AddItem(std::move(item), -1);
}

void COskelMenu::AppendSeparator() {
    AddItem(std::make_unique<COskelMenuItem>(NString(), 0, kMenuKeyNone, 0, true), -1);
}

COskelMenuItem* COskelMenu::InsertItem(std::unique_ptr<COskelMenuItem> item, long index) {
    if (!item) return nullptr;
    COskelMenuItem* added = item.get();
    added->SetParent(this);
    if (index < 0 || mItems.empty() || static_cast<std::size_t>(index) >= mItems.size())
        mItems.push_back(std::move(item));
    else
        mItems.insert(mItems.begin() + index, std::move(item));
    return added;
}

COskelMenuItem* COskelMenu::AddItem(std::unique_ptr<COskelMenuItem> item, long index) {
    if (!item) return nullptr;
    AdjustInsertIndex(index);
    COskelMenuItem* added = InsertItem(std::move(item), index);
    RunOnMainThreadSync([&] {
        if (index < 0)
            mNative->addItem(added->GetNativeItem());
        else
            mNative->insertItem(added->GetNativeItem(), index);
    });
    added->UpdateState(kMenuUpdateAll);
    return added;
}

void COskelMenu::SetNativeMenu(NSMenu* native) {
    if (!native) return;
    for (long i = 0; i < native->numberOfItems(); ++i) {
        auto item = std::make_unique<COskelMenuItem>(NString(), 0, kMenuKeyNone, 0);
        item->SetNativeItem(native->itemAtIndex(i));
        InsertItem(std::move(item), -1);
    }
    native->retain();
    if (mNative) mNative->release();
    mNative = native;
}
