#include "AppKit/NSMenu.h"

#include <fstream>
#include <sstream>

#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFString.h"

NSMenuItem::NSMenuItem(const std::string& title, const std::string& action, const std::string& keyEquivalent)
    : mTitle(title), mKeyEquivalent(keyEquivalent), mAction(action) {}

NSMenuItem* NSMenuItem::separatorItem() {
    auto* item = new NSMenuItem(std::string(), std::string(), std::string());
    item->mSeparator = true;
    item->mEnabled = false;
    return item;
}

NSMenuItem::~NSMenuItem() {
    if (mSubmenu) mSubmenu->release();
}

void NSMenuItem::retain() { mReferences.fetch_add(1); }

void NSMenuItem::release() {
    if (mReferences.fetch_sub(1) == 1) delete this;
}

void NSMenuItem::setSubmenu(NSMenu* submenu) {
    if (submenu == mSubmenu) return;
    if (submenu) submenu->retain();
    if (mSubmenu) mSubmenu->release();
    mSubmenu = submenu;
}

NSMenu::NSMenu(const std::string& title) : mTitle(title) {}

NSMenu::~NSMenu() {
    for (NSMenuItem* item : mItems) {
        item->mMenu = nullptr;
        item->release();
    }
}

void NSMenu::retain() { mReferences.fetch_add(1); }

void NSMenu::release() {
    if (mReferences.fetch_sub(1) == 1) delete this;
}

NSMenuItem* NSMenu::itemAtIndex(long index) const {
    return index >= 0 && index < numberOfItems() ? mItems[static_cast<std::size_t>(index)] : nullptr;
}

long NSMenu::indexOfItem(const NSMenuItem* item) const {
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i] == item) return static_cast<long>(i);
    return -1;
}

void NSMenu::addItem(NSMenuItem* item) { insertItem(item, numberOfItems()); }

void NSMenu::insertItem(NSMenuItem* item, long index) {
    if (!item || item->mMenu) return;
    item->retain();
    item->mMenu = this;
    if (index < 0) index = 0;
    if (index > numberOfItems()) index = numberOfItems();
    mItems.insert(mItems.begin() + index, item);
}

void NSMenu::removeItemAtIndex(long index) {
    NSMenuItem* item = itemAtIndex(index);
    if (!item) return;
    mItems.erase(mItems.begin() + index);
    item->mMenu = nullptr;
    item->release();
}

void NSMenu::removeItem(NSMenuItem* item) { removeItemAtIndex(indexOfItem(item)); }

namespace {

std::string Text(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::string();
    auto string = static_cast<CFStringRef>(value);
    const CFIndex length = CFStringGetLength(string);
    std::string buffer(static_cast<std::size_t>(length) * 4 + 1, '\0');
    if (!CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

CFTypeRef Value(CFDictionaryRef dictionary, const char* key) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = CFDictionaryGetValue(dictionary, name);
    CFRelease(name);
    return value;
}

bool IsDictionary(CFTypeRef value) { return value && CFGetTypeID(value) == CFDictionaryGetTypeID(); }
bool IsArray(CFTypeRef value) { return value && CFGetTypeID(value) == CFArrayGetTypeID(); }

void AddItems(NSMenu& menu, CFArrayRef items, std::string& errors) {
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(items, i));
        if (!IsDictionary(entry)) {
            errors += "a menu entry is not a dictionary; ";
            continue;
        }
        CFTypeRef separator = Value(entry, "Separator");
        if (separator && CFGetTypeID(separator) == CFBooleanGetTypeID() &&
            CFBooleanGetValue(static_cast<CFBooleanRef>(separator))) {
            NSMenuItem* item = NSMenuItem::separatorItem();
            menu.addItem(item);
            item->release();
            continue;
        }
        const std::string title = Text(Value(entry, "Title"));
        auto* item = new NSMenuItem(title, std::string(), Text(Value(entry, "Key")));
        std::int64_t tag = 0;
        CFTypeRef number = Value(entry, "Tag");
        if (number && CFGetTypeID(number) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &tag);
        item->setTag(tag);
        CFTypeRef children = Value(entry, "Items");
        if (IsArray(children)) {
            auto* submenu = new NSMenu(title);
            AddItems(*submenu, static_cast<CFArrayRef>(children), errors);
            item->setSubmenu(submenu);
            submenu->release();
        }
        menu.addItem(item);
        item->release();
    }
}

}  // namespace

NSMenu* NSMenu::menuFromPropertyListFile(const std::string& path, std::string& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors += "no main menu list at " + path;
        return nullptr;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    CFDataRef cfData =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.data()), static_cast<CFIndex>(data.size()));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, cfData, 0, nullptr, nullptr);
    CFRelease(cfData);
    if (!IsDictionary(list) || !IsArray(Value(static_cast<CFDictionaryRef>(list), "Items"))) {
        if (list) CFRelease(list);
        errors += "the main menu list " + path + " holds no \"Items\" array";
        return nullptr;
    }
    auto* menu = new NSMenu("MainMenu");
    AddItems(*menu, static_cast<CFArrayRef>(Value(static_cast<CFDictionaryRef>(list), "Items")), errors);
    CFRelease(list);
    return menu;
}
