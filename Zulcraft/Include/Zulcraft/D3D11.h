#pragma once
// Direct3D 11 entry point ("d3d11.dll").

#include "Zulcraft/D3DCommon.h"

class IDXGIAdapter;
class ID3D11Device;
class ID3D11DeviceContext;

inline constexpr Tovrash::UINT D3D11_SDK_VERSION = 7;

Tovrash::HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, Tovrash::HMODULE software,
                                   Tovrash::UINT flags, const D3D_FEATURE_LEVEL* featureLevels,
                                   Tovrash::UINT featureLevelCount, Tovrash::UINT sdkVersion,
                                   ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                   ID3D11DeviceContext** immediateContext);
