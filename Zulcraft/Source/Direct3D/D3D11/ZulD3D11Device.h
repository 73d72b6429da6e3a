#pragma once
// The Direct3D 11 device and its immediate context. The device has no GPU
// device (OpenGL context) yet: it answers the capability queries as a device
// that cannot draw, which is what the machine description needs.

#include "Zulcraft/D3D11.h"

class ZulDXGIDevice;
class ZulD3D11Device;

// The immediate context is part of its device: its references count on the
// device, and it goes with it.
class ZulD3D11DeviceContext final : public ID3D11DeviceContext {
public:
    explicit ZulD3D11DeviceContext(ZulD3D11Device& device) : mDevice(device) {}

    Tovrash::ULONG AddRef() override;
    Tovrash::ULONG Release() override;
    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    void GetDevice(ID3D11Device** device) override;

private:
    ZulD3D11Device& mDevice;
};

class ZulD3D11Device final : public ID3D11Device {
public:
    // Takes a reference to the DXGI device and records itself in it.
    ZulD3D11Device(Tovrash::UINT creationFlags, D3D_DRIVER_TYPE driverType, ZulDXGIDevice* dxgiDevice);
    ~ZulD3D11Device() override;

    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    Tovrash::HRESULT CheckMultisampleQualityLevels(DXGI_FORMAT format, Tovrash::UINT sampleCount,
                                                   Tovrash::UINT* levels) override;
    D3D_FEATURE_LEVEL GetFeatureLevel() override { return mFeatureLevel; }
    Tovrash::UINT GetCreationFlags() override { return mCreationFlags; }
    Tovrash::HRESULT GetDeviceRemovedReason() override;
    void GetImmediateContext(ID3D11DeviceContext** context) override;
    Tovrash::HRESULT SetExceptionMode(Tovrash::UINT flags) override;
    Tovrash::UINT GetExceptionMode() override;

    void SetFeatureLevel(D3D_FEATURE_LEVEL level) { mFeatureLevel = level; }
    D3D_DRIVER_TYPE GetDriverType() const { return mDriverType; }
    ZulDXGIDevice* GetDXGIDevice() const { return mDXGIDevice; }

private:
    ZulDXGIDevice* mDXGIDevice;
    ZulD3D11DeviceContext mImmediateContext{*this};
    D3D_FEATURE_LEVEL mFeatureLevel = D3D_FEATURE_LEVEL_10_0;
    Tovrash::UINT mCreationFlags;
    D3D_DRIVER_TYPE mDriverType;
};
