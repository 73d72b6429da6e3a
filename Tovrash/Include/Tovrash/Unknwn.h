#pragma once
// GUIDs and the base of every emulated COM object.
//
// Unlike real COM the virtual table starts with the destructors, then
// AddRef, Release and QueryInterface; emulated interfaces add their published
// methods after these, in the published order.

#include <atomic>

#include "Tovrash/WinError.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

struct _GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(_GUID) == 16, "published GUID layout");

using GUID = _GUID;
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;

inline constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline constexpr bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// Strict order of the registry: Data1, Data2, Data3, then Data4 byte by byte,
// all unsigned.
struct LtGUID {
    constexpr bool operator()(REFGUID a, REFGUID b) const {
        if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
        if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
        if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
        return false;
    }
};

// Defines a GUID constant with its published value where it is used:
// DEFINE_GUID(IID_IFoo, 0x12345678, 0x1234, 0x1234, 0x12, ...).
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr ::Tovrash::GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// 00000000-0000-0000-C000-000000000046
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

class IUnknown {
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;
    virtual ~IUnknown();

    // The new count.
    virtual ULONG AddRef();
    // The new count; the object deletes itself when the count falls from 1
    // to 0. Releasing an object nobody holds (count 0) gives 0xFFFFFFFF and
    // deletes nothing.
    virtual ULONG Release();
    // Clears *object and returns E_NOINTERFACE; emulated objects override it.
    virtual HRESULT QueryInterface(REFIID iid, void** object);

protected:
    // Objects are released on whatever threads the game uses for their API,
    // so the count is atomic.
    std::atomic<LONG> mRefCount{0};
};
static_assert(sizeof(std::atomic<LONG>) == sizeof(LONG), "count is a plain 32-bit field");

using LPUNKNOWN = IUnknown*;

}  // namespace Tovrash
