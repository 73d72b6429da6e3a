#pragma once
// URLs of our CoreFoundation stand-in, chiefly file URLs. A URL is its
// string (percent-escaped, RFC 3986 syntax) plus an optional base URL that
// relative strings are resolved against.
//
// File-system paths come in three styles: POSIX ('/'), HFS (':', volume name
// first) and Windows ('\\', drive letter first). HFS paths name the root file
// system by the boot volume's name (see CFURLCopyBootVolumeName) and any
// other volume as the folder of that name under "/Volumes".

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"

CF_EXTERN_C_BEGIN

typedef const struct __CFURL* CFURLRef;

typedef CFIndex CFURLPathStyle;
enum {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2
};

CF_EXPORT CFTypeID CFURLGetTypeID(void);

// ---- creation ----

// NULL when the string is not a URL (empty is fine relative to a base).
CF_EXPORT CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
CF_EXPORT CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                                        CFStringEncoding encoding, CFURLRef baseURL);
// A file URL for a path in the given style. A relative path is made relative
// to the current working folder. isDirectory ends the path with '/'.
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                 CFURLPathStyle pathStyle, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef allocator, CFStringRef filePath,
                                                               CFURLPathStyle pathStyle, Boolean isDirectory,
                                                               CFURLRef baseURL);
// From the bytes the file system uses for a path (POSIX, UTF-8 or any bytes).
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                           CFIndex bufLen, Boolean isDirectory);
CF_EXPORT CFURLRef CFURLCreateFromFileSystemRepresentationRelativeToBase(CFAllocatorRef allocator,
                                                                         const UInt8* buffer, CFIndex bufLen,
                                                                         Boolean isDirectory, CFURLRef baseURL);
// The URL resolved against its base (a new reference; the URL itself,
// retained, when it has no base).
CF_EXPORT CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);

// ---- parts ----

// The URL's own string (relative when it has a base): no copy.
CF_EXPORT CFStringRef CFURLGetString(CFURLRef anURL);
CF_EXPORT CFURLRef CFURLGetBaseURL(CFURLRef anURL);
// NULL when the URL has no such part. The path stays percent-escaped.
CF_EXPORT CFStringRef CFURLCopyScheme(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyHostName(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyPath(CFURLRef anURL);
CF_EXPORT CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCopyFragment(CFURLRef anURL, CFStringRef charactersToLeaveEscaped);
CF_EXPORT Boolean CFURLHasDirectoryPath(CFURLRef anURL);

// The path, unescaped, in the given style, without a trailing separator
// (except for the root). Relative when the URL is relative to a base. NULL
// for a URL that is not a file URL or whose escapes are not UTF-8.
CF_EXPORT CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// The POSIX path as the file system's bytes, zero-terminated. False when it
// does not fit in maxBufLen bytes (terminator included) or is not a file URL.
CF_EXPORT Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                                   CFIndex maxBufLen);

// ---- path components ----

// The last component, unescaped ("/" for the root); empty when there is no path.
CF_EXPORT CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// The text after the last '.' of the last component; NULL when there is none.
CF_EXPORT CFStringRef CFURLCopyPathExtension(CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef pathComponent, Boolean isDirectory);
// The parent folder's URL (ends with '/'); the root stays the root.
CF_EXPORT CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
CF_EXPORT CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url,
                                                         CFStringRef extension);
CF_EXPORT CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url);

// ---- escapes ----

// Escapes, as %XX of the bytes in `encoding`, every character RFC 2396 does
// not allow in URLs (controls, space, "\"#%<>[\\]^`{|}", non-ASCII) and every
// character of legalURLCharactersToBeEscaped, except those listed in
// charactersToLeaveUnescaped. NULL when a character has no bytes in the encoding.
CF_EXPORT CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                              CFStringRef charactersToLeaveUnescaped,
                                                              CFStringRef legalURLCharactersToBeEscaped,
                                                              CFStringEncoding encoding);
// Replaces %XX sequences (as UTF-8) except those that give a character of
// charactersToLeaveEscaped; NULL there means replace none, "" means all.
// NULL when the bytes are not valid UTF-8.
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                                 CFStringRef charactersToLeaveEscaped);
CF_EXPORT CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator,
                                                                              CFStringRef origString,
                                                                              CFStringRef charsToLeaveEscaped,
                                                                              CFStringEncoding encoding);

// ---- volumes (this stand-in's own) ----

// The name HFS paths give the root file system ("Macintosh HD" unless set).
CF_EXPORT CFStringRef CFURLCopyBootVolumeName(void);
// Sets that name (NULL restores the default); for the volume list of the file layer.
CF_EXPORT void CFURLSetBootVolumeName(CFStringRef name);

CF_EXTERN_C_END
