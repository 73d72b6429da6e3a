#include "Specification/CAlert.h"

namespace Specification {

CAlert::CAlert(const CString& alertID) : mAlertID(alertID) {
    SetType(kAlertWarning);
    SetMessage(NString(alertID.GetUTF8()));
    AddButton(NString("OK"), kAlertButtonDefault, kAlertButtonFirst);
}

int CAlert::Show() { return DoDialog(); }

}  // namespace Specification
