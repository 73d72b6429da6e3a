#include "Direct3D/D3D11/ZulD3D11Device.h"

#include "Direct3D/DXGI/ZulDXGI.h"
#include "Tovrash/WinError.h"

using Tovrash::HRESULT;
using Tovrash::REFIID;
using Tovrash::UINT;

namespace {

bool IsCompressed(DXGI_FORMAT format) {
    return (format >= DXGI_FORMAT_BC1_TYPELESS && format <= DXGI_FORMAT_BC5_SNORM) ||
           (format >= DXGI_FORMAT_BC6H_TYPELESS && format <= DXGI_FORMAT_BC7_UNORM_SRGB);
}

}  // namespace

Tovrash::ULONG ZulD3D11DeviceContext::AddRef() { return mDevice.AddRef(); }
Tovrash::ULONG ZulD3D11DeviceContext::Release() { return mDevice.Release(); }

HRESULT ZulD3D11DeviceContext::QueryInterface(REFIID iid, void** object) {
    if (object && (iid == IID_ID3D11DeviceContext || iid == IID_ID3D11DeviceChild)) {
        AddRef();
        *object = static_cast<ID3D11DeviceContext*>(this);
        return Tovrash::S_OK;
    }
    return IUnknown::QueryInterface(iid, object);
}

void ZulD3D11DeviceContext::GetDevice(ID3D11Device** device) {
    if (!device) return;
    mDevice.AddRef();
    *device = &mDevice;
}

ZulD3D11Device::ZulD3D11Device(UINT creationFlags, D3D_DRIVER_TYPE driverType, ZulDXGIDevice* dxgiDevice)
    : mDXGIDevice(dxgiDevice), mCreationFlags(creationFlags), mDriverType(driverType) {
    if (mDXGIDevice) {
        mDXGIDevice->AddRef();
        mDXGIDevice->SetD3D1xDevice(this);
    }
}

ZulD3D11Device::~ZulD3D11Device() {
    if (mDXGIDevice) {
        // A DXGI device the game still holds must not point at a gone device.
        if (mDXGIDevice->GetD3D1xDevice() == this) mDXGIDevice->SetD3D1xDevice(nullptr);
        mDXGIDevice->Release();
    }
}

HRESULT ZulD3D11Device::QueryInterface(REFIID iid, void** object) {
    if (!object) return Tovrash::E_POINTER;
    if (iid == IID_ID3D11Device) {
        AddRef();
        *object = static_cast<ID3D11Device*>(this);
        return Tovrash::S_OK;
    }
    if (iid == IID_IDXGIDevice || iid == IID_IDXGIDevice1) {
        if (!mDXGIDevice) {
            *object = nullptr;
            return Tovrash::E_NOINTERFACE;
        }
        return mDXGIDevice->QueryInterface(iid, object);
    }
    if (iid == IID_ID3D11InfoQueue || iid == IID_ID3D11Debug) return Tovrash::E_NOINTERFACE;
    return IUnknown::QueryInterface(iid, object);
}

// Without a GPU device no sample count above 0 can be rendered.
HRESULT ZulD3D11Device::CheckMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT* levels) {
    HRESULT result = Tovrash::E_FAIL;
    if (!IsCompressed(format) && sampleCount == 0) result = Tovrash::S_OK;
    if (levels) *levels = 0;
    return result;
}

HRESULT ZulD3D11Device::GetDeviceRemovedReason() { return Tovrash::S_OK; }

void ZulD3D11Device::GetImmediateContext(ID3D11DeviceContext** context) {
    if (!context) return;
    mImmediateContext.AddRef();
    *context = &mImmediateContext;
}

HRESULT ZulD3D11Device::SetExceptionMode(UINT) { return Tovrash::E_NOTIMPL; }

UINT ZulD3D11Device::GetExceptionMode() { return static_cast<UINT>(Tovrash::E_NOTIMPL); }
