#include "Targets/Mac/System/COskelKeychain.h"

#include <mutex>
#include <string>

#include "CoreFoundation/CFNumber.h"
#include "Security/Security.h"
#include "System/COskelDestructionGuard.h"
#include "System/CSystemUtilities.h"

namespace {

COskelKeychain* gDefaultKeychain = nullptr;
COskelDestructionGuard<COskelKeychain> gKeychainGuard(&gDefaultKeychain);

std::string UTF8(const CString& text) { return text.IsEmpty() ? std::string() : std::string(text.GetUTF8()); }

UInt32 Length(const std::string& text) { return static_cast<UInt32>(text.size()); }

CFStringRef CFText(const std::string& text) {
    return CFStringCreateWithBytes(CSystemUtilities::GetCFAllocator(), reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

}  // namespace

COskelKeychain* COskelKeychain::GetDefaultKeychain() {
    static std::once_flag once;
    std::call_once(once, [] { gDefaultKeychain = new COskelKeychain; });
    return gDefaultKeychain;
}

void COskelKeychain::Save(const CString& service, const CString& account, const CString& password) {
    const std::string s = UTF8(service), a = UTF8(account), p = UTF8(password);
    const OSStatus status = SecKeychainAddGenericPassword(nullptr, Length(s), s.data(), Length(a), a.data(), Length(p),
                                                          p.data(), nullptr);
    if (status != errSecDuplicateItem) return;
    SecKeychainItemRef item = nullptr;
    if (SecKeychainFindGenericPassword(nullptr, Length(s), s.data(), Length(a), a.data(), nullptr, nullptr, &item) ==
        errSecSuccess) {
        SecKeychainItemModifyContent(item, nullptr, Length(p), p.data());
    }
    if (item) CFRelease(item);
}

bool COskelKeychain::Load(const CString& service, CString& account, CString& password) {
    const std::string s = UTF8(service), a = UTF8(account);
    CFStringRef serviceText = CFText(s);
    CFStringRef accountText = a.empty() ? nullptr : CFText(a);
    const void* keys[] = {kSecClass, kSecAttrService, kSecReturnRef, kSecAttrAccount};
    const void* values[] = {kSecClassGenericPassword, serviceText, kCFBooleanTrue, accountText};
    CFDictionaryRef query = CFDictionaryCreate(CSystemUtilities::GetCFAllocator(), keys, values, accountText ? 4 : 3,
                                               &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFTypeRef item = nullptr;
    const OSStatus found = SecItemCopyMatching(query, &item);
    CFRelease(query);
    CFRelease(serviceText);
    if (accountText) CFRelease(accountText);
    if (found != errSecSuccess || !item) {
        if (item) CFRelease(item);
        return false;
    }

    UInt32 tag = kSecAccountItemAttr, format = 0;
    SecKeychainAttributeInfo info = {1, &tag, &format};
    SecKeychainAttributeList* attributes = nullptr;
    UInt32 length = 0;
    void* data = nullptr;
    const OSStatus read = SecKeychainItemCopyAttributesAndData(
        static_cast<SecKeychainItemRef>(const_cast<void*>(item)), &info, nullptr, &attributes, &length, &data);
    CFRelease(item);
    if (read != errSecSuccess) return false;
    if (attributes && attributes->count > 0)
        account = CString(static_cast<const char*>(attributes->attr[0].data),
                          static_cast<long>(attributes->attr[0].length), kCFStringEncodingUTF8);
    password = CString(static_cast<const char*>(data), static_cast<long>(length), kCFStringEncodingUTF8);
    SecKeychainItemFreeAttributesAndData(attributes, data);
    return true;
}

bool COskelKeychain::Remove(const CString& service, const CString& account) {
    const std::string s = UTF8(service), a = UTF8(account);
    SecKeychainItemRef item = nullptr;
    if (SecKeychainFindGenericPassword(nullptr, Length(s), s.data(), Length(a), a.data(), nullptr, nullptr, &item) !=
        errSecSuccess)
        return false;
    const bool removed = SecKeychainItemDelete(item) == errSecSuccess;
    CFRelease(item);
    return removed;
}
