// Direct3D 11 device creation.

#include "Direct3D/D3D11/ZulD3D11Device.h"
#include "Direct3D/D3D11/ZulD3D1x.h"
#include "Direct3D/DXGI/ZulDXGI.h"
#include "Tovrash/WinError.h"

using Tovrash::HRESULT;

HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, Tovrash::HMODULE software,
                          Tovrash::UINT flags, const D3D_FEATURE_LEVEL* featureLevels, Tovrash::UINT featureLevelCount,
                          Tovrash::UINT, ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext) {
    if (device) *device = nullptr;
    if (adapter && (driverType != D3D_DRIVER_TYPE_UNKNOWN || software)) return Tovrash::E_INVALIDARG;

    // Only our own adapters exist; the reference taken here is the caller's
    // share while the devices are made.
    ZulDXGIAdapter* ours = nullptr;
    if (adapter) {
        ours = dynamic_cast<ZulDXGIAdapter*>(adapter);
        if (!ours) return Tovrash::E_INVALIDARG;
        ours->AddRef();
    } else {
        IDXGIFactory1* factory = nullptr;
        HRESULT result = CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory));
        if (Tovrash::FAILED(result)) return result;
        IDXGIAdapter1* first = nullptr;
        result = factory->EnumAdapters1(0, &first);
        // The adapter's reference keeps the factory: drop the factory's own.
        factory->Release();
        if (Tovrash::FAILED(result)) return result;
        ours = static_cast<ZulDXGIAdapter*>(first);
    }

    auto* dxgiDevice = new ZulDXGIDevice(*ours);
    dxgiDevice->AddRef();
    ours->Release();
    auto* made = new ZulD3D11Device(flags, driverType, dxgiDevice);
    made->AddRef();
    dxgiDevice->Release();

    if (immediateContext) made->GetImmediateContext(immediateContext);

    D3D_FEATURE_LEVEL chosen = D3D_FEATURE_LEVEL_9_1;
    const bool found = ZulD3D1x::DetermineFeatureLevel(featureLevels, featureLevelCount, &chosen);
    if (featureLevel) *featureLevel = chosen;
    if (!found) {
        if (immediateContext && *immediateContext) {
            (*immediateContext)->Release();
            *immediateContext = nullptr;
        }
        made->Release();
        return Tovrash::E_INVALIDARG;
    }
    made->SetFeatureLevel(chosen);
    if (device)
        *device = made;
    else
        made->Release();
    return Tovrash::S_OK;
}
