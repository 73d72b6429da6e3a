// DirectSound 8 entry point. No sound device yet: the output is cleared and
// the call reports E_NOTIMPL.

#include "Tovrash/WinError.h"
#include "Zulcraft/DSound.h"

Tovrash::HRESULT DirectSoundCreate8(const Tovrash::GUID*, LPDIRECTSOUND8* out, Tovrash::LPUNKNOWN) {
    if (out) *out = nullptr;
    return Tovrash::E_NOTIMPL;
}
