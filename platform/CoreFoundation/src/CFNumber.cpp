// Numbers (integers kept as signed 64-bit, floats as double) and Booleans.

#include "CFInternal.h"
#include "CoreFoundation/CFNumber.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace cfi;

struct __CFNumber {
    CFRuntimeBase base;
    CFNumberType type;
    bool isFloat;
    int64_t i;
    double f;
};

struct __CFBoolean {
    CFRuntimeBase base;
    bool value;
};

namespace {

enum class Storage { Int8, Int16, Int32, Int64, Float32, Float64, Invalid };

Storage StorageOf(CFNumberType type) {
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: return Storage::Int8;
    case kCFNumberSInt16Type:
    case kCFNumberShortType: return Storage::Int16;
    case kCFNumberSInt32Type:
    case kCFNumberIntType: return Storage::Int32;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType: return Storage::Int64;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: return Storage::Float32;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType: return Storage::Float64;
    default: return Storage::Invalid;
    }
}

CFComparisonResult Compare(const __CFNumber* a, const __CFNumber* b) {
    if (!a->isFloat && !b->isFloat) {
        return a->i < b->i ? kCFCompareLessThan : (a->i > b->i ? kCFCompareGreaterThan : kCFCompareEqualTo);
    }
    long double x = a->isFloat ? a->f : static_cast<long double>(a->i);
    long double y = b->isFloat ? b->f : static_cast<long double>(b->i);
    if (std::isnan(x) || std::isnan(y)) {
        if (std::isnan(x) && std::isnan(y)) return kCFCompareEqualTo;
        return std::isnan(x) ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    return x < y ? kCFCompareLessThan : (x > y ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

Boolean NumberEqual(CFTypeRef a, CFTypeRef b) {
    return Compare(static_cast<const __CFNumber*>(a), static_cast<const __CFNumber*>(b)) == kCFCompareEqualTo;
}

CFHashCode NumberHash(CFTypeRef cf) {
    auto* n = static_cast<const __CFNumber*>(cf);
    if (!n->isFloat) return static_cast<CFHashCode>(n->i);
    if (std::isfinite(n->f) && n->f == std::trunc(n->f) && std::fabs(n->f) < 9.2e18) {
        return static_cast<CFHashCode>(static_cast<int64_t>(n->f));
    }
    uint64_t bits;
    std::memcpy(&bits, &n->f, sizeof bits);
    return static_cast<CFHashCode>(bits);
}

Boolean BooleanEqual(CFTypeRef a, CFTypeRef b) {
    return static_cast<const __CFBoolean*>(a)->value == static_cast<const __CFBoolean*>(b)->value;
}
CFHashCode BooleanHash(CFTypeRef cf) { return static_cast<const __CFBoolean*>(cf)->value ? 1 : 0; }

__CFBoolean sTrue = {{kBooleanTypeID, nullptr, -1}, true};
__CFBoolean sFalse = {{kBooleanTypeID, nullptr, -1}, false};

template <typename T>
bool StoreInt(const __CFNumber* n, void* out) {
    T value;
    bool exact;
    if (!n->isFloat) {
        value = static_cast<T>(n->i);
        exact = n->i >= std::numeric_limits<T>::min() && n->i <= std::numeric_limits<T>::max();
    } else if (std::isnan(n->f)) {
        value = 0;
        exact = false;
    } else {
        double lo = static_cast<double>(std::numeric_limits<T>::min());
        double hi = static_cast<double>(std::numeric_limits<T>::max());
        double t = std::trunc(n->f);
        // For 64 bits the maximum rounds up to 2^63, which is already out of range.
        if (t < lo) value = std::numeric_limits<T>::min(), exact = false;
        else if (t > hi || (sizeof(T) == 8 && t >= hi)) value = std::numeric_limits<T>::max(), exact = false;
        else value = static_cast<T>(t), exact = t == n->f;
    }
    std::memcpy(out, &value, sizeof value);
    return exact;
}

} // namespace

namespace cfi {
const CFRuntimeClass kNumberClass = {"CFNumber", nullptr, NumberEqual, NumberHash, nullptr};
const CFRuntimeClass kBooleanClass = {"CFBoolean", nullptr, BooleanEqual, BooleanHash, nullptr};
}

const CFBooleanRef kCFBooleanTrue = &sTrue;
const CFBooleanRef kCFBooleanFalse = &sFalse;

CFTypeID CFBooleanGetTypeID(void) { return kBooleanTypeID; }
Boolean CFBooleanGetValue(CFBooleanRef boolean) { return boolean ? boolean->value : false; }

CFTypeID CFNumberGetTypeID(void) { return kNumberTypeID; }

CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, const void* valuePtr) {
    Storage storage = StorageOf(theType);
    if (storage == Storage::Invalid || valuePtr == nullptr) return nullptr;
    auto* n = static_cast<__CFNumber*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, kNumberTypeID, sizeof(__CFNumber) - sizeof(CFRuntimeBase))));
    if (n == nullptr) return nullptr;
    n->type = theType;
    switch (storage) {
    case Storage::Int8: { int8_t v; std::memcpy(&v, valuePtr, sizeof v); n->i = v; break; }
    case Storage::Int16: { int16_t v; std::memcpy(&v, valuePtr, sizeof v); n->i = v; break; }
    case Storage::Int32: { int32_t v; std::memcpy(&v, valuePtr, sizeof v); n->i = v; break; }
    case Storage::Int64: { int64_t v; std::memcpy(&v, valuePtr, sizeof v); n->i = v; break; }
    case Storage::Float32: { float v; std::memcpy(&v, valuePtr, sizeof v); n->f = v; n->isFloat = true; break; }
    case Storage::Float64: { double v; std::memcpy(&v, valuePtr, sizeof v); n->f = v; n->isFloat = true; break; }
    case Storage::Invalid: break;
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) { return number ? number->type : 0; }

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    if (number == nullptr) return 0;
    switch (StorageOf(number->type)) {
    case Storage::Int8: return 1;
    case Storage::Int16: return 2;
    case Storage::Int32:
    case Storage::Float32: return 4;
    default: return 8;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number) { return number && number->isFloat; }

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    if (number == nullptr || valuePtr == nullptr) return false;
    switch (StorageOf(theType)) {
    case Storage::Int8: return StoreInt<int8_t>(number, valuePtr);
    case Storage::Int16: return StoreInt<int16_t>(number, valuePtr);
    case Storage::Int32: return StoreInt<int32_t>(number, valuePtr);
    case Storage::Int64: return StoreInt<int64_t>(number, valuePtr);
    case Storage::Float32: {
        float v = number->isFloat ? static_cast<float>(number->f) : static_cast<float>(number->i);
        std::memcpy(valuePtr, &v, sizeof v);
        if (number->isFloat) return static_cast<double>(v) == number->f || std::isnan(number->f);
        return static_cast<long double>(v) == static_cast<long double>(number->i);
    }
    case Storage::Float64: {
        double v = number->isFloat ? number->f : static_cast<double>(number->i);
        std::memcpy(valuePtr, &v, sizeof v);
        return number->isFloat || static_cast<long double>(v) == static_cast<long double>(number->i);
    }
    case Storage::Invalid: return false;
    }
    return false;
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
    if (number == nullptr || otherNumber == nullptr) {
        return number == otherNumber ? kCFCompareEqualTo : (number ? kCFCompareGreaterThan : kCFCompareLessThan);
    }
    return Compare(number, otherNumber);
}
