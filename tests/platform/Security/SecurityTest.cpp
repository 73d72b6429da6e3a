#include "Security/Security.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoreFoundation/CFNumber.h"
#include "KeyringSession.h"

KEYRING_TEST_SANITIZER_SUPPRESSIONS()

using keyringtest::KeyringSession;

namespace {

class SecurityTest : public testing::Test {
protected:
    void SetUp() override {
        if (!KeyringSession::Get().Ready()) GTEST_SKIP() << KeyringSession::Get().Why();
    }
    static OSStatus Add(const std::string& service, const std::string& account, const std::string& password) {
        return SecKeychainAddGenericPassword(nullptr, static_cast<UInt32>(service.size()), service.data(),
                                             static_cast<UInt32>(account.size()), account.data(),
                                             static_cast<UInt32>(password.size()), password.data(), nullptr);
    }
    static std::string Find(const std::string& service, const std::string& account, OSStatus* status = nullptr) {
        void* data = nullptr;
        UInt32 length = 0;
        const OSStatus result =
            SecKeychainFindGenericPassword(nullptr, static_cast<UInt32>(service.size()), service.data(),
                                           static_cast<UInt32>(account.size()), account.data(), &length, &data, nullptr);
        if (status) *status = result;
        std::string out = data ? std::string(static_cast<char*>(data), length) : std::string();
        SecKeychainItemFreeContent(nullptr, data);
        return out;
    }
};

TEST_F(SecurityTest, ItemsAreSharedWithSecretTool) {
    ASSERT_EQ(Add("tzk4.test.shared", "driver@example.com", "pässwörd"), errSecSuccess);
    EXPECT_EQ(Add("tzk4.test.shared", "driver@example.com", "other"), errSecDuplicateItem);
    // secret-tool reads what we stored ...
    EXPECT_EQ(KeyringSession::Get().Run("secret-tool lookup service tzk4.test.shared account driver@example.com"),
              "pässwörd");
    // ... and we read what it stored.
    KeyringSession::Get().Run("printf 'from-tool' | secret-tool store --label=t service tzk4.test.tool account pit");
    EXPECT_EQ(Find("tzk4.test.tool", "pit"), "from-tool");
}

TEST_F(SecurityTest, ModifyDeleteAndQueries) {
    ASSERT_EQ(Add("tzk4.test.modify", "racer", "first"), errSecSuccess);
    SecKeychainItemRef item = nullptr;
    ASSERT_EQ(SecKeychainFindGenericPassword(nullptr, 16, "tzk4.test.modify", 5, "racer", nullptr, nullptr, &item),
              errSecSuccess);
    ASSERT_EQ(SecKeychainItemModifyContent(item, nullptr, 6, "second"), errSecSuccess);
    EXPECT_EQ(Find("tzk4.test.modify", "racer"), "second");

    // A query by service alone finds the item and its account.
    CFStringRef service = CFStringCreateWithCString(nullptr, "tzk4.test.modify", kCFStringEncodingUTF8);
    const void* keys[] = {kSecClass, kSecAttrService, kSecReturnRef};
    const void* values[] = {kSecClassGenericPassword, service, kCFBooleanTrue};
    CFDictionaryRef query = CFDictionaryCreate(nullptr, keys, values, 3, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks);
    CFTypeRef found = nullptr;
    ASSERT_EQ(SecItemCopyMatching(query, &found), errSecSuccess);
    ASSERT_NE(found, nullptr);
    SecKeychainAttributeList* attributes = nullptr;
    UInt32 length = 0;
    void* data = nullptr;
    ASSERT_EQ(SecKeychainItemCopyAttributesAndData(static_cast<SecKeychainItemRef>(const_cast<void*>(found)), nullptr,
                                                   nullptr, &attributes, &length, &data),
              errSecSuccess);
    ASSERT_EQ(attributes->count, 1u);
    EXPECT_EQ(attributes->attr[0].tag, static_cast<UInt32>(kSecAccountItemAttr));
    EXPECT_EQ(std::string(static_cast<char*>(attributes->attr[0].data), attributes->attr[0].length), "racer");
    EXPECT_EQ(std::string(static_cast<char*>(data), length), "second");
    SecKeychainItemFreeAttributesAndData(attributes, data);
    CFRelease(found);

    EXPECT_EQ(SecKeychainItemDelete(item), errSecSuccess);
    EXPECT_EQ(SecKeychainItemDelete(item), errSecItemNotFound);
    CFRelease(item);
    OSStatus status = 0;
    Find("tzk4.test.modify", "racer", &status);
    EXPECT_EQ(status, errSecItemNotFound);
    EXPECT_EQ(SecItemCopyMatching(query, &found), errSecItemNotFound);
    CFRelease(query);
    CFRelease(service);
}

TEST(AuthorizationTest, AdministratorRightsAreRefused) {
    AuthorizationRef authorization = nullptr;
    ASSERT_EQ(AuthorizationCreate(nullptr, nullptr, 19, &authorization), errAuthorizationSuccess);
    char tool[] = "/bin/chmod";
    AuthorizationItem right = {kAuthorizationRightExecute, std::strlen(tool), tool, 0};
    AuthorizationRights rights = {1, &right};
    EXPECT_EQ(AuthorizationCopyRights(authorization, &rights, nullptr, 19, nullptr), errAuthorizationDenied);
    char* const arguments[] = {nullptr};
    FILE* pipe = reinterpret_cast<FILE*>(0x1);
    EXPECT_EQ(AuthorizationExecuteWithPrivileges(authorization, tool, 0, arguments, &pipe), errAuthorizationDenied);
    EXPECT_EQ(pipe, nullptr);
    EXPECT_EQ(AuthorizationFree(authorization, kAuthorizationFlagDestroyRights), errAuthorizationSuccess);
}

}  // namespace
