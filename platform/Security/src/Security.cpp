#include "Security/Security.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFRuntime.h"

namespace {

// The generic schema secret-tool also uses: items are matched by their
// attributes, whatever schema stored them.
const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// An item is known by its service and account.
struct ItemInstance {
    CFRuntimeBase base;
    std::string* service;
    std::string* account;
};

void FinalizeItem(CFTypeRef cf) {
    auto* item = static_cast<ItemInstance*>(const_cast<void*>(cf));
    delete item->service;
    delete item->account;
}

const CFRuntimeClass kItemClass = {"SecKeychainItem", FinalizeItem, nullptr, nullptr, nullptr};

CFTypeID ItemTypeID() {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kItemClass);
    return id;
}

SecKeychainItemRef MakeItem(const std::string& service, const std::string& account) {
    auto* item = static_cast<ItemInstance*>(
        const_cast<void*>(_CFRuntimeCreateInstance(nullptr, ItemTypeID(), sizeof(ItemInstance) - sizeof(CFRuntimeBase))));
    if (!item) return nullptr;
    item->service = new std::string(service);
    item->account = new std::string(account);
    return reinterpret_cast<SecKeychainItemRef>(item);
}

ItemInstance* Item(SecKeychainItemRef ref) {
    if (!ref || CFGetTypeID(ref) != ItemTypeID()) return nullptr;
    return reinterpret_cast<ItemInstance*>(ref);
}

std::string Text(const char* bytes, UInt32 length) { return bytes ? std::string(bytes, length) : std::string(); }

// No Secret Service on the session bus (or none at all) is "not available".
OSStatus StatusOf(GError* error) {
    if (!error) return errSecSuccess;
    OSStatus status = errSecNotAvailable;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) status = errSecInteractionNotAllowed;
    g_error_free(error);
    return status;
}

// The password of an item, or a status.
OSStatus Lookup(const std::string& service, const std::string& account, std::string& password) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
    if (error) return StatusOf(error);
    if (!found) return errSecItemNotFound;
    password = found;
    secret_password_free(found);
    return errSecSuccess;
}

OSStatus Store(const std::string& service, const std::string& account, const std::string& password) {
    GError* error = nullptr;
    const std::string label = service + " (" + account + ")";
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       password.c_str(), nullptr, &error, "service", service.c_str(),
                                                       "account", account.c_str(), nullptr);
    if (error) return StatusOf(error);
    return stored ? errSecSuccess : errSecNotAvailable;
}

// The account of the first item of a service, for queries without one.
OSStatus FirstAccountOf(const std::string& service, std::string& account) {
    GError* error = nullptr;
    GList* found = secret_password_search_sync(Schema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                               service.c_str(), nullptr);
    if (error) return StatusOf(error);
    OSStatus status = errSecItemNotFound;
    if (found) {
        GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(found->data));
        if (attributes) {
            if (const char* name = static_cast<const char*>(g_hash_table_lookup(attributes, "account"))) {
                account = name;
                status = errSecSuccess;
            }
            g_hash_table_unref(attributes);
        }
    }
    g_list_free_full(found, g_object_unref);
    return status;
}

std::string StringOf(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::string();
    CFStringRef text = static_cast<CFStringRef>(value);
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, out.data(), size, kCFStringEncodingUTF8)) return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

void* CopyBytes(const std::string& text) {
    void* bytes = std::malloc(text.size() + 1);
    if (bytes) std::memcpy(bytes, text.c_str(), text.size() + 1);
    return bytes;
}

}  // namespace

const CFStringRef kSecClass = CFSTR("class");
const CFStringRef kSecClassGenericPassword = CFSTR("genp");
const CFStringRef kSecAttrService = CFSTR("svce");
const CFStringRef kSecAttrAccount = CFSTR("acct");
const CFStringRef kSecReturnRef = CFSTR("r_Ref");

CFTypeID SecKeychainItemGetTypeID(void) { return ItemTypeID(); }

OSStatus SecKeychainAddGenericPassword(SecKeychainRef, UInt32 serviceLength, const char* service, UInt32 accountLength,
                                       const char* account, UInt32 passwordLength, const void* password,
                                       SecKeychainItemRef* item) {
    if (!service || (passwordLength && !password)) return errSecParam;
    const std::string serviceText = Text(service, serviceLength), accountText = Text(account, accountLength);
    std::string existing;
    const OSStatus lookup = Lookup(serviceText, accountText, existing);
    if (lookup == errSecSuccess) return errSecDuplicateItem;
    if (lookup != errSecItemNotFound) return lookup;
    const OSStatus status =
        Store(serviceText, accountText, Text(static_cast<const char*>(password), passwordLength));
    if (status == errSecSuccess && item) *item = MakeItem(serviceText, accountText);
    return status;
}

OSStatus SecKeychainFindGenericPassword(CFTypeRef, UInt32 serviceLength, const char* service, UInt32 accountLength,
                                        const char* account, UInt32* passwordLength, void** password,
                                        SecKeychainItemRef* item) {
    if (!service) return errSecParam;
    const std::string serviceText = Text(service, serviceLength), accountText = Text(account, accountLength);
    std::string found;
    const OSStatus status = Lookup(serviceText, accountText, found);
    if (status != errSecSuccess) return status;
    if (password) {
        *password = CopyBytes(found);
        if (!*password) return errSecAllocate;
    }
    if (passwordLength) *passwordLength = static_cast<UInt32>(found.size());
    if (item) *item = MakeItem(serviceText, accountText);
    return errSecSuccess;
}

