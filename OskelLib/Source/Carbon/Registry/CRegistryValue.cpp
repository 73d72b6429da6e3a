#include "Carbon/Registry/CRegistryValue.h"

#include <cstring>
#include <new>

CRegistryValue::CRegistryValue() = default;

CRegistryValue::CRegistryValue(bool value) : mType(kRegistryTypeBoolean), mBoolean(value ? 1 : 0) {}

CRegistryValue::CRegistryValue(int value) : mType(kRegistryTypeInteger), mInteger(value) {}

CRegistryValue::CRegistryValue(double value) : mType(kRegistryTypeDouble), mDouble(value) {}

CRegistryValue::CRegistryValue(const CString& value)
    : mType(kRegistryTypeString), mString(new NString(NString(value))) {}

CRegistryValue::CRegistryValue(const NString& value) : mType(kRegistryTypeString), mString(new NString(value)) {}

CRegistryValue::CRegistryValue(long long size, const void* bytes) {
    if (size < 0 || (size > 0 && bytes == nullptr)) return;
    // One byte at least, so that an empty binary value still owns a buffer.
    mBytes = new (std::nothrow) unsigned char[size > 0 ? static_cast<std::size_t>(size) : 1];
    if (mBytes == nullptr) return;
    if (size > 0) std::memcpy(mBytes, bytes, static_cast<std::size_t>(size));
    mSize = size;
    mType = kRegistryTypeBinary;
}

CRegistryValue::CRegistryValue(const CRegistryValue& other) { CopyFrom(other); }

CRegistryValue& CRegistryValue::operator=(const CRegistryValue& other) {
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

CRegistryValue::~CRegistryValue() { Release(); }

CRegistryValue CRegistryValue::MakeBoolean(unsigned char value) {
    CRegistryValue result(true);
    result.mBoolean = value;
    return result;
}

CString CRegistryValue::GetString() const { return mString ? CString(*mString) : CString(); }

const void* CRegistryValue::GetBinary(long long& size) const {
    size = mSize;
    return mBytes;
}

void CRegistryValue::Release() {
    delete mString;
    delete[] mBytes;
    mString = nullptr;
    mBytes = nullptr;
    mSize = 0;
    mType = kRegistryTypeNone;
}

void CRegistryValue::CopyFrom(const CRegistryValue& other) {
    mBoolean = other.mBoolean;
    mInteger = other.mInteger;
    mDouble = other.mDouble;
    mType = other.mType;
    if (other.mType == kRegistryTypeString) {
        mString = new NString(other.mString ? *other.mString : NString());
    } else if (other.mType == kRegistryTypeBinary) {
        mBytes = new (std::nothrow) unsigned char[other.mSize > 0 ? static_cast<std::size_t>(other.mSize) : 1];
        if (mBytes == nullptr) {
            mType = kRegistryTypeNone;
            return;
        }
        if (other.mSize > 0) std::memcpy(mBytes, other.mBytes, static_cast<std::size_t>(other.mSize));
        mSize = other.mSize;
    }
}
