#pragma once
// Application preferences: one XML property list per application identifier,
// "$XDG_CONFIG_HOME/<identifier>.plist" (the Mac keeps them in
// ~/Library/Preferences). Changes are kept in memory until synchronised.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFString.h"

CF_EXTERN_C_BEGIN

// The main bundle's identifier.
CF_EXPORT const CFStringRef kCFPreferencesCurrentApplication;

// The value of `key` (the caller releases it), or NULL when absent.
CF_EXPORT CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID);
// Sets `key` to a copy of `value`; a NULL value removes the key.
CF_EXPORT void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID);
// Writes the application's preferences to its file (whole, through a
// temporary file renamed over it). False when the file cannot be written,
// or there is no identifier or configuration folder.
CF_EXPORT Boolean CFPreferencesAppSynchronize(CFStringRef applicationID);

CF_EXTERN_C_END
