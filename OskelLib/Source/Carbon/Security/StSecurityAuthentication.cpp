#include "Carbon/Security/StSecurityAuthentication.h"

#include <cstring>

namespace {
constexpr AuthorizationFlags kAskFlags =
    kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights | kAuthorizationFlagPreAuthorize;
}

OSStatus CCCFNetwork::AuthorizationExecuteWithPrivileges(const char* toolPath, AuthorizationFlags options,
                                                         char* const* arguments, FILE** pipe) {
    return ::AuthorizationExecuteWithPrivileges(mAuthorization, toolPath, options, arguments, pipe);
}

StSecurityAuthentication::StSecurityAuthentication(const char* toolPath, bool deferred) {
    if (toolPath) std::strncpy(mToolPath, toolPath, sizeof mToolPath - 1);
    if (!deferred) DoAuthenticate();
}

StSecurityAuthentication::~StSecurityAuthentication() {
    if (!mAccess) return;
    AuthorizationFree(mAccess->mAuthorization, kAuthorizationFlagDestroyRights);
    delete mAccess;
}

bool StSecurityAuthentication::DoAuthenticate() {
    if (mAccess) return true;
    auto* access = new CCCFNetwork;
    if (AuthorizationCreate(nullptr, nullptr, kAskFlags, &access->mAuthorization) != errAuthorizationSuccess) {
        delete access;
        return false;
    }
    AuthorizationItem right = {kAuthorizationRightExecute, std::strlen(mToolPath), mToolPath, 0};
    access->mRights = {1, &right};
    const OSStatus status = AuthorizationCopyRights(access->mAuthorization, &access->mRights, nullptr, kAskFlags, nullptr);
    access->mRights = {0, nullptr};
    if (status != errAuthorizationSuccess) {
        AuthorizationFree(access->mAuthorization, kAuthorizationFlagDestroyRights);
        delete access;
        return false;
    }
    mAccess = access;
    return true;
}
