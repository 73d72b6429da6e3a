#pragma once
// Bundles of our CoreFoundation stand-in. A bundle is a folder laid out as
//   X.app/Contents/{Info.plist, MacOS/<executable>, Resources, Frameworks}
// or, for a "flat" bundle, a folder holding Info.plist (optional) and its
// resources directly. The main bundle is found from the running executable
// (/proc/self/exe): inside ".app/Contents/MacOS/" it is that ".app" folder,
// otherwise the executable's own folder acts as a flat bundle.
//
// Information dictionaries are read from XML property lists only.

#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFURL.h"

CF_EXTERN_C_BEGIN

typedef struct __CFBundle* CFBundleRef;

CF_EXPORT const CFStringRef kCFBundleInfoDictionaryVersionKey;  // "CFBundleInfoDictionaryVersion"
CF_EXPORT const CFStringRef kCFBundleExecutableKey;             // "CFBundleExecutable"
CF_EXPORT const CFStringRef kCFBundleIdentifierKey;             // "CFBundleIdentifier"
CF_EXPORT const CFStringRef kCFBundleVersionKey;                // "CFBundleVersion"
CF_EXPORT const CFStringRef kCFBundleDevelopmentRegionKey;      // "CFBundleDevelopmentRegion"
CF_EXPORT const CFStringRef kCFBundleNameKey;                   // "CFBundleName"
CF_EXPORT const CFStringRef kCFBundleLocalizationsKey;          // "CFBundleLocalizations"

CF_EXPORT CFTypeID CFBundleGetTypeID(void);

// Made once per process and never released (no ownership handed over).
// NULL only when the executable's path cannot be read.
CF_EXPORT CFBundleRef CFBundleGetMainBundle(void);
// A bundle for an existing folder (NULL when it is no folder). The
// information dictionary is read once, here.
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// This stand-in's own: the bundle a program at that path runs from (the
// outer ".app" of ".app/Contents/MacOS/<exe>", else the program's folder),
// the way the main bundle is made. NULL when the path is no file URL.
CF_EXPORT CFBundleRef _CFBundleCreateForExecutableURL(CFAllocatorRef allocator, CFURLRef executableURL);

// ---- locations (Copy: the caller releases; NULL when there is none) ----
CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle);
// The executable: the one the main bundle was found from, else the
// "CFBundleExecutable" file in Contents/MacOS (flat: in the folder). NULL
// when no such file exists.
CF_EXPORT CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);
CF_EXPORT CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName);

// ---- information dictionary (no ownership handed over) ----
// Never NULL for a valid bundle (empty when there is no readable Info.plist).
CF_EXPORT CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CF_EXPORT CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// NULL when the dictionary has no string "CFBundleIdentifier".
CF_EXPORT CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// "CFBundleDevelopmentRegion", else "en".
CF_EXPORT CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle);

// ---- resources ----
// name[.type] looked up in Resources/<subDir>, then in the preferred
// localisation's "<loc>.lproj/<subDir>", then the development region's, then
// "Base.lproj". A NULL or empty type means the name is the whole file name.
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                           CFStringRef subDirName);
// The same, looking only in that localisation's ".lproj" after the
// unlocalised folder.
CF_EXPORT CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName,
                                                          CFStringRef resourceType, CFStringRef subDirName,
                                                          CFStringRef localizationName);
// Every file of that extension (NULL or empty: every file) in Resources/<subDir>
// and in the preferred localisation's folder, sorted by name.
CF_EXPORT CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resourceType,
                                                    CFStringRef subDirName);
// The ".lproj" folder names in Resources (without ".lproj") and the
// dictionary's "CFBundleLocalizations", sorted, each once.
CF_EXPORT CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
// The best of locArray for the user's languages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), as a one-element array; empty for an empty input.
CF_EXPORT CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray);
// The entries of locArray that suit the preference list (null: the user's
// languages), best first, each once; the first entry when none suits.
CF_EXPORT CFArrayRef CFBundleCopyLocalizationsForPreferences(CFArrayRef locArray, CFArrayRef prefArray);

CF_EXTERN_C_END
