#include "Internet/CInternetUtilities.h"

#include <string>

#include "CoreFoundation/CFURL.h"
#include "System/OSVersion.h"
#include "Threads/CProcessUtilities.h"

std::vector<IURLLauncher*>& CInternetUtilities::URLLaunchers() {
    static std::vector<IURLLauncher*> launchers;
    return launchers;
}

void CInternetUtilities::AddURLLauncher(IURLLauncher* launcher) {
    if (launcher) URLLaunchers().push_back(launcher);
}

std::int32_t CInternetUtilities::LaunchURL(const CString& url, bool systemOnly) {
    if (!systemOnly) {
        for (IURLLauncher* launcher : URLLaunchers())
            if (launcher->LaunchURL(url) == 0) return 0;
    }
    std::string text = url.GetUTF8();
    if (text.size() >= 4) {
        std::string head = text.substr(0, 4);
        for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (head == "www.") text = "http://" + text;
    }
    CFURLRef made = CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                         static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, nullptr);
    if (!made) return -108;
    const OSStatus status = CProcessUtilities::SystemOpenURL(made);
    CFRelease(made);
    return status;
}

CString CInternetUtilities::GetUserAgent(const CString& applicationName, const CString& version) {
    const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
    std::string agent = applicationName.GetUTF8();
    if (!version.IsEmpty()) agent += "/" + std::string(version.GetUTF8());
    agent += " (Macintosh; Intel Mac OS X " + std::to_string(os.major) + "_" + std::to_string(os.minor) + "_" +
             std::to_string(os.patch) + ")";
    return CString(agent.c_str(), -2, kCFStringEncodingUTF8);
}
