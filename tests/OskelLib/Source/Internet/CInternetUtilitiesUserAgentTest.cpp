#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "Internet/CInternetUtilities.h"

// The user agent names the program and its version, then the Mac-shaped
// system version the porting layer reports.
TEST(CInternetUtilities, UserAgentNamesProgramVersionAndSystem) {
    const char* old = std::getenv("TZK4_MACOS_VERSION");
    const std::string saved = old ? old : "";
    setenv("TZK4_MACOS_VERSION", "10.14.6", 1);
    EXPECT_STREQ(CInternetUtilities::GetUserAgent(CString("tzk4"), CString("1.0-DVD/1.0.0")).GetUTF8(),
                 "tzk4/1.0-DVD/1.0.0 (Macintosh; Intel Mac OS X 10_14_6)");
    EXPECT_STREQ(CInternetUtilities::GetUserAgent(CString("tzk4"), CString()).GetUTF8(),
                 "tzk4 (Macintosh; Intel Mac OS X 10_14_6)");
    if (old) setenv("TZK4_MACOS_VERSION", saved.c_str(), 1);
    else unsetenv("TZK4_MACOS_VERSION");
}
