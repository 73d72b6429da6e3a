#pragma once
// Resource types and names as Win32 passes them: a pointer-sized value below
// 65,536 is a number (MAKEINTRESOURCE), anything else points to a name.


#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"

class CWinResourceID {
public:
    CWinResourceID();
    CWinResourceID(const char* value, CFStringEncoding encoding);
    explicit CWinResourceID(const char16_t* value);
    CWinResourceID(const CWinResourceID&) = default;
    CWinResourceID& operator=(const CWinResourceID&) = default;
    virtual ~CWinResourceID();

    // kCFStringEncodingUnicode: the value points to a terminated UTF-16 text.
    void SetID(const void* value, CFStringEncoding encoding);
    void SetID(unsigned number);
    void SetID(const CString& name);

    bool IsNumericID() const { return mName.IsEmpty(); }
    unsigned GetNumericID() const { return mNumber; }
    const CString& GetName() const { return mName; }

    // The Win32 form: the number's low 16 bits as a pointer-sized value, or
    // the terminated name in the encoding (owned by this identifier, valid
    // while it is unchanged).
    const void* GetIdOrName(CFStringEncoding encoding) const;

    // Names compare without case; a number never equals a name.
    bool operator==(const CWinResourceID& other) const;
    bool operator!=(const CWinResourceID& other) const { return !(*this == other); }

private:
    CString mName;
    unsigned mNumber = 0;
};

// One resource of a Windows executable.
class CWinResourceInfo {
public:
    CWinResourceInfo() = default;
    CWinResourceInfo(const CWinResourceInfo&) = default;
    CWinResourceInfo& operator=(const CWinResourceInfo&) = default;
    virtual ~CWinResourceInfo() = default;

    CWinResourceID GetType() const { return mType; }
    void SetType(const CWinResourceID& type) { mType = type; }
    CWinResourceID GetID() const { return mID; }
    void SetID(const CWinResourceID& id) { mID = id; }
    CWinResourceID GetLanguage() const { return mLanguage; }
    void SetLanguage(const CWinResourceID& language) { mLanguage = language; }
    // Byte position of the data in the file; negative when the data lies in
    // no section of the file.
    long long GetOffset() const { return mOffset; }
    void SetOffset(long long offset) { mOffset = offset; }
    long long GetSize() const { return mSize; }
    void SetSize(long long size) { mSize = size; }

private:
    CWinResourceID mType;
    CWinResourceID mID;
    CWinResourceID mLanguage;
    long long mOffset = 0;
    long long mSize = 0;
};
