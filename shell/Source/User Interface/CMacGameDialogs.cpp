// The error dialogs every start-up step uses, the support page and the
// game-specific menus of the menu bar.

#include <memory>

#include "Application/COskelInfo.h"
#include "Application/COskelState.h"
#include "Documentation/COskelDocumentationManager.h"
#include "Internet/CInternetUtilities.h"
#include "MacGame/CMacGame.h"
#include "MachineRules/CAlert.h"
#include "Text/COskelStrings.h"
#include "User Interface/COskelMenu.h"

namespace {

// The porting maker's support site; the page comes from the string tables.
constexpr const char* kSupportSiteBase = "https://support.oskel.example/";

}  // namespace

CString CMacGame::FillPlaceholders(const CString& text, const std::vector<CString>& arguments) {
    CString out = text;
    const CString placeholder("%s");
    for (const CString& argument : arguments) {
        const long at = out.Find(placeholder, 0);
        if (at < 0) break;
        out.Replace(at, 2, argument);
    }
    return out;
}

int CMacGame::DoErrorDialog(const CString& alertName, const CString& messageArgument,
                            const CString& explanationArgument, bool* checkbox) {
    return DoErrorDialog(alertName, std::vector<CString>{messageArgument}, std::vector<CString>{explanationArgument},
                         checkbox);
}

int CMacGame::DoErrorDialog(const CString& alertName, const std::vector<CString>& messageArguments,
                            const std::vector<CString>& explanationArguments, bool* checkbox) {
    MachineRules::CAlert alert(alertName);
    alert.SetMessage(NString(FillPlaceholders(CString(alert.GetMessage()), messageArguments)));
    alert.SetExplanation(NString(FillPlaceholders(CString(alert.GetExplanation()), explanationArguments)));
    // The pre-game dialog, which would show the alert in its page, does not
    // exist yet: every alert is shown natively and waited for. The game
    // thread, whose input would be paused, starts after start-up.
    COskelState& state = COskelState::Get();
    state.AddAppState(kAppStateAlertShowing);
    state.StartPause();
    const int button = alert.Show();
    state.RemoveAppState(kAppStateAlertShowing);
    state.EndPause();
    if (checkbox) *checkbox = alert.GetCheckboxValue();
    return button;
}

CString CMacGame::GetSupportPageURL() {
    CString url(kSupportSiteBase);
    url += CString(COskelStrings::Get()->GetString(NString("Oskel.OskelSupportURL")));
    return url;
}

void CMacGame::LaunchSupportPage() {
    if (COskelDocumentationManager::Get()->OpenDocumentationFileByName(CString("faqs"))) return;
    CInternetUtilities::LaunchURL(GetSupportPageURL(), false);
}

void CMacGame::InitialiseMenuBar() {
    COskelStrings* strings = COskelStrings::Get();
    auto text = [strings](const char* key) { return strings->GetString(NString(key)); };
    COskelMenuBar* bar = COskelMenuBar::Get();

    const struct {
        FMenuCommand command;
        const char* key;
    } renamed[] = {{1, "GenericUI.MenuItemAbout"}, {2, "GenericUI.MenuItemHide"}, {3, "GenericUI.QuitGame"}};
    for (const auto& r : renamed)
        if (COskelMenuItem* item = bar->GetItem(r.command)) item->SetText(text(r.key));

    // Key codes: the letters A to Z are 63 to 88.
    auto edit = std::make_unique<COskelMenu>(text("GenericUI.MenuTitleEdit"));
    edit->AppendItem(text("GenericUI.MenuItemUndo"), 8, 88, kMenuModifierCommand);
    edit->AppendSeparator();
    edit->AppendItem(text("GenericUI.MenuItemCut"), 10, 86, kMenuModifierCommand);
    edit->AppendItem(text("GenericUI.MenuItemCopy"), 11, 65, kMenuModifierCommand);
    edit->AppendItem(text("GenericUI.MenuItemPaste"), 12, 84, kMenuModifierCommand);
    edit->AppendItem(text("GenericUI.MenuItemClear"), 13, kMenuKeyNone, kMenuModifierCommand);
    edit->AppendSeparator();
    edit->AppendItem(text("GenericUI.MenuItemSelectAll"), 14, 63, kMenuModifierCommand);
    const NString editTitle = edit->GetTitle();
    bar->AppendItem(editTitle, 0, kMenuKeyNone, 0, std::move(edit));

    auto options = std::make_unique<COskelMenu>(text("GenericUI.MenuTitleOptions"));
    const auto screenshotModifiers =
        kMenuModifierCommand | static_cast<std::uint32_t>(GetPropertyNumber(NFourCharCode("sshm")));
    options->AppendItem(text("GenericUI.MenuItemTakeScreenshot"), 15, 78, screenshotModifiers);
    options->AppendSeparator();
    // The full online-services overlay pauses the game itself.
    if (GetPropertyNumber(NFourCharCode("sffo")) == 0)
        options->AppendItem(text("GenericUI.MenuTitlePause"), 16, 78, kMenuModifierCommand);
    options->AppendItem(text("GenericUI.MenuTitleResizeWindow"), 18, 80, kMenuModifierCommand);
    const NString optionsTitle = options->GetTitle();
    bar->AppendItem(optionsTitle, 0, kMenuKeyNone, 0, std::move(options));

    if (COskelMenu* documentation = bar->GetMenu(1000)) {
        const std::vector<CFile>& files = COskelDocumentationManager::Get()->GetDocumentFiles();
        for (std::size_t i = 0; i < files.size(); ++i) {
            CString name = files[i].GetFileName();
            const CString extension = files[i].GetExtension();
            if (!extension.IsEmpty()) name.TrimRightCount(extension.GetUTF16CodeUnitCount() + 1);
            documentation->AppendItem(strings->GetString(NString(CString("DocumentationNames.") + name)),
                                      static_cast<FMenuCommand>(1001 + i), kMenuKeyNone, kMenuModifierCommand);
        }
    }
}
