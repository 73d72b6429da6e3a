// DirectInput 8 entry point. No DirectInput object yet: the output is
// cleared and the call reports E_NOTIMPL.

#include "Tovrash/WinError.h"
#include "Zulcraft/DInput.h"

Tovrash::HRESULT DirectInput8Create(Tovrash::HINSTANCE, Tovrash::DWORD, Tovrash::REFIID, Tovrash::LPVOID* out,
                                    Tovrash::LPUNKNOWN) {
    if (out) *out = nullptr;
    return Tovrash::E_NOTIMPL;
}
