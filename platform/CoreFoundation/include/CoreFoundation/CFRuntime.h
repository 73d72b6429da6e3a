#pragma once
// Object runtime of the stand-in: how a CoreFoundation type registers itself
// and creates instances that CFRetain/CFRelease/CFEqual/CFHash understand.
//
// A type's instance struct starts with a CFRuntimeBase. Instances come from
// _CFRuntimeCreateInstance zero-filled after the base; the finalize callback
// frees what the instance owns (not the instance itself).

#include "CoreFoundation/CFBase.h"

CF_EXTERN_C_BEGIN

typedef struct __CFRuntimeBase {
    CFTypeID _typeID;
    CFAllocatorRef _allocator;  // retained unless it is a built-in allocator
    int64_t _rc;                // atomic; negative = immortal (never freed)
} CFRuntimeBase;

typedef struct {
    const char* className;
    void (*finalize)(CFTypeRef cf);                 // may be NULL
    Boolean (*equal)(CFTypeRef cf1, CFTypeRef cf2); // may be NULL: identity
    CFHashCode (*hash)(CFTypeRef cf);               // may be NULL: address
    CFStringRef (*copyDescription)(CFTypeRef cf);   // may be NULL
} CFRuntimeClass;

enum { _kCFRuntimeNotATypeID = 0 };

// Thread-safe; the class record must outlive the process.
CF_EXPORT CFTypeID _CFRuntimeRegisterClass(const CFRuntimeClass* cls);
CF_EXPORT const CFRuntimeClass* _CFRuntimeGetClassWithTypeID(CFTypeID typeID);
// Size of the instance = sizeof(CFRuntimeBase) + extraBytes. Reference count 1.
// NULL when memory cannot be obtained.
CF_EXPORT CFTypeRef _CFRuntimeCreateInstance(CFAllocatorRef allocator, CFTypeID typeID, CFIndex extraBytes);
// Marks an instance immortal (constants that live for the process).
CF_EXPORT void _CFRuntimeSetImmortal(CFTypeRef cf);

CF_EXTERN_C_END