OSStatus SecKeychainItemModifyContent(SecKeychainItemRef ref, const SecKeychainAttributeList*, UInt32 length,
                                      const void* data) {
    ItemInstance* item = Item(ref);
    if (!item || (length && !data)) return errSecParam;
    // Storing under the same attributes replaces the secret in place.
    return Store(*item->service, *item->account, Text(static_cast<const char*>(data), length));
}

OSStatus SecKeychainItemDelete(SecKeychainItemRef ref) {
    ItemInstance* item = Item(ref);
    if (!item) return errSecParam;
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(Schema(), nullptr, &error, "service", item->service->c_str(),
                                                        "account", item->account->c_str(), nullptr);
    if (error) return StatusOf(error);
    return removed ? errSecSuccess : errSecItemNotFound;
}

OSStatus SecKeychainItemCopyAttributesAndData(SecKeychainItemRef ref, SecKeychainAttributeInfo*, SecItemClass* itemClass,
                                              SecKeychainAttributeList** attributes, UInt32* length, void** data) {
    ItemInstance* item = Item(ref);
    if (!item) return errSecParam;
    std::string password;
    const OSStatus status = Lookup(*item->service, *item->account, password);
    if (status != errSecSuccess) return status;
    if (itemClass) *itemClass = kSecGenericPasswordItemClass;
    if (attributes) {
        auto* list = static_cast<SecKeychainAttributeList*>(std::calloc(1, sizeof(SecKeychainAttributeList)));
        auto* attribute = static_cast<SecKeychainAttribute*>(std::calloc(1, sizeof(SecKeychainAttribute)));
        void* account = CopyBytes(*item->account);
        if (!list || !attribute || !account) {
            std::free(list);
            std::free(attribute);
            std::free(account);
            return errSecAllocate;
        }
        attribute->tag = kSecAccountItemAttr;
        attribute->length = static_cast<UInt32>(item->account->size());
        attribute->data = account;
        list->count = 1;
        list->attr = attribute;
        *attributes = list;
    }
    if (data) {
        *data = CopyBytes(password);
        if (!*data) {
            if (attributes) SecKeychainItemFreeAttributesAndData(*attributes, nullptr);
            return errSecAllocate;
        }
    }
    if (length) *length = static_cast<UInt32>(password.size());
    return errSecSuccess;
}

OSStatus SecKeychainItemFreeAttributesAndData(SecKeychainAttributeList* attributes, void* data) {
    if (attributes) {
        for (UInt32 i = 0; i < attributes->count; ++i) std::free(attributes->attr[i].data);
        std::free(attributes->attr);
        std::free(attributes);
    }
    std::free(data);
    return errSecSuccess;
}

OSStatus SecKeychainItemFreeContent(SecKeychainAttributeList* attributes, void* data) {
    return SecKeychainItemFreeAttributesAndData(attributes, data);
}

OSStatus SecItemCopyMatching(CFDictionaryRef query, CFTypeRef* result) {
    if (!query) return errSecParam;
    const void* itemClass = CFDictionaryGetValue(query, kSecClass);
    if (!itemClass || !CFEqual(itemClass, kSecClassGenericPassword)) return errSecParam;
    const std::string service = StringOf(CFDictionaryGetValue(query, kSecAttrService));
    std::string account = StringOf(CFDictionaryGetValue(query, kSecAttrAccount));
    OSStatus status;
    if (CFDictionaryContainsKey(query, kSecAttrAccount)) {
        std::string password;
        status = Lookup(service, account, password);
    } else {
        status = FirstAccountOf(service, account);
    }
    if (status != errSecSuccess) return status;
    const void* wantRef = CFDictionaryGetValue(query, kSecReturnRef);
    if (result) *result = wantRef && CFEqual(wantRef, kCFBooleanTrue) ? MakeItem(service, account) : nullptr;
    return errSecSuccess;
}

// ---- Authorisation ----

struct AuthorizationOpaqueRef {
    AuthorizationFlags flags;
};

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment*, AuthorizationFlags flags,
                             AuthorizationRef* authorization) {
    if (rights && rights->count > 0) return errAuthorizationDenied;
    if (!authorization) return errAuthorizationSuccess;
    *authorization = new (std::nothrow) AuthorizationOpaqueRef{flags};
    return *authorization ? errAuthorizationSuccess : errAuthorizationDenied;
}

OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags) {
    if (!authorization) return errAuthorizationInvalidRef;
    delete authorization;
    return errAuthorizationSuccess;
}

OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment*, AuthorizationFlags, AuthorizationRights** authorized) {
    if (!authorization) return errAuthorizationInvalidRef;
    if (authorized) *authorized = nullptr;
    if (!rights || rights->count == 0) return errAuthorizationSuccess;
    return errAuthorizationDenied;
}

OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char*, AuthorizationFlags,
                                            char* const*, FILE** pipe) {
    if (pipe) *pipe = nullptr;
    if (!authorization) return errAuthorizationInvalidRef;
    return errAuthorizationDenied;
}
