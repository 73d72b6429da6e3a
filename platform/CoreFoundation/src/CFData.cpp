// Byte buffers.

#include "CFInternal.h"
#include "CoreFoundation/CFData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace cfi;

struct __CFData {
    CFRuntimeBase base;
    UInt8* bytes;
    CFIndex length;
    CFIndex capacity;     // allocated bytes (0 for borrowed ones)
    CFIndex maxLength;    // mutable: 0 = no limit
    CFAllocatorRef bytesDeallocator; // borrowed bytes: who frees them (null: the object's allocator owns them)
    bool isMutable;
    bool borrowed;
};

namespace {

void DataFinalize(CFTypeRef cf) {
    auto* d = static_cast<__CFData*>(const_cast<void*>(cf));
    if (d->borrowed) {
        if (d->bytesDeallocator != kCFAllocatorNull) CFAllocatorDeallocate(d->bytesDeallocator, d->bytes);
        CFRelease(d->bytesDeallocator);
    } else {
        CFAllocatorDeallocate(d->base._allocator, d->bytes);
    }
}

Boolean DataEqual(CFTypeRef a, CFTypeRef b) {
    auto* d1 = static_cast<const __CFData*>(a);
    auto* d2 = static_cast<const __CFData*>(b);
    return d1->length == d2->length &&
           (d1->length == 0 || std::memcmp(d1->bytes, d2->bytes, static_cast<size_t>(d1->length)) == 0);
}

CFHashCode DataHash(CFTypeRef cf) {
    auto* d = static_cast<const __CFData*>(cf);
    uint64_t h = 1469598103934665603ull;
    for (CFIndex i = 0; i < std::min<CFIndex>(d->length, 80); ++i) h = (h ^ d->bytes[i]) * 1099511628211ull;
    return static_cast<CFHashCode>(h ^ static_cast<uint64_t>(d->length));
}

__CFData* NewData(CFAllocatorRef allocator, bool isMutable) {
    auto* d = static_cast<__CFData*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, kDataTypeID, sizeof(__CFData) - sizeof(CFRuntimeBase))));
    if (d) d->isMutable = isMutable;
    return d;
}

bool Reserve(__CFData* d, CFIndex need) {
    if (need <= d->capacity) return true;
    CFIndex capacity = std::max<CFIndex>({need, d->capacity + d->capacity / 2, 16});
    void* block = CFAllocatorReallocate(d->base._allocator, d->bytes, capacity, 0);
    if (block == nullptr) {
        std::fprintf(stderr, "CoreFoundation: out of memory growing data to %ld bytes\n", capacity);
        std::abort();
    }
    d->bytes = static_cast<UInt8*>(block);
    d->capacity = capacity;
    return true;
}

__CFData* NewWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length, bool isMutable) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    __CFData* d = NewData(allocator, isMutable);
    if (d && length > 0) {
        Reserve(d, length);
        std::memcpy(d->bytes, bytes, static_cast<size_t>(length));
        d->length = length;
    }
    return d;
}

bool CheckMutable(CFMutableDataRef d, const char* function) {
    if (d == nullptr || !d->isMutable) {
        std::fprintf(stderr, "CoreFoundation: %s on an immutable or null data object\n", function);
        return false;
    }
    return true;
}

CFRange Clamp(CFRange r, CFIndex length) {
    r.location = std::clamp<CFIndex>(r.location, 0, length);
    r.length = std::clamp<CFIndex>(r.length, 0, length - r.location);
    return r;
}

} // namespace

namespace cfi {
const CFRuntimeClass kDataClass = {"CFData", DataFinalize, DataEqual, DataHash, nullptr};
}

CFTypeID CFDataGetTypeID(void) { return kDataTypeID; }

CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length) {
    return NewWithBytes(allocator, bytes, length, false);
}

