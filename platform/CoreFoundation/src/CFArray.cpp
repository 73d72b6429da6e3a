// Arrays.

#include "CFInternal.h"
#include "CoreFoundation/CFArray.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace cfi;

struct __CFArray {
    CFRuntimeBase base;
    const void** values;
    CFIndex count;
    CFIndex capacity;
    CFArrayCallBacks callBacks;
    bool isMutable;
};

namespace {

const void* TypeRetain(CFAllocatorRef, const void* value) { return CFRetain(value); }
void TypeRelease(CFAllocatorRef, const void* value) { CFRelease(value); }

const void* Retain(const __CFArray* a, const void* v) {
    return a->callBacks.retain ? a->callBacks.retain(a->base._allocator, v) : v;
}
void Release(const __CFArray* a, const void* v) {
    if (a->callBacks.release) a->callBacks.release(a->base._allocator, v);
}
bool Equal(const __CFArray* a, const void* x, const void* y) {
    return x == y || (a->callBacks.equal && a->callBacks.equal(x, y));
}

void ArrayFinalize(CFTypeRef cf) {
    auto* a = static_cast<__CFArray*>(const_cast<void*>(cf));
    for (CFIndex i = 0; i < a->count; ++i) Release(a, a->values[i]);
    CFAllocatorDeallocate(a->base._allocator, a->values);
}

Boolean ArrayEqual(CFTypeRef x, CFTypeRef y) {
    auto* a = static_cast<const __CFArray*>(x);
    auto* b = static_cast<const __CFArray*>(y);
    if (a->count != b->count) return false;
    for (CFIndex i = 0; i < a->count; ++i) {
        if (!Equal(a, a->values[i], b->values[i])) return false;
    }
    return true;
}

CFHashCode ArrayHash(CFTypeRef cf) { return static_cast<CFHashCode>(static_cast<const __CFArray*>(cf)->count); }

void Reserve(__CFArray* a, CFIndex need) {
    if (need <= a->capacity) return;
    CFIndex capacity = std::max<CFIndex>({need, a->capacity * 2, 8});
    void* block = CFAllocatorReallocate(a->base._allocator, a->values, capacity * CFIndex(sizeof(void*)), 0);
    if (block == nullptr) {
        std::fprintf(stderr, "CoreFoundation: out of memory growing an array to %ld values\n", capacity);
        std::abort();
    }
    a->values = static_cast<const void**>(block);
    a->capacity = capacity;
}

__CFArray* NewArray(CFAllocatorRef allocator, const CFArrayCallBacks* callBacks, bool isMutable) {
    auto* a = static_cast<__CFArray*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, kArrayTypeID, sizeof(__CFArray) - sizeof(CFRuntimeBase))));
    if (a == nullptr) return nullptr;
    if (callBacks) a->callBacks = *callBacks;
    a->isMutable = isMutable;
    return a;
}

bool CheckMutable(CFMutableArrayRef a, const char* function) {
    if (a == nullptr || !a->isMutable) {
        std::fprintf(stderr, "CoreFoundation: %s on an immutable or null array\n", function);
        return false;
    }
    return true;
}

CFRange Clamp(CFRange r, CFIndex count) {
    r.location = std::clamp<CFIndex>(r.location, 0, count);
    r.length = std::clamp<CFIndex>(r.length, 0, count - r.location);
    return r;
}

} // namespace

namespace cfi {
const CFRuntimeClass kArrayClass = {"CFArray", ArrayFinalize, ArrayEqual, ArrayHash, nullptr};
}

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, TypeRetain, TypeRelease, CFCopyDescription, CFEqual};

CFTypeID CFArrayGetTypeID(void) { return kArrayTypeID; }

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
    if (numValues < 0 || (values == nullptr && numValues > 0)) return nullptr;
    __CFArray* a = NewArray(allocator, callBacks, false);
    if (a == nullptr) return nullptr;
    Reserve(a, numValues);
    for (CFIndex i = 0; i < numValues; ++i) a->values[i] = Retain(a, values[i]);
    a->count = numValues;
    return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray) {
    if (theArray == nullptr) return nullptr;
    return CFArrayCreate(allocator, theArray->values, theArray->count, &theArray->callBacks);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex, const CFArrayCallBacks* callBacks) {
    return NewArray(allocator, callBacks, true);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex, CFArrayRef theArray) {
    __CFArray* a = NewArray(allocator, theArray ? &theArray->callBacks : nullptr, true);
    if (a && theArray) {
        Reserve(a, theArray->count);
        for (CFIndex i = 0; i < theArray->count; ++i) a->values[i] = Retain(a, theArray->values[i]);
        a->count = theArray->count;
    }
    return a;
}

