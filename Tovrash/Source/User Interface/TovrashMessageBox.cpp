#include "Tovrash/WinUser.h"

#include "Carbon/Text/CString.h"
#include "Text/COskelStrings.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "User Interface/COskelAlert.h"

namespace Tovrash {

namespace {

struct ButtonSpec {
    const char* key;
    int answer;
};

struct ButtonSet {
    ButtonSpec buttons[3];
    int count;
};

// By the low four bits of the type; 7 to 15 are shown as MB_OK.
const ButtonSet kButtonSets[7] = {
    {{{"Startup.OK", IDOK}}, 1},
    {{{"Startup.OK", IDOK}, {"Startup.Cancel", IDCANCEL}}, 2},
    {{{"GenericUI.Abort", IDABORT}, {"GenericUI.Retry", IDRETRY}, {"GenericUI.Ignore", IDIGNORE}}, 3},
    {{{"GenericUI.Yes", IDYES}, {"GenericUI.No", IDNO}, {"Startup.Cancel", IDCANCEL}}, 3},
    {{{"GenericUI.Yes", IDYES}, {"GenericUI.No", IDNO}}, 2},
    {{{"GenericUI.Retry", IDRETRY}, {"Startup.Cancel", IDCANCEL}}, 2},
    {{{"Startup.Cancel", IDCANCEL}, {"GenericUI.Retry", IDRETRY}, {"GenericUI.Continue", IDCONTINUE}}, 3},
};

NString Localised(const char* key) { return COskelStrings::Get()->GetString(NString(key)); }

}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    COskelAlert alert;
    const NString title = caption && caption[0] ? NString(CString(caption)) : NString("Error");
    alert.SetMessage(title);
    alert.SetExplanation(text ? NString(CString(text)) : NString());

    const UINT buttons = type & MB_TYPEMASK;
    const ButtonSet& set = kButtonSets[buttons <= 6 ? buttons : 0];
    for (int i = 0; i < set.count; ++i)
        alert.AddButton(Localised(set.buttons[i].key), set.buttons[i].answer, static_cast<FAlertButtonType>(i));

    switch ((type >> 4) & 0xF) {
        case 3: alert.SetType(kAlertWarning); break;
        case 1: alert.SetType(kAlertCritical); break;
        default: alert.SetType(kAlertInformational); break;
    }
    if (type & MB_DEFBUTTON2)
        alert.SetDefaultButtonKind(kAlertButtonSecond);
    else if (type & MB_DEFBUTTON3)
        alert.SetDefaultButtonKind(kAlertButtonThird);

    return alert.DoDialog();
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    const CString wideText = text ? DecodeVrashMultiByte(text) : CString();
    const CString wideCaption = caption ? DecodeVrashMultiByte(caption) : CString();
    return MessageBoxW(nullptr, text ? wideText.GetUTF16() : nullptr,
                       caption ? wideCaption.GetUTF16() : nullptr, type);
}

BOOL EndDialog(HWND, INT_PTR) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
}

}  // namespace Tovrash
