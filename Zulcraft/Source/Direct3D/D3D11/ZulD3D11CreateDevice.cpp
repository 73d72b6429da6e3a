// Direct3D 11 device creation. No device yet: the outputs are cleared and
// the call reports E_NOTIMPL, so callers fall back as on a machine without
// Direct3D 11.

#include "Tovrash/WinError.h"
#include "Zulcraft/D3D11.h"

Tovrash::HRESULT D3D11CreateDevice(IDXGIAdapter*, D3D_DRIVER_TYPE, Tovrash::HMODULE, Tovrash::UINT,
                                   const D3D_FEATURE_LEVEL*, Tovrash::UINT, Tovrash::UINT, ID3D11Device** device,
                                   D3D_FEATURE_LEVEL* featureLevel, ID3D11DeviceContext** immediateContext) {
    if (device) *device = nullptr;
    if (featureLevel) *featureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
    if (immediateContext) *immediateContext = nullptr;
    return Tovrash::E_NOTIMPL;
}
