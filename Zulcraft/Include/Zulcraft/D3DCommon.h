#pragma once
// Types shared by the Direct3D 10/11 entry points and the shader compiler.

#include "Tovrash/Unknwn.h"
#include "Tovrash/WinTypes.h"

enum D3D_DRIVER_TYPE : int {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

enum D3D_FEATURE_LEVEL : int {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

struct D3D_SHADER_MACRO {
    Tovrash::LPCSTR Name;
    Tovrash::LPCSTR Definition;
};

// Interfaces made by the emulation; their methods arrive with it.
class ID3DBlob;
class ID3DInclude;
using ID3D10Blob = ID3DBlob;
using LPD3DBLOB = ID3DBlob*;
