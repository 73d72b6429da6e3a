#pragma once
// DXGI factory entry points ("dxgi.dll").

#include "Tovrash/Unknwn.h"

Tovrash::HRESULT CreateDXGIFactory(Tovrash::REFIID iid, void** factory);
Tovrash::HRESULT CreateDXGIFactory1(Tovrash::REFIID iid, void** factory);
Tovrash::HRESULT CreateDXGIFactory2(Tovrash::UINT flags, Tovrash::REFIID iid, void** factory);
