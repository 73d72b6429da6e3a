#pragma once
// Shared between the stand-in's sources; not part of the public headers.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFRuntime.h"
#include "CoreFoundation/CFString.h"

namespace cfi {

// Fixed type ids of the built-in classes.
enum : CFTypeID {
    kAllocatorTypeID = 1,
    kStringTypeID = 2,
    kDataTypeID = 3,
    kNumberTypeID = 4,
    kBooleanTypeID = 5,
    kArrayTypeID = 6,
    kDictionaryTypeID = 7,
    kFirstDynamicTypeID = 16,
};

struct Allocator {
    CFRuntimeBase base;
    CFAllocatorContext context;
};

// Resolves NULL and kCFAllocatorUseContext to the current default.
CFAllocatorRef ResolveAllocator(CFAllocatorRef allocator);
extern const CFRuntimeClass kStringClass;     // CFString.cpp
extern const CFRuntimeClass kDataClass;       // CFData.cpp
extern const CFRuntimeClass kNumberClass;     // CFNumber.cpp
extern const CFRuntimeClass kBooleanClass;    // CFNumber.cpp
extern const CFRuntimeClass kArrayClass;      // CFArray.cpp
extern const CFRuntimeClass kDictionaryClass; // CFDictionary.cpp

// ---- encodings ----

bool IsKnownEncoding(CFStringEncoding encoding);
// Upper bound of UTF-16 units that decoding numBytes can give.
inline CFIndex DecodedBound(CFIndex numBytes) { return numBytes > 0 ? numBytes : 1; }
// Decodes into out (room for DecodedBound units). Returns the unit count, or
// -1 when the bytes are invalid or the encoding unknown.
CFIndex Decode(CFStringEncoding encoding, const UInt8* bytes, CFIndex numBytes, bool external, UniChar* out);
// See CFStringGetBytes.
CFIndex Encode(const UniChar* chars, CFIndex count, CFStringEncoding encoding, UInt8 lossByte, bool external,
               UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);

} // namespace cfi
