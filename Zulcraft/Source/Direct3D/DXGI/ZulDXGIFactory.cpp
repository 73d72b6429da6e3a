// DXGI factory creation. No factory yet: the output is cleared and the
// calls report E_NOTIMPL.

#include "Tovrash/WinError.h"
#include "Zulcraft/DXGI.h"

namespace {

Tovrash::HRESULT NoFactory(void** factory) {
    if (factory) *factory = nullptr;
    return Tovrash::E_NOTIMPL;
}

}  // namespace

Tovrash::HRESULT CreateDXGIFactory(Tovrash::REFIID, void** factory) { return NoFactory(factory); }

Tovrash::HRESULT CreateDXGIFactory1(Tovrash::REFIID, void** factory) { return NoFactory(factory); }

Tovrash::HRESULT CreateDXGIFactory2(Tovrash::UINT, Tovrash::REFIID, void** factory) { return NoFactory(factory); }
