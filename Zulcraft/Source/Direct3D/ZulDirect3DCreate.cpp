// Direct3D 8 and 9 entry points. Until the device emulation exists there is
// no Direct3D object to hand out: null is the documented "not available".

#include "Zulcraft/D3D8.h"
#include "Zulcraft/D3D9.h"

IDirect3D8* Direct3DCreate8(Tovrash::UINT) { return nullptr; }

IDirect3D9* Direct3DCreate9(Tovrash::UINT) { return nullptr; }
