// The menu bar built from the bundle's main menu list, and the key table
// of menu shortcuts.

#include <fstream>
#include <mutex>
#include <sstream>

#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFString.h"
#include "Debugging/OskelLog.h"
#include "User Interface/COskelMenu.h"

namespace {

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string CharacterOf(std::uint32_t key) {
    if (key <= 19) return Utf8(0xF704 + key);
    switch (key) {
        case 20: return Utf8(0xF701);
        case 21: return Utf8(0xF702);
        case 22: return Utf8(0xF703);
        case 23: return Utf8(0xF700);
        case 30: return Utf8(0xF728);
        case 31: return Utf8(0xF72B);
        case 36: return Utf8(0xF729);
        case 39: return Utf8(0xF72D);
        case 40: return Utf8(0xF72C);
        case 107: return "\\";
        case 108: return "[";
        case 109: return "]";
        case 110: return ",";
        case 111: return "=";
        case 113: return "-";
        case 114: return ".";
        case 115: return "'";
        case 116: return ";";
        case 117: return "/";
        case kMenuKeyNone: return "";
        default: break;
    }
    if (key >= 53 && key <= 62) return std::string(1, static_cast<char>('0' + (key - 53)));
    if (key >= 63 && key <= 88) return std::string(1, static_cast<char>('a' + (key - 63)));
    return "?";
}

std::string Text(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::string();
    auto string = static_cast<CFStringRef>(value);
    char buffer[1024];
    return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? std::string(buffer)
                                                                                    : std::string();
}

CFTypeRef Value(CFDictionaryRef dictionary, const char* key) {
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = CFDictionaryGetValue(dictionary, name);
    CFRelease(name);
    return value;
}

bool IsDictionary(CFTypeRef value) { return value && CFGetTypeID(value) == CFDictionaryGetTypeID(); }
bool IsArray(CFTypeRef value) { return value && CFGetTypeID(value) == CFArrayGetTypeID(); }

// Appends the items of a list to the menu; errors are added to `errors`.
void AddItems(COskelMenu& menu, CFArrayRef items, std::string& errors) {
    for (CFIndex i = 0; i < CFArrayGetCount(items); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(items, i));
        if (!IsDictionary(entry)) {
            errors += "a menu entry is not a dictionary; ";
            continue;
        }
        CFTypeRef separator = Value(entry, "Separator");
        if (separator && CFGetTypeID(separator) == CFBooleanGetTypeID() &&
            CFBooleanGetValue(static_cast<CFBooleanRef>(separator))) {
            // Explicit indexes: the list's order is kept as it is.
            menu.AddItem(std::make_unique<COskelMenuItem>(NString(), 0, kMenuKeyNone, 0, true),
                         static_cast<long>(menu.GetItemCount()));
            continue;
        }
        const std::string title = Text(Value(entry, "Title"));
        std::int32_t tag = 0;
        CFTypeRef number = Value(entry, "Tag");
        if (number && CFGetTypeID(number) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &tag);
        const std::string key = Text(Value(entry, "Key"));
        const std::uint32_t code = key.empty() ? kMenuKeyNone : MenuKeyCodeForEquivalent(key);
        std::unique_ptr<COskelMenu> submenu;
        CFTypeRef children = Value(entry, "Items");
        if (IsArray(children)) {
            submenu = std::make_unique<COskelMenu>(NString(title.c_str()));
            AddItems(*submenu, static_cast<CFArrayRef>(children), errors);
        }
        auto item = std::make_unique<COskelMenuItem>(NString(title.c_str()), static_cast<FMenuCommand>(tag), code,
                                                     code == kMenuKeyNone ? 0 : kMenuModifierCommand);
        item->SetSubmenu(std::move(submenu));
        menu.AddItem(std::move(item), static_cast<long>(menu.GetItemCount()));
    }
}

}  // namespace

std::string MenuKeyEquivalent(std::uint32_t key) { return CharacterOf(key); }

std::uint32_t MenuKeyCodeForEquivalent(const std::string& character) {
    std::string wanted = character;
    if (wanted.size() == 1 && wanted[0] >= 'A' && wanted[0] <= 'Z') wanted[0] = static_cast<char>(wanted[0] - 'A' + 'a');
    if (wanted.empty() || wanted == "?") return kMenuKeyNone;
    for (std::uint32_t key = 0; key < kMenuKeyNone; ++key)
        if (CharacterOf(key) == wanted) return key;
    return kMenuKeyNone;
}

void COskelMenuBar::AdjustInsertIndex(long& index) {
    if (index == -1 && GetItemCount() > 0) index = static_cast<long>(GetItemCount()) - 1;
}

std::string COskelMenuBar::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "no main menu list at " + path;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    CFDataRef cfData =
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.data()), static_cast<CFIndex>(data.size()));
    CFPropertyListRef list = CFPropertyListCreateWithData(nullptr, cfData, 0, nullptr, nullptr);
    CFRelease(cfData);
    std::string errors;
    if (!IsDictionary(list) || !IsArray(Value(static_cast<CFDictionaryRef>(list), "Items"))) {
        if (list) CFRelease(list);
        return "the main menu list " + path + " holds no \"Items\" array";
    }
    AddItems(*this, static_cast<CFArrayRef>(Value(static_cast<CFDictionaryRef>(list), "Items")), errors);
    CFRelease(list);

    COskelMenuItem* first = GetItemAt(0);
    COskelMenu* application = first ? first->GetSubmenu() : nullptr;
    if (!application) return errors + "the main menu has no application menu";
    bool about = false, hide = false, quit = false;
    for (std::size_t i = 0; i < application->GetItemCount(); ++i) {
        COskelMenuItem* item = application->GetItemAt(i);
        if (item->IsSeparator()) continue;
        const std::string text = item->GetText().GetString();
        if (text == "About OskelGame") {
            item->SetCommand(1);
            about = true;
        } else if (text == "Hide OskelGame") {
            item->SetCommand(2);
            hide = true;
        } else if (text.rfind("Quit ", 0) == 0) {
            item->SetCommand(3);
            quit = true;
        }
    }
    if (!about) errors += "the application menu has no \"About OskelGame\" item; ";
    if (!hide) errors += "the application menu has no \"Hide OskelGame\" item; ";
    if (!quit) errors += "the application menu has no \"Quit \" item; ";
    GetItemAt(GetItemCount() - 1)->SetCommand(1000);
    return errors;
}

COskelMenuBar* COskelMenuBar::Get() {
    static COskelMenuBar* bar = [] {
        auto* made = new COskelMenuBar();  // lives for the process
        const std::string name = CFileUtilities::GetBundleInfoPListKeyValue(nullptr, CString("NSMainNibFile")).GetUTF8();
        if (name.empty()) {
            COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__,
                                          "menu bar: the bundle names no main menu (NSMainNibFile)");
            return made;
        }
        const CString folder = CFileUtilities::GetBundleResourcesFolder().GetFullPath(kCFURLPOSIXPathStyle);
        const std::string errors = made->Load(std::string(folder.GetUTF8()) + "/" + name + ".plist");
        if (!errors.empty())
            COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__, "menu bar: %s",
                                          errors.c_str());
        return made;
    }();
    return bar;
}
