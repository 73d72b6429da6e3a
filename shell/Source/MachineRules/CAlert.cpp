#include "MachineRules/CAlert.h"

namespace MachineRules {

CAlert::CAlert(const CString& alertID) : mAlertID(alertID) {
    SetType(kAlertWarning);
    SetMessage(NString(alertID.GetUTF8()));
    AddButton(NString("OK"), kAlertButtonDefault, kAlertButtonFirst);
}

int CAlert::Show() { return DoDialog(); }

}  // namespace MachineRules
