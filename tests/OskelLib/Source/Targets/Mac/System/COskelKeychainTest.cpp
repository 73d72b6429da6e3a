#include "Targets/Mac/System/COskelKeychain.h"

#include <gtest/gtest.h>

#include "Carbon/Security/StSecurityAuthentication.h"
#include "platform/Security/KeyringSession.h"

KEYRING_TEST_SANITIZER_SUPPRESSIONS()

using keyringtest::KeyringSession;

namespace {

class KeychainTest : public testing::Test {
protected:
    void SetUp() override {
        if (!KeyringSession::Get().Ready()) GTEST_SKIP() << KeyringSession::Get().Why();
    }
    COskelKeychain& mKeychain = *COskelKeychain::GetDefaultKeychain();
};

std::string U(const CString& text) { return text.IsEmpty() ? std::string() : std::string(text.GetUTF8()); }
CString T(const char* utf8) { return CString(utf8, -2, kCFStringEncodingUTF8); }

TEST_F(KeychainTest, SavingAgainReplacesThePasswordWithoutADuplicate) {
    mKeychain.Save("tzk4.keychain.replace", "driver", "one");
    mKeychain.Save("tzk4.keychain.replace", "driver", "two");
    CString account("driver"), password;
    ASSERT_TRUE(mKeychain.Load("tzk4.keychain.replace", account, password));
    EXPECT_EQ(U(password), "two");
    const std::string listed =
        KeyringSession::Get().Run("secret-tool search --all service tzk4.keychain.replace 2>/dev/null | grep -c '^secret'");
    EXPECT_EQ(listed, "1\n");
}

TEST_F(KeychainTest, EmptyAccountFindsTheServicesItem) {
    mKeychain.Save("tzk4.keychain.first", T("ünïcode@example.com"), T("pâss"));
    CString account, password;
    ASSERT_TRUE(mKeychain.Load("tzk4.keychain.first", account, password));
    EXPECT_EQ(U(account), "ünïcode@example.com");
    EXPECT_EQ(U(password), "pâss");
}

TEST_F(KeychainTest, MissingItemsLeaveTheTextsAndRemoveFails) {
    CString account("kept"), password("also kept");
    EXPECT_FALSE(mKeychain.Load("tzk4.keychain.none", account, password));
    EXPECT_EQ(U(account), "kept");
    EXPECT_EQ(U(password), "also kept");
    EXPECT_FALSE(mKeychain.Remove("tzk4.keychain.none", "kept"));

    mKeychain.Save("tzk4.keychain.remove", "driver", "x");
    EXPECT_TRUE(mKeychain.Remove("tzk4.keychain.remove", "driver"));
    EXPECT_FALSE(mKeychain.Remove("tzk4.keychain.remove", "driver"));
}

TEST(SecurityAuthenticationTest, AdministratorRightsAreRefusedAndDeferredAsksLater) {
    StSecurityAuthentication deferred("/bin/chmod", true);
    EXPECT_FALSE(deferred.IsValid());
    EXPECT_EQ(deferred.GetAccess(), nullptr);
    EXPECT_FALSE(deferred.DoAuthenticate());
    EXPECT_FALSE(deferred.DoAuthenticate());  // may be repeated
    StSecurityAuthentication now("/bin/chmod", false);
    EXPECT_FALSE(now.IsValid());
}

}  // namespace
