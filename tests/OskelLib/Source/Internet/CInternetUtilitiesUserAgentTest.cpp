#include <gtest/gtest.h>

#include <string>

#include "Internet/CInternetUtilities.h"
#include "System/OSVersion.h"

// The user agent names the program and its version, then the Mac-shaped
// system version the porting layer reports.
TEST(CInternetUtilities, UserAgentNamesProgramVersionAndSystem) {
    const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
    const std::string system = "(Macintosh; Intel Mac OS X " + std::to_string(os.major) + "_" +
                               std::to_string(os.minor) + "_" + std::to_string(os.patch) + ")";
    EXPECT_EQ(std::string(CInternetUtilities::GetUserAgent(CString("tzk4"), CString("1.0-DVD/1.0.0")).GetUTF8()),
              "tzk4/1.0-DVD/1.0.0 " + system);
    EXPECT_EQ(std::string(CInternetUtilities::GetUserAgent(CString("tzk4"), CString()).GetUTF8()), "tzk4 " + system);
}
