#include "User Interface/COskelMenu.h"

COskelMenuItem::COskelMenuItem(const NString& text, FMenuCommand command, std::uint32_t key, std::uint32_t modifiers,
                               bool separator)
    : mText(text), mCommand(command), mKey(key), mModifiers(modifiers), mSeparator(separator) {}

void COskelMenuItem::SetSubmenu(std::unique_ptr<COskelMenu> submenu) { mSubmenu = std::move(submenu); }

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

COskelMenuItem* COskelMenu::AddItem(std::unique_ptr<COskelMenuItem> item, long index) {
    if (!item) return nullptr;
    AdjustInsertIndex(index);
    COskelMenuItem* added = item.get();
    if (index < 0 || static_cast<std::size_t>(index) >= mItems.size())
        mItems.push_back(std::move(item));
    else
        mItems.insert(mItems.begin() + index, std::move(item));
    return added;
}