CFDataRef CFDataCreateWithBytesNoCopy(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                      CFAllocatorRef bytesDeallocator) {
    if (length < 0 || (bytes == nullptr && length > 0)) return nullptr;
    __CFData* d = NewData(allocator, false);
    if (d == nullptr) return nullptr;
    d->bytes = const_cast<UInt8*>(bytes);
    d->length = length;
    d->borrowed = true;
    d->bytesDeallocator = static_cast<CFAllocatorRef>(CFRetain(ResolveAllocator(bytesDeallocator)));
    return d;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData) {
    if (theData == nullptr) return nullptr;
    return NewWithBytes(allocator, theData->bytes, theData->length, false);
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity) {
    __CFData* d = NewData(allocator, true);
    if (d) d->maxLength = capacity > 0 ? capacity : 0;
    return d;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData) {
    __CFData* d = NewWithBytes(allocator, theData ? theData->bytes : nullptr, theData ? theData->length : 0, true);
    if (d) d->maxLength = capacity > 0 ? capacity : 0;
    return d;
}

CFIndex CFDataGetLength(CFDataRef theData) { return theData ? theData->length : 0; }

const UInt8* CFDataGetBytePtr(CFDataRef theData) { return theData ? theData->bytes : nullptr; }

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData) {
    return theData && theData->isMutable ? theData->bytes : nullptr;
}

void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer) {
    if (theData == nullptr || buffer == nullptr) return;
    range = Clamp(range, theData->length);
    if (range.length > 0) std::memcpy(buffer, theData->bytes + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef theData, CFIndex length) {
    if (!CheckMutable(theData, "CFDataSetLength") || length < 0) return;
    if (length > theData->length) {
        Reserve(theData, length);
        std::memset(theData->bytes + theData->length, 0, static_cast<size_t>(length - theData->length));
    }
    theData->length = length;
}

void CFDataIncreaseLength(CFMutableDataRef theData, CFIndex extraLength) {
    if (theData && extraLength > 0) CFDataSetLength(theData, theData->length + extraLength);
}

void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength) {
    if (!CheckMutable(theData, "CFDataReplaceBytes")) return;
    if (newLength < 0 || (newBytes == nullptr && newLength > 0)) return;
    range = Clamp(range, theData->length);
    UInt8* copy = nullptr;
    if (newLength > 0 && theData->bytes && newBytes >= theData->bytes && newBytes < theData->bytes + theData->capacity) {
        copy = static_cast<UInt8*>(std::malloc(static_cast<size_t>(newLength)));
        if (copy == nullptr) std::abort();
        std::memcpy(copy, newBytes, static_cast<size_t>(newLength));
        newBytes = copy;
    }
    CFIndex newTotal = theData->length - range.length + newLength;
    Reserve(theData, newTotal);
    CFIndex tail = theData->length - range.location - range.length;
    if (tail > 0) {
        std::memmove(theData->bytes + range.location + newLength, theData->bytes + range.location + range.length,
                     static_cast<size_t>(tail));
    }
    if (newLength > 0) std::memcpy(theData->bytes + range.location, newBytes, static_cast<size_t>(newLength));
    theData->length = newTotal;
    std::free(copy);
}

void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length) {
    if (theData) CFDataReplaceBytes(theData, CFRangeMake(theData->length, 0), bytes, length);
}

void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range) {
    CFDataReplaceBytes(theData, range, nullptr, 0);
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef theString, CFStringEncoding encoding,
                                               UInt8 lossByte) {
    if (theString == nullptr) return nullptr;
    CFRange all = CFRangeMake(0, CFStringGetLength(theString));
    CFIndex needed = 0;
    CFIndex converted = CFStringGetBytes(theString, all, encoding, lossByte, true, nullptr, 0, &needed);
    if (converted != all.length) return nullptr;
    __CFData* d = NewData(alloc, false);
    if (d == nullptr) return nullptr;
    if (needed > 0) {
        Reserve(d, needed);
        CFStringGetBytes(theString, all, encoding, lossByte, true, d->bytes, needed, &d->length);
    }
    return d;
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data, CFStringEncoding encoding) {
    if (data == nullptr) return nullptr;
    return CFStringCreateWithBytes(alloc, data->bytes, data->length, encoding, true);
}
