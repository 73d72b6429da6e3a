#pragma once
// The user's account credentials of the online services, kept as
// generic-password items of the user's keychain (here: the desktop's
// Secret Service; never a plain file).

#include "Carbon/Text/CString.h"

class COskelKeychain {
public:
    static COskelKeychain* GetDefaultKeychain();

    // Stores, or replaces, the password of service and account. Errors are not reported.
    void Save(const CString& service, const CString& account, const CString& password);
    // The item of the service (and account, unless empty): on success the
    // account and password are set and true returned; otherwise both stay.
    bool Load(const CString& service, CString& account, CString& password);
    // True when the item was found and deleted.
    bool Remove(const CString& service, const CString& account);
};
