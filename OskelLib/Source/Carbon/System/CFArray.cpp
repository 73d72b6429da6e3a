#include "Carbon/System/CFArray.h"

#include "Carbon/System/StCFRef.h"
#include "CoreFoundation/CFNumber.h"
#include "System/CSystemUtilities.h"

CFArray::CFArray() = default;

CFArray::CFArray(bool isMutable, const CFArrayCallBacks* callBacks) {
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    mArray = isMutable ? CFArrayCreateMutable(allocator, 0, callBacks) : CFArrayCreate(allocator, nullptr, 0, callBacks);
}

CFArray::CFArray(CFArrayRef array) {
    if (array) Adopt(CFRetain(array));
}

CFArray::CFArray(CFile& file) {
    StCFRef root;
    if (root.ParsePList(file) == 0 && root.Get()) Adopt(CFRetain(root.Get()));
}

CFArray::CFArray(const CFArray& other) : mArray(other.mArray) {
    if (mArray) CFRetain(mArray);
}

CFArray::~CFArray() {
    if (mArray) CFRelease(mArray);
}

CFArray& CFArray::operator=(const CFArray& other) {
    if (other.mArray) CFRetain(other.mArray);
    if (mArray) CFRelease(mArray);
    mArray = other.mArray;
    return *this;
}

void CFArray::Adopt(CFTypeRef object) {
    // Holding anything but an array would make every getter misread it.
    if (object && CFGetTypeID(object) != CFArrayGetTypeID()) {
        CFRelease(object);
        object = nullptr;
    }
    if (mArray) CFRelease(mArray);
    mArray = static_cast<CFArrayRef>(object);
}

CFIndex CFArray::GetCount() const { return mArray ? CFArrayGetCount(mArray) : 0; }

const void* CFArray::ValueAt(long index) const {
    if (mArray == nullptr || index < 0 || index >= CFArrayGetCount(mArray)) return nullptr;
    return CFArrayGetValueAtIndex(mArray, index);
}

CFDictionary CFArray::GetValueDictionary(long index, bool copy) const {
    CFDictionary result;
    const void* value = ValueAt(index);
    if (value && CFGetTypeID(value) == CFDictionaryGetTypeID()) {
        CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(value);
        result.Adopt(copy ? CFDictionaryCreateCopy(CSystemUtilities::GetCFAllocator(), dictionary)
                          : CFRetain(dictionary));
    }
    return result;
}

SInt32 CFArray::GetValueInt32(long index) const {
    const void* value = ValueAt(index);
    SInt32 result = 0;
    if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &result);
    }
    return result;
}

CString CFArray::GetValueString(long index) const {
    const void* value = ValueAt(index);
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) return CString(static_cast<CFStringRef>(value));
    return CString();
}

void CFArray::AppendValueDictionary(const CFDictionary& dictionary) {
    if (mArray && dictionary.IsValid()) {
        CFArrayAppendValue(const_cast<CFMutableArrayRef>(mArray), dictionary.GetCFDictionary());
    }
}
