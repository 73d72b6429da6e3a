#include "Carbon/Win32/CWinResourceID.h"

#include <cstdint>

CWinResourceID::CWinResourceID() = default;

CWinResourceID::CWinResourceID(const char* value, CFStringEncoding encoding) { SetID(value, encoding); }

CWinResourceID::CWinResourceID(const char16_t* value) { SetID(value, kCFStringEncodingUnicode); }

CWinResourceID::~CWinResourceID() = default;

void CWinResourceID::SetID(const void* value, CFStringEncoding encoding) {
    // The whole pointer decides: a name may live at an address whose low
    // 32 bits happen to be small.
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(value);
    if (raw < 0x10000) {
        SetID(static_cast<unsigned>(raw));
    } else if (encoding == kCFStringEncodingUnicode) {
        SetID(CString(static_cast<const char16_t*>(value), -2));
    } else {
        SetID(CString(static_cast<const char*>(value), -2, encoding));
    }
}

void CWinResourceID::SetID(unsigned number) {
    mName.Clear();
    mNumber = number;
}

void CWinResourceID::SetID(const CString& name) {
    mName = name;
    mNumber = 0;
}

const void* CWinResourceID::GetIdOrName(CFStringEncoding encoding) const {
    if (IsNumericID()) return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(mNumber & 0xFFFF));
    if (encoding == kCFStringEncodingUnicode) return mName.GetUTF16();
    return mName.GetNarrow(encoding);
}

bool CWinResourceID::operator==(const CWinResourceID& other) const {
    if (IsNumericID() != other.IsNumericID()) return false;
    if (IsNumericID()) return mNumber == other.mNumber;
    return mName.CompareNoCase(other.mName) == 0;
}