CFIndex CFArrayGetCount(CFArrayRef theArray) { return theArray ? theArray->count : 0; }

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    if (theArray == nullptr || idx < 0 || idx >= theArray->count) return nullptr;
    return theArray->values[idx];
}

void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
    if (theArray == nullptr || values == nullptr) return;
    range = Clamp(range, theArray->count);
    for (CFIndex i = 0; i < range.length; ++i) values[i] = theArray->values[range.location + i];
}

CFIndex CFArrayGetCountOfValue(CFArrayRef theArray, CFRange range, const void* value) {
    if (theArray == nullptr) return 0;
    range = Clamp(range, theArray->count);
    CFIndex n = 0;
    for (CFIndex i = range.location; i < range.location + range.length; ++i) n += Equal(theArray, theArray->values[i], value);
    return n;
}

Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, const void* value) {
    return CFArrayGetFirstIndexOfValue(theArray, range, value) != kCFNotFound;
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
    if (theArray == nullptr) return kCFNotFound;
    range = Clamp(range, theArray->count);
    for (CFIndex i = range.location; i < range.location + range.length; ++i) {
        if (Equal(theArray, theArray->values[i], value)) return i;
    }
    return kCFNotFound;
}

CFIndex CFArrayGetLastIndexOfValue(CFArrayRef theArray, CFRange range, const void* value) {
    if (theArray == nullptr) return kCFNotFound;
    range = Clamp(range, theArray->count);
    for (CFIndex i = range.location + range.length; i-- > range.location;) {
        if (Equal(theArray, theArray->values[i], value)) return i;
    }
    return kCFNotFound;
}

void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier, void* context) {
    if (theArray == nullptr || applier == nullptr) return;
    range = Clamp(range, theArray->count);
    for (CFIndex i = range.location; i < range.location + range.length; ++i) applier(theArray->values[i], context);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
    if (!CheckMutable(theArray, "CFArrayInsertValueAtIndex")) return;
    idx = std::clamp<CFIndex>(idx, 0, theArray->count);
    Reserve(theArray, theArray->count + 1);
    std::memmove(theArray->values + idx + 1, theArray->values + idx,
                 static_cast<size_t>(theArray->count - idx) * sizeof(void*));
    theArray->values[idx] = Retain(theArray, value);
    ++theArray->count;
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
    if (theArray) CFArrayInsertValueAtIndex(theArray, theArray->count, value);
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
    if (!CheckMutable(theArray, "CFArraySetValueAtIndex")) return;
    if (idx == theArray->count) {
        CFArrayAppendValue(theArray, value);
        return;
    }
    if (idx < 0 || idx > theArray->count) return;
    const void* retained = Retain(theArray, value);
    Release(theArray, theArray->values[idx]);
    theArray->values[idx] = retained;
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx) {
    if (!CheckMutable(theArray, "CFArrayRemoveValueAtIndex")) return;
    if (idx < 0 || idx >= theArray->count) return;
    const void* old = theArray->values[idx];
    std::memmove(theArray->values + idx, theArray->values + idx + 1,
                 static_cast<size_t>(theArray->count - idx - 1) * sizeof(void*));
    --theArray->count;
    Release(theArray, old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef theArray) {
    if (!CheckMutable(theArray, "CFArrayRemoveAllValues")) return;
    CFIndex count = theArray->count;
    theArray->count = 0;
    for (CFIndex i = 0; i < count; ++i) Release(theArray, theArray->values[i]);
}

void CFArrayExchangeValuesAtIndices(CFMutableArrayRef theArray, CFIndex idx1, CFIndex idx2) {
    if (!CheckMutable(theArray, "CFArrayExchangeValuesAtIndices")) return;
    if (idx1 < 0 || idx2 < 0 || idx1 >= theArray->count || idx2 >= theArray->count) return;
    std::swap(theArray->values[idx1], theArray->values[idx2]);
}

void CFArrayAppendArray(CFMutableArrayRef theArray, CFArrayRef otherArray, CFRange otherRange) {
    if (!CheckMutable(theArray, "CFArrayAppendArray") || otherArray == nullptr) return;
    otherRange = Clamp(otherRange, otherArray->count);
    std::vector<const void*> values(otherArray->values + otherRange.location,
                                    otherArray->values + otherRange.location + otherRange.length);
    for (const void* v : values) CFArrayAppendValue(theArray, v);
}

void CFArraySortValues(CFMutableArrayRef theArray, CFRange range, CFComparatorFunction comparator, void* context) {
    if (!CheckMutable(theArray, "CFArraySortValues") || comparator == nullptr) return;
    range = Clamp(range, theArray->count);
    std::stable_sort(theArray->values + range.location, theArray->values + range.location + range.length,
                     [&](const void* a, const void* b) { return comparator(a, b, context) < 0; });
}
