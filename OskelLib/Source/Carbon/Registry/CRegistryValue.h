#pragma once
// One typed value of the registry store. The store has five types of its own
// and knows nothing of Windows value types.

#include "Carbon/Text/CString.h"
#include "Dizi/NString.h"

enum CRegistryValueType : int {
    kRegistryTypeNone = 0,
    kRegistryTypeBoolean = 1,
    kRegistryTypeInteger = 2,
    kRegistryTypeDouble = 3,
    kRegistryTypeString = 4,
    kRegistryTypeBinary = 5,
};

class CRegistryValue {
public:
    CRegistryValue();
    explicit CRegistryValue(bool value);
    explicit CRegistryValue(int value);
    explicit CRegistryValue(double value);
    explicit CRegistryValue(const CString& value);
    explicit CRegistryValue(const NString& value);
    // The bytes are copied; the value stays of type none when the buffer
    // cannot be allocated (or for a negative size).
    CRegistryValue(long long size, const void* bytes);
    CRegistryValue(const CRegistryValue& other);
    CRegistryValue& operator=(const CRegistryValue& other);
    virtual ~CRegistryValue();

    // A boolean keeping the caller's byte (0 false, anything else true).
    static CRegistryValue MakeBoolean(unsigned char value);

    int GetType() const { return mType; }
    // Accessors read the payload without checking the type.
    unsigned char GetBoolean() const { return mBoolean; }
    int GetInteger() const { return mInteger; }
    double GetDouble() const { return mDouble; }
    CString GetString() const;
    const NString* GetNString() const { return mString; }
    // The value's own buffer; it stays owned by the value.
    const void* GetBinary(long long& size) const;

private:
    void Release();
    void CopyFrom(const CRegistryValue& other);

    int mType = kRegistryTypeNone;
    unsigned char mBoolean = 0;
    int mInteger = 0;
    double mDouble = 0.0;
    NString* mString = nullptr;
    unsigned char* mBytes = nullptr;
    long long mSize = 0;
};
