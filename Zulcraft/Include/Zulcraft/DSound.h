#pragma once
// DirectSound 8 entry point ("dsound.dll").

#include "Tovrash/Unknwn.h"

class IDirectSound8;
using LPDIRECTSOUND8 = IDirectSound8*;

// A null device GUID names the default output device.
Tovrash::HRESULT DirectSoundCreate8(const Tovrash::GUID* device, LPDIRECTSOUND8* out, Tovrash::LPUNKNOWN outer);
