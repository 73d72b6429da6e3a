// DirectDraw entry points. No DirectDraw object and no displays to list yet:
// both report E_NOTIMPL (the enumeration calls nobody back).

#include "Tovrash/WinError.h"
#include "Zulcraft/DDraw.h"

Tovrash::HRESULT DirectDrawCreateEx(Tovrash::GUID*, Tovrash::LPVOID* directDraw, Tovrash::REFIID,
                                    Tovrash::IUnknown*) {
    if (directDraw) *directDraw = nullptr;
    return Tovrash::E_NOTIMPL;
}

Tovrash::HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA, Tovrash::LPVOID, Tovrash::DWORD) {
    return Tovrash::E_NOTIMPL;
}
