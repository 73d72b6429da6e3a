#pragma once
// Generic-password keychain items and authorisation, as far as the porting
// layer uses them. Items live in the desktop's Secret Service (the login
// keyring), under the attributes "service" and "account", where secret-tool
// and the desktop's password manager see them too.

#include <stdio.h>

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFString.h"

CF_EXTERN_C_BEGIN

typedef SInt32 OSStatus;
typedef struct OpaqueSecKeychainRef* SecKeychainRef;        // null: the default keychain
typedef struct OpaqueSecKeychainItemRef* SecKeychainItemRef;  // a CF object: CFRelease it
typedef UInt32 SecItemClass;
typedef UInt32 SecKeychainAttrType;

enum {
    errSecSuccess = 0,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNotAvailable = -25291,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecInteractionNotAllowed = -25308,
};

enum { kSecGenericPasswordItemClass = 0x67656E70 /* 'genp' */ };
enum {
    kSecAccountItemAttr = 0x61636374, /* 'acct' */
    kSecServiceItemAttr = 0x73766365, /* 'svce' */
};

typedef struct SecKeychainAttribute {
    SecKeychainAttrType tag;
    UInt32 length;
    void* data;
} SecKeychainAttribute;

typedef struct SecKeychainAttributeList {
    UInt32 count;
    SecKeychainAttribute* attr;
} SecKeychainAttributeList;

typedef struct SecKeychainAttributeInfo {
    UInt32 count;
    UInt32* tag;
    UInt32* format;
} SecKeychainAttributeInfo;

CF_EXPORT const CFStringRef kSecClass;
CF_EXPORT const CFStringRef kSecClassGenericPassword;
CF_EXPORT const CFStringRef kSecAttrService;
CF_EXPORT const CFStringRef kSecAttrAccount;
CF_EXPORT const CFStringRef kSecReturnRef;

CF_EXPORT CFTypeID SecKeychainItemGetTypeID(void);

// Lengths are byte counts of UTF-8 text without terminator.
CF_EXPORT OSStatus SecKeychainAddGenericPassword(SecKeychainRef keychain, UInt32 serviceLength, const char* service,
                                                 UInt32 accountLength, const char* account, UInt32 passwordLength,
                                                 const void* password, SecKeychainItemRef* item);
// The password comes back in memory freed with SecKeychainItemFreeContent.
CF_EXPORT OSStatus SecKeychainFindGenericPassword(CFTypeRef keychainOrArray, UInt32 serviceLength, const char* service,
                                                  UInt32 accountLength, const char* account, UInt32* passwordLength,
                                                  void** password, SecKeychainItemRef* item);
// Replaces the item's password (attributes are not changed here).
CF_EXPORT OSStatus SecKeychainItemModifyContent(SecKeychainItemRef item, const SecKeychainAttributeList* attributes,
                                                UInt32 length, const void* data);
CF_EXPORT OSStatus SecKeychainItemDelete(SecKeychainItemRef item);
// The account attribute ('acct') and the password of an item; both freed
// with SecKeychainItemFreeAttributesAndData.
CF_EXPORT OSStatus SecKeychainItemCopyAttributesAndData(SecKeychainItemRef item, SecKeychainAttributeInfo* info,
                                                        SecItemClass* itemClass, SecKeychainAttributeList** attributes,
                                                        UInt32* length, void** data);
CF_EXPORT OSStatus SecKeychainItemFreeAttributesAndData(SecKeychainAttributeList* attributes, void* data);
CF_EXPORT OSStatus SecKeychainItemFreeContent(SecKeychainAttributeList* attributes, void* data);
// Generic-password queries by service and, if given, account; with
// kSecReturnRef true the first match comes back as a SecKeychainItemRef.
CF_EXPORT OSStatus SecItemCopyMatching(CFDictionaryRef query, CFTypeRef* result);

// ---- Authorisation: administrator rights are never granted here ----

typedef struct AuthorizationOpaqueRef* AuthorizationRef;
typedef UInt32 AuthorizationFlags;
typedef struct {
    const char* name;
    size_t valueLength;
    void* value;
    UInt32 flags;
} AuthorizationItem;
typedef struct {
    UInt32 count;
    AuthorizationItem* items;
} AuthorizationItemSet;
typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

enum {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
};
enum {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1,
    kAuthorizationFlagExtendRights = 2,
    kAuthorizationFlagPartialRights = 4,
    kAuthorizationFlagDestroyRights = 8,
    kAuthorizationFlagPreAuthorize = 16,
};
#define kAuthorizationRightExecute "system.privilege.admin"

// Makes a reference holding no rights.
CF_EXPORT OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                                       AuthorizationFlags flags, AuthorizationRef* authorization);
CF_EXPORT OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);
// Requests for rights are refused (errAuthorizationDenied): this system
// grants no administrator rights to the game.
CF_EXPORT OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                           const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                           AuthorizationRights** authorizedRights);
CF_EXPORT OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                                      AuthorizationFlags options, char* const* arguments,
                                                      FILE** communicationsPipe);

CF_EXTERN_C_END
