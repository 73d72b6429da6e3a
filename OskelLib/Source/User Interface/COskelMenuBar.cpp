// The menu bar built from the bundle's main menu list, and the key table
// of menu shortcuts.

#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "Carbon/Files/CFileUtilities.h"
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
    std::string errors;
    NSMenu* native = NSMenu::menuFromPropertyListFile(path, errors);
    if (!native) return errors;
    errors += Initialise(native);
    native->release();
    return errors;
}

std::string COskelMenuBar::Initialise(NSMenu* native) {
    std::string errors;
    SetNativeMenu(native);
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
            item->UpdateState(kMenuUpdateCommand);  // the list may carry the tag already
            about = true;
        } else if (text == "Hide OskelGame") {
            item->SetCommand(2);
            item->UpdateState(kMenuUpdateCommand);  // the list may carry the tag already
            hide = true;
        } else if (text.rfind("Quit ", 0) == 0) {
            item->SetCommand(3);
            item->UpdateState(kMenuUpdateCommand);  // the list may carry the tag already
            quit = true;
        }
    }
    if (!about) errors += "the application menu has no \"About OskelGame\" item; ";
    if (!hide) errors += "the application menu has no \"Hide OskelGame\" item; ";
    if (!quit) errors += "the application menu has no \"Quit \" item; ";
    GetItemAt(GetItemCount() - 1)->SetCommand(1000);
    GetItemAt(GetItemCount() - 1)->UpdateState(kMenuUpdateCommand);
    return errors;
}

COskelMenuBar* COskelMenuBar::Get() {
    static COskelMenuBar* bar = [] {
        auto* made = new COskelMenuBar();  // lives for the process
        const std::string name = CFileUtilities::GetBundleInfoPListKeyValue(nullptr, CString("NSMainNibFile")).GetUTF8();
        std::string errors;
        if (name.empty()) {
            errors = "the bundle names no main menu (NSMainNibFile)";
        } else {
            const CString folder = CFileUtilities::GetBundleResourcesFolder().GetFullPath(kCFURLPOSIXPathStyle);
            if (NSMenu* native = NSMenu::menuFromPropertyListFile(std::string(folder.GetUTF8()) + "/" + name + ".plist", errors)) {
                NSApplication::sharedApplication()->setMainMenu(native);
                native->release();
            }
        }
        if (NSMenu* mainMenu = NSApplication::sharedApplication()->mainMenu()) errors += made->Initialise(mainMenu);
        if (!errors.empty())
            COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__, "menu bar: %s",
                                          errors.c_str());
        return made;
    }();
    return bar;
}
