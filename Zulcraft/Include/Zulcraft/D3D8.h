#pragma once
// Direct3D 8 entry point ("d3d8.dll").

#include "Tovrash/WinTypes.h"

class IDirect3D8;

// The Direct3D 8 object, or null when none can be made.
IDirect3D8* Direct3DCreate8(Tovrash::UINT sdkVersion);
