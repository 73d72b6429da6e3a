#pragma once
// An alert of the machine rules, made from an alert identifier
// (the porting shell's error dialogs name their alert this way). The stock
// alert resources are not read yet: the alert's message is its identifier,
// it has no explanation and one default button, and it carries no actions.

#include <map>
#include <vector>

#include "Carbon/Text/CString.h"
#include "Dizi/NString.h"
#include "User Interface/COskelAlert.h"

namespace MachineRules {

// Button numbers an alert reports.
enum : int { kAlertButtonDefault = 5, kAlertButtonCancel = 6, kAlertButtonAlternative = 7 };

// One action of an alert button: its id and parameters (name to value).
struct CActionMsgData {
    NString actionID;
    std::map<NString, NString> parameters;
};

class CAlert : public COskelAlert {
public:
    explicit CAlert(const CString& alertID);

    const CString& GetAlertID() const { return mAlertID; }

    // Shows the alert modally; the button number (5, 6 or 7).
    int Show();

    // The actions of each button, by button number.
    std::map<int, std::vector<CActionMsgData>> GetAlertActions() const { return {}; }

    bool GetCheckboxValue() const { return mCheckboxValue; }
    void SetCheckboxValue(bool value) { mCheckboxValue = value; }

private:
    CString mAlertID;
    bool mCheckboxValue = false;
};

}  // namespace MachineRules
