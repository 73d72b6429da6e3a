// The HLSL compiler entry point. No compiler yet: no code, no messages,
// E_NOTIMPL.

#include "Tovrash/WinError.h"
#include "Zulcraft/D3DCompiler.h"

Tovrash::HRESULT D3DCompile(Tovrash::LPCVOID, Tovrash::SIZE_T, Tovrash::LPCSTR, const D3D_SHADER_MACRO*,
                            ID3DInclude*, Tovrash::LPCSTR, Tovrash::LPCSTR, Tovrash::UINT, Tovrash::UINT,
                            ID3DBlob** code, ID3DBlob** errorMessages) {
    if (code) *code = nullptr;
    if (errorMessages) *errorMessages = nullptr;
    return Tovrash::E_NOTIMPL;
}
