#pragma once
// Owning wrapper of one CoreFoundation dictionary, with typed getters that
// give a neutral default (0, empty, invalid) for a missing or mistyped value.

#include "Carbon/System/CFArray.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFDictionary.h"

class CFile;

class CFDictionary {
public:
    CFDictionary();
    // A new empty dictionary made with the porting layer's allocator.
    CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks,
                 const CFDictionaryValueCallBacks* valueCallBacks);
    // Retains the dictionary; null (or an object that is no dictionary) gives
    // an invalid wrapper.
    explicit CFDictionary(CFDictionaryRef dictionary);
    CFDictionary(const CFDictionary& other);
    // The file's XML property list; invalid when it cannot be read or parsed,
    // or when its root is no dictionary.
    explicit CFDictionary(CFile& file);
    virtual ~CFDictionary();

    CFDictionary& operator=(const CFDictionary& other);

    // 0 and the parsed root held; otherwise the read or parse status (-50 also
    // for a root that is no dictionary) and the old dictionary kept.
    int ParseDict(CFile& file);
    int ParseDict(const CString& text);

    bool IsValid() const { return mDictionary != nullptr; }
    CFIndex GetElementCount() const;
    // Not retained for the caller.
    CFDictionaryRef GetCFDictionary() const { return mDictionary; }

    bool HasKey(const CString& key) const;
    CString GetValueString(const CString& key) const;
    // The value when its type is `typeID`, else null (not retained).
    CFTypeRef GetValueCheckedCFType(const CString& key, const unsigned long& typeID) const;

    // Numbers that convert exactly to signed 16, 32, 64 and 32 bits; 0 otherwise.
    UInt16 GetValueUInt16(const CString& key) const;
    UInt32 GetValueUInt32(const CString& key) const;
    UInt64 GetValueUInt64(const CString& key) const;
    SInt32 GetValueSInt32(const CString& key) const;

    // The value when it is a dictionary (array): retained, or a new copy owned
    // by the result alone when `copy` is true. Invalid otherwise.
    CFDictionary GetValueDictionary(const CString& key, bool copy) const;
    // The same for the first string key equal to `key` ignoring case.
    CFDictionary GetValueDictionaryCaseInsenstive(const CString& key, bool copy) const;
    CFArray GetValueArray(const CString& key, bool copy) const;

    // Setters need a mutable dictionary with retaining (CoreFoundation type)
    // call-backs: keys and values are handed over as immutable copies.
    void SetValueString(const CString& key, const CString& value);
    // Stored as a signed 32-bit number with the value's bits.
    void SetValueUInt32(const CString& key, unsigned int value);
    void SetValueDictionary(const CString& key, const CFDictionary& value);

private:
    friend class CFArray;
    // Takes over one reference (checked to be a dictionary; released otherwise).
    void Adopt(CFTypeRef object);
    const void* ValueFor(const CString& key) const;
    CFMutableDictionaryRef MutableDictionary() const;

    CFDictionaryRef mDictionary = nullptr;
};
