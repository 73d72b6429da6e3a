// DXGI factory creation and the factory object.

#include "Direct3D/DXGI/ZulDXGI.h"

#include <new>

#include "Tovrash/WinError.h"

using Tovrash::HRESULT;
using Tovrash::REFIID;

namespace {

bool IsFactoryID(REFIID iid) { return iid == IID_IDXGIFactory || iid == IID_IDXGIFactory1; }

}  // namespace

namespace ZulDXGIObject {

HRESULT QueryInterface(IDXGIObject* self, REFIID iid, void** object) {
    if (!object) return Tovrash::E_POINTER;
    if (iid == IID_IDXGIObject) {
        self->AddRef();
        *object = self;
        return Tovrash::S_OK;
    }
    *object = nullptr;
    return Tovrash::E_NOINTERFACE;
}

HRESULT GetParent(void** parent) {
    if (parent) *parent = nullptr;
    return Tovrash::E_NOINTERFACE;
}

}  // namespace ZulDXGIObject

HRESULT CreateDXGIFactory(REFIID iid, void** factory) { return CreateDXGIFactory2(0, iid, factory); }

HRESULT CreateDXGIFactory1(REFIID iid, void** factory) { return CreateDXGIFactory2(0, iid, factory); }

HRESULT CreateDXGIFactory2(Tovrash::UINT flags, REFIID iid, void** factory) {
    if (!IsFactoryID(iid)) return DXGI_ERROR_INVALID_CALL;
    if (!factory) return DXGI_ERROR_INVALID_CALL;
    auto* made = new (std::nothrow) ZulDXGIFactory(flags);
    if (!made) return Tovrash::E_OUTOFMEMORY;
    made->AddRef();
    *factory = static_cast<IDXGIFactory1*>(made);
    return Tovrash::S_OK;
}

HRESULT ZulDXGIFactory::QueryInterface(REFIID iid, void** object) {
    if (object && IsFactoryID(iid)) {
        AddRef();
        *object = static_cast<IDXGIFactory1*>(this);
        return Tovrash::S_OK;
    }
    return ZulDXGIObject::QueryInterface(this, iid, object);
}

// Private data arrives with the device children's store.
HRESULT ZulDXGIFactory::SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIFactory::SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIFactory::GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIFactory::GetParent(REFIID, void** parent) { return ZulDXGIObject::GetParent(parent); }

HRESULT ZulDXGIFactory::EnumAdapters(Tovrash::UINT index, IDXGIAdapter** adapter) {
    if (!adapter) return DXGI_ERROR_INVALID_CALL;
    if (index != 0) return DXGI_ERROR_NOT_FOUND;
    mAdapter.AddRef();
    *adapter = &mAdapter;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIFactory::EnumAdapters1(Tovrash::UINT index, IDXGIAdapter1** adapter) {
    if (!adapter) return DXGI_ERROR_INVALID_CALL;
    if (index != 0) return DXGI_ERROR_NOT_FOUND;
    mAdapter.AddRef();
    *adapter = &mAdapter;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIFactory::MakeWindowAssociation(Tovrash::HWND, Tovrash::UINT) { return Tovrash::S_OK; }

HRESULT ZulDXGIFactory::GetWindowAssociation(Tovrash::HWND*) { return DXGI_ERROR_UNSUPPORTED; }

// Swap chains arrive with the window's rendering context.
HRESULT ZulDXGIFactory::CreateSwapChain(Tovrash::IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                        IDXGISwapChain** swapChain) {
    if (!device || !desc || !swapChain) return DXGI_ERROR_INVALID_CALL;
    *swapChain = nullptr;
    return DXGI_ERROR_UNSUPPORTED;
}

HRESULT ZulDXGIFactory::CreateSoftwareAdapter(Tovrash::HMODULE, IDXGIAdapter**) { return DXGI_ERROR_UNSUPPORTED; }

Tovrash::BOOL ZulDXGIFactory::IsCurrent() { return 0; }
