#pragma once
// Direct3D 11 ("d3d11.dll"): device creation and the device interfaces.
// Interfaces list their published methods in published order; methods of
// kinds the emulation does not make yet (resources, views, states, shaders)
// are not declared.

#include "Zulcraft/D3DCommon.h"
#include "Zulcraft/DXGI.h"

class ID3D11Device;
class ID3D11DeviceContext;

inline constexpr Tovrash::UINT D3D11_SDK_VERSION = 7;
inline constexpr Tovrash::UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;

DEFINE_GUID(IID_ID3D11DeviceChild, 0x1841e5c8, 0x16b0, 0x489b, 0xbc, 0xc8, 0x44, 0xcf, 0xb0, 0xd5, 0xde, 0xae);
DEFINE_GUID(IID_ID3D11DeviceContext, 0xc0bfa96c, 0xe089, 0x44fb, 0x8e, 0xaf, 0x26, 0xf8, 0x79, 0x61, 0x90, 0xda);
DEFINE_GUID(IID_ID3D11Device, 0xdb6f6ddb, 0xac77, 0x4e88, 0x82, 0x53, 0x81, 0x9d, 0xf9, 0xbb, 0xf1, 0x40);
DEFINE_GUID(IID_ID3D11Device1, 0xa04bfb29, 0x08ef, 0x43d6, 0xa4, 0x9c, 0xa9, 0xbd, 0xbd, 0xcb, 0xe6, 0x86);
DEFINE_GUID(IID_ID3D11Device2, 0x9d06dffa, 0xd1e5, 0x4d07, 0x83, 0xa8, 0x1b, 0xb1, 0x23, 0xf2, 0xf8, 0x41);
DEFINE_GUID(IID_ID3D11InfoQueue, 0x6543dbb6, 0x1b48, 0x42f5, 0xab, 0x82, 0xe9, 0x7e, 0xc7, 0x43, 0x26, 0xf6);
DEFINE_GUID(IID_ID3D11Debug, 0x79cf2233, 0x7536, 0x4948, 0x9d, 0x36, 0x1e, 0x46, 0x92, 0xdc, 0x57, 0x60);
DEFINE_GUID(IID_ID3D10Device, 0x9b7e4c0f, 0x342c, 0x4106, 0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0);

class ID3D11DeviceChild : public Tovrash::IUnknown {
public:
    virtual void GetDevice(ID3D11Device** device) = 0;
};

class ID3D11DeviceContext : public ID3D11DeviceChild {};

class ID3D11Device : public Tovrash::IUnknown {
public:
    virtual Tovrash::HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, Tovrash::UINT sampleCount,
                                                           Tovrash::UINT* levels) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
    virtual Tovrash::UINT GetCreationFlags() = 0;
    virtual Tovrash::HRESULT GetDeviceRemovedReason() = 0;
    virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
    virtual Tovrash::HRESULT SetExceptionMode(Tovrash::UINT flags) = 0;
    virtual Tovrash::UINT GetExceptionMode() = 0;
};

Tovrash::HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, Tovrash::HMODULE software,
                                   Tovrash::UINT flags, const D3D_FEATURE_LEVEL* featureLevels,
                                   Tovrash::UINT featureLevelCount, Tovrash::UINT sdkVersion,
                                   ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                                   ID3D11DeviceContext** immediateContext);
