#include "Carbon/Registry/CRegistryKey.h"

#include <iterator>

CRegistryKey::CRegistryKey(CRegistryKey* parent, const CString& name) : mName(name), mParent(parent) {}

CRegistryKey::~CRegistryKey() {
    for (auto& entry : mSubKeys) delete entry.second;
}

CRegistryKey* CRegistryKey::GetSubKeyByIndex(unsigned long index) const {
    if (index >= mSubKeys.size()) return nullptr;
    return std::next(mSubKeys.begin(), static_cast<long>(index))->second;
}

bool CRegistryKey::HasSubKey(const CString& name) const { return mSubKeys.count(name) != 0; }

CRegistryKey* CRegistryKey::GetSubKey(const CString& name) const {
    auto found = mSubKeys.find(name);
    return found == mSubKeys.end() ? nullptr : found->second;
}

CRegistryKey* CRegistryKey::CreateSubKey(const CString& name) {
    auto found = mSubKeys.find(name);
    if (found != mSubKeys.end()) return found->second;
    auto* key = new CRegistryKey(this, name);
    mSubKeys.emplace(name, key);
    return key;
}

void CRegistryKey::DeleteSubKey(const CString& name) {
    auto found = mSubKeys.find(name);
    if (found == mSubKeys.end()) return;
    CRegistryKey* key = found->second;
    mSubKeys.erase(found);
    delete key;
}

CRegistryKey* CRegistryKey::FindSubKey(const CString& path, char separator) const {
    const CString sep(separator);
    const CRegistryKey* key = this;
    CString rest = path;
    for (;;) {
        // Case matters for no separator we use, but Find ignores case: look
        // for the unit itself.
        long at = -1;
        const long count = rest.GetUTF16CodeUnitCount();
        for (long i = 0; i < count; ++i) {
            if (rest.GetAt(i) == static_cast<unsigned char>(separator)) {
                at = i;
                break;
            }
        }
        if (at < 0) return key->GetSubKey(rest);
        CRegistryKey* next = key->GetSubKey(rest.Left(at));
        if (next == nullptr) return nullptr;
        CString after = rest.Mid(at + 1);
        if (after.IsEmpty()) return next;
        key = next;
        rest = after;
    }
}

namespace {

// A deep copy of `source` with the given parent, not yet listed there.
CRegistryKey* CopyTree(const CRegistryKey* source, CRegistryKey* parent) {
    auto* key = new CRegistryKey(parent, source->GetName());
    for (const auto& entry : source->GetSubKeys()) key->InsertSubKey(entry.second);
    for (const auto& entry : source->GetValues()) key->SetValue(entry.first, entry.second);
    return key;
}

}  // namespace

CRegistryKey* CRegistryKey::InsertSubKey(const CRegistryKey* source) {
    if (source == nullptr) return nullptr;
    // Copy before deleting the namesake: `source` may be that key or lie under it.
    CRegistryKey* key = CopyTree(source, this);
    DeleteSubKey(key->mName);
    mSubKeys.emplace(key->mName, key);
    return key;
}

void CRegistryKey::CopyFromKey(const CRegistryKey* source, bool overwrite) {
    if (source == nullptr || source == this) return;
    for (const auto& entry : source->mSubKeys) {
        if (CRegistryKey* mine = GetSubKey(entry.first)) {
            mine->CopyFromKey(entry.second, overwrite);
        } else {
            InsertSubKey(entry.second);
        }
    }
    for (const auto& entry : source->mValues) {
        if (overwrite || mValues.find(entry.first) == mValues.end()) SetValue(entry.first, entry.second);
    }
}

CRegistryKey::ValueMap::const_iterator CRegistryKey::ValueAt(unsigned long index) const {
    if (index >= mValues.size()) return mValues.end();
    return std::next(mValues.begin(), static_cast<long>(index));
}

CString CRegistryKey::GetValueNameByIndex(unsigned long index) const {
    auto at = ValueAt(index);
    return at == mValues.end() ? CString() : at->first;
}

int CRegistryKey::GetValueTypeByIndex(unsigned long index) const {
    auto at = ValueAt(index);
    return at == mValues.end() ? kRegistryTypeNone : at->second.GetType();
}

const void* CRegistryKey::GetBinaryByIndex(unsigned long index, long long& size) const {
    size = 0;
    auto at = ValueAt(index);
    if (at == mValues.end() || at->second.GetType() != kRegistryTypeBinary) return nullptr;
    return at->second.GetBinary(size);
}

int CRegistryKey::GetValueType(const CString& name) const {
    auto found = mValues.find(name);
    return found == mValues.end() ? kRegistryTypeNone : found->second.GetType();
}

const CRegistryValue* CRegistryKey::FindValue(const CString& name, int type) const {
    auto found = mValues.find(name);
    if (found == mValues.end() || found->second.GetType() != type) return nullptr;
    return &found->second;
}

unsigned char CRegistryKey::GetBoolean(const CString& name, unsigned char defaultValue) const {
    const CRegistryValue* value = FindValue(name, kRegistryTypeBoolean);
    return value ? value->GetBoolean() : defaultValue;
}

int CRegistryKey::GetInteger(const CString& name, int defaultValue) const {
    const CRegistryValue* value = FindValue(name, kRegistryTypeInteger);
    return value ? value->GetInteger() : defaultValue;
}

double CRegistryKey::GetDouble(const CString& name, double defaultValue) const {
    const CRegistryValue* value = FindValue(name, kRegistryTypeDouble);
    return value ? value->GetDouble() : defaultValue;
}

CString CRegistryKey::GetString(const CString& name, const CString& defaultValue) const {
    const CRegistryValue* value = FindValue(name, kRegistryTypeString);
    return value ? value->GetString() : defaultValue;
}

const void* CRegistryKey::GetBinary(const CString& name, long long& size) const {
    size = 0;
    const CRegistryValue* value = FindValue(name, kRegistryTypeBinary);
    return value ? value->GetBinary(size) : nullptr;
}

void CRegistryKey::SetValue(const CString& name, const CRegistryValue& value) {
    auto found = mValues.find(name);
    if (found != mValues.end()) {
        found->second = value;
    } else {
        mValues.emplace(name, value);
    }
}

void CRegistryKey::SetBoolean(const CString& name, unsigned char value) {
    SetValue(name, CRegistryValue::MakeBoolean(value));
}

void CRegistryKey::SetInteger(const CString& name, int value) { SetValue(name, CRegistryValue(value)); }

void CRegistryKey::SetDouble(const CString& name, double value) { SetValue(name, CRegistryValue(value)); }

void CRegistryKey::SetString(const CString& name, const CString& value) { SetValue(name, CRegistryValue(value)); }

void CRegistryKey::SetBinary(const CString& name, long long size, const void* bytes) {
    SetValue(name, CRegistryValue(size, bytes));
}

int CRegistryKey::DeleteValue(const CString& name) { return static_cast<int>(mValues.erase(name)); }
