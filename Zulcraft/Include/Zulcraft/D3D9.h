#pragma once
// Direct3D 9 entry point ("d3d9.dll").

#include "Tovrash/WinTypes.h"

class IDirect3D9;

// The Direct3D 9 object, or null when none can be made.
IDirect3D9* Direct3DCreate9(Tovrash::UINT sdkVersion);
