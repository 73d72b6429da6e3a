#pragma once
// DirectDraw entry points ("ddraw.dll").

#include "Tovrash/Unknwn.h"

// Called once per display: its GUID (null for the primary one), description,
// driver name, the caller's context and the display's monitor. FALSE stops.
using LPDDENUMCALLBACKEXA = Tovrash::BOOL (*)(Tovrash::GUID* guid, Tovrash::LPSTR description,
                                              Tovrash::LPSTR driverName, Tovrash::LPVOID context,
                                              Tovrash::HMONITOR monitor);

Tovrash::HRESULT DirectDrawCreateEx(Tovrash::GUID* guid, Tovrash::LPVOID* directDraw, Tovrash::REFIID iid,
                                    Tovrash::IUnknown* outer);
Tovrash::HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, Tovrash::LPVOID context,
                                        Tovrash::DWORD flags);
