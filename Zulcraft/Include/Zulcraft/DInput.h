#pragma once
// DirectInput 8 entry point ("dinput8.dll").

#include "Tovrash/Unknwn.h"

Tovrash::HRESULT DirectInput8Create(Tovrash::HINSTANCE instance, Tovrash::DWORD version, Tovrash::REFIID iid,
                                    Tovrash::LPVOID* out, Tovrash::LPUNKNOWN outer);
