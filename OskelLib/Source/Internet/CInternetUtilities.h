#pragma once
// Internet helpers of the porting layer: opening addresses with the system,
// through launchers the shell registers first.

#include <cstdint>
#include <vector>

#include "Carbon/Text/CString.h"

// Takes an address before the system does; 0 when it took it.
class IURLLauncher {
public:
    virtual ~IURLLauncher() = default;
    virtual std::int32_t LaunchURL(const CString& url) = 0;
};

class CInternetUtilities {
public:
    // Offers the address to the launchers in registration order (unless
    // systemOnly), then asks the system to open it; "www." addresses get
    // "http://" in front. -108 when the text makes no URL.
    static std::int32_t LaunchURL(const CString& url, bool systemOnly);

    // The HTTP user agent: "<name>/<version> (Macintosh; Intel Mac OS X
    // <major>_<minor>_<patch>)" with the Mac-shaped system version; without
    // a version the name stands alone before the system description.
    static CString GetUserAgent(const CString& applicationName, const CString& version);

    // Appends a launcher (not owned; null ignored). Start-up only.
    static void AddURLLauncher(IURLLauncher* launcher);

private:
    static std::vector<IURLLauncher*>& URLLaunchers();
};
