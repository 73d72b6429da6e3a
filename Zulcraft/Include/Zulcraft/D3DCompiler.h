#pragma once
// The HLSL compiler entry point ("d3dcompiler.dll", "d3dcompiler_46.dll").

#include "Zulcraft/D3DCommon.h"

Tovrash::HRESULT D3DCompile(Tovrash::LPCVOID sourceData, Tovrash::SIZE_T sourceSize, Tovrash::LPCSTR sourceName,
                            const D3D_SHADER_MACRO* defines, ID3DInclude* include, Tovrash::LPCSTR entryPoint,
                            Tovrash::LPCSTR target, Tovrash::UINT flags1, Tovrash::UINT flags2, ID3DBlob** code,
                            ID3DBlob** errorMessages);
