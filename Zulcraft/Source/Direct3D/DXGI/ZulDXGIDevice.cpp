// The DXGI device behind a Direct3D device.

#include "Direct3D/DXGI/ZulDXGI.h"
#include "Tovrash/WinError.h"

using Tovrash::HRESULT;
using Tovrash::REFIID;

ZulDXGIDevice::ZulDXGIDevice(ZulDXGIAdapter& adapter) : mAdapter(adapter) { mAdapter.AddRef(); }

ZulDXGIDevice::~ZulDXGIDevice() { mAdapter.Release(); }

HRESULT ZulDXGIDevice::QueryInterface(REFIID iid, void** object) {
    if (object && (iid == IID_IDXGIDevice || iid == IID_IDXGIDevice1)) {
        AddRef();
        *object = static_cast<IDXGIDevice1*>(this);
        return Tovrash::S_OK;
    }
    return ZulDXGIObject::QueryInterface(this, iid, object);
}

HRESULT ZulDXGIDevice::SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIDevice::SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIDevice::GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) { return DXGI_ERROR_UNSUPPORTED; }

HRESULT ZulDXGIDevice::GetParent(REFIID iid, void** parent) {
    if (!parent) return Tovrash::E_INVALIDARG;
    if (iid == IID_IDXGIAdapter || iid == IID_IDXGIAdapter1) return mAdapter.QueryInterface(iid, parent);
    return ZulDXGIObject::GetParent(parent);
}

HRESULT ZulDXGIDevice::GetAdapter(IDXGIAdapter** adapter) {
    return GetParent(IID_IDXGIAdapter, reinterpret_cast<void**>(adapter));
}

HRESULT ZulDXGIDevice::CreateSurface(const void*, Tovrash::UINT, Tovrash::UINT, const void*, IDXGISurface**) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIDevice::QueryResourceResidency(Tovrash::IUnknown* const*, void*, Tovrash::UINT) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIDevice::SetGPUThreadPriority(Tovrash::INT) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIDevice::GetGPUThreadPriority(Tovrash::INT*) { return DXGI_ERROR_UNSUPPORTED; }

HRESULT ZulDXGIDevice::SetMaximumFrameLatency(Tovrash::UINT latency) {
    mMaximumFrameLatency = latency ? latency : 3;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIDevice::GetMaximumFrameLatency(Tovrash::UINT* latency) {
    if (!latency) return DXGI_ERROR_INVALID_CALL;
    *latency = mMaximumFrameLatency;
    return Tovrash::S_OK;
}
