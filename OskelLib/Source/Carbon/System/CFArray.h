#pragma once
// Owning wrapper of one CoreFoundation array, with typed getters that give a
// neutral default (0, empty, invalid) instead of failing.

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFArray.h"

class CFile;
class CFDictionary;

class CFArray {
public:
    CFArray();
    // A new empty array made with the porting layer's allocator.
    CFArray(bool isMutable, const CFArrayCallBacks* callBacks);
    // Retains the array; null (or an object that is no array) gives an
    // invalid wrapper.
    explicit CFArray(CFArrayRef array);
    // The file's XML property list; invalid when it cannot be read or parsed,
    // or when its root is no array.
    explicit CFArray(CFile& file);
    CFArray(const CFArray& other);
    virtual ~CFArray();

    CFArray& operator=(const CFArray& other);

    bool IsValid() const { return mArray != nullptr; }
    CFIndex GetCount() const;
    // Not retained for the caller.
    CFArrayRef GetCFArray() const { return mArray; }

    // The element when it is a dictionary: retained, or a new copy owned by
    // the result alone when `copy` is true. Invalid otherwise.
    CFDictionary GetValueDictionary(long index, bool copy) const;
    // The element read as a signed 32-bit number; 0 when there is none or it
    // is no number.
    SInt32 GetValueInt32(long index) const;
    CString GetValueString(long index) const;

    // Needs a mutable array; nothing happens when either side is invalid.
    void AppendValueDictionary(const CFDictionary& dictionary);

private:
    friend class CFDictionary;
    // Takes over one reference (checked to be an array; released otherwise).
    void Adopt(CFTypeRef object);
    const void* ValueAt(long index) const;

    CFArrayRef mArray = nullptr;
};

#include "Carbon/System/CFDictionary.h"
