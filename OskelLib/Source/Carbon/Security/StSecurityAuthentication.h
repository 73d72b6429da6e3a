#pragma once
// Administrator rights for running one system tool. This system never
// grants them to the game: the request is refused and the object stays
// without rights, which callers report as a failure.

#include <cstdio>

#include "Security/Security.h"

class CCCFNetwork {
public:
    CCCFNetwork() = default;
    virtual ~CCCFNetwork() = default;

    // Runs the tool with the held authorisation.
    OSStatus AuthorizationExecuteWithPrivileges(const char* toolPath, AuthorizationFlags options,
                                                char* const* arguments, FILE** pipe);

    AuthorizationRef mAuthorization = nullptr;
    AuthorizationRights mRights = {0, nullptr};
};

class StSecurityAuthentication {
public:
    // The tool path is at most 511 bytes; unless deferred, asks at once.
    StSecurityAuthentication(const char* toolPath, bool deferred);
    ~StSecurityAuthentication();
    StSecurityAuthentication(const StSecurityAuthentication&) = delete;
    StSecurityAuthentication& operator=(const StSecurityAuthentication&) = delete;

    bool DoAuthenticate();
    bool IsValid() const { return mAccess != nullptr; }
    CCCFNetwork* GetAccess() const { return mAccess; }

private:
    CCCFNetwork* mAccess = nullptr;
    char mToolPath[512] = {};
};
