#pragma once
// XML property lists: reading and writing strings, numbers, Booleans, data,
// dates, arrays and dictionaries. The binary form is not read or written.

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFData.h"

CF_EXTERN_C_BEGIN

typedef CFTypeRef CFPropertyListRef;

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
};

typedef CFIndex CFPropertyListFormat;
enum {
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200
};

typedef struct __CFError* CFErrorRef; // never produced: failures give NULL results

// The root object (the caller releases it), or NULL when the bytes are no XML
// property list; then *errorString (when asked) gets a description to release.
CF_EXPORT CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                           CFOptionFlags mutabilityOption, CFStringRef* errorString);
CF_EXPORT CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data,
                                                        CFOptionFlags options, CFPropertyListFormat* format,
                                                        CFErrorRef* error);
// UTF-8 XML; NULL when the object (or something inside it) is no property-list type.
CF_EXPORT CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList);
// Only kCFPropertyListXMLFormat_v1_0 is written.
CF_EXPORT CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                             CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);
CF_EXPORT Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
// A deep copy with the given mutability.
CF_EXPORT CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                                        CFOptionFlags mutabilityOption);

CF_EXTERN_C_END
