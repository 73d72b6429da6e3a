#pragma once
// One key of the registry store: named sub-keys and named values, both kept
// in case-insensitive order. A name keeps the spelling under which it was
// first stored.

#include <map>

#include "Carbon/Registry/CRegistryValue.h"
#include "Carbon/Text/CString.h"

// Names that differ only in case are the same name; "" sorts first.
struct CRegistryOrdering {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};

class CRegistryKey {
public:
    typedef std::map<CString, CRegistryKey*, CRegistryOrdering> SubKeyMap;
    typedef std::map<CString, CRegistryValue, CRegistryOrdering> ValueMap;

    CRegistryKey(CRegistryKey* parent, const CString& name);
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    CString GetName() const { return mName; }
    CRegistryKey* GetParent() const { return mParent; }

    // ---- sub-keys ----
    unsigned long GetSubKeyCount() const { return mSubKeys.size(); }
    // Null at (or beyond) the count.
    CRegistryKey* GetSubKeyByIndex(unsigned long index) const;
    bool HasSubKey(const CString& name) const;
    CRegistryKey* GetSubKey(const CString& name) const;
    CRegistryKey* CreateSubKey(const CString& name);
    void DeleteSubKey(const CString& name);
    // A trailing separator is ignored; an empty component only matches a
    // key whose name is empty.
    CRegistryKey* FindSubKey(const CString& path, char separator) const;
    // A deep copy of `source` under this key, replacing any namesake.
    CRegistryKey* InsertSubKey(const CRegistryKey* source);
    // Merges `source` into this key; with `overwrite` false existing values win.
    void CopyFromKey(const CRegistryKey* source, bool overwrite);

    // ---- values ----
    unsigned long GetValueCount() const { return mValues.size(); }
    CString GetValueNameByIndex(unsigned long index) const;
    int GetValueTypeByIndex(unsigned long index) const;
    const void* GetBinaryByIndex(unsigned long index, long long& size) const;
    int GetValueType(const CString& name) const;

    // The value when it exists with that type, else the default (no conversion).
    unsigned char GetBoolean(const CString& name, unsigned char defaultValue) const;
    int GetInteger(const CString& name, int defaultValue) const;
    double GetDouble(const CString& name, double defaultValue) const;
    CString GetString(const CString& name, const CString& defaultValue) const;
    // The value's own bytes (valid until it changes), or null and size 0.
    const void* GetBinary(const CString& name, long long& size) const;

    void SetBoolean(const CString& name, unsigned char value);
    void SetInteger(const CString& name, int value);
    void SetDouble(const CString& name, double value);
    void SetString(const CString& name, const CString& value);
    void SetBinary(const CString& name, long long size, const void* bytes);
    // Stores a copy, replacing any value of that name whatever its type.
    void SetValue(const CString& name, const CRegistryValue& value);
    int DeleteValue(const CString& name);

    const SubKeyMap& GetSubKeys() const { return mSubKeys; }
    const ValueMap& GetValues() const { return mValues; }

private:
    const CRegistryValue* FindValue(const CString& name, int type) const;
    ValueMap::const_iterator ValueAt(unsigned long index) const;

    CString mName;
    CRegistryKey* mParent;
    SubKeyMap mSubKeys;
    ValueMap mValues;
};
