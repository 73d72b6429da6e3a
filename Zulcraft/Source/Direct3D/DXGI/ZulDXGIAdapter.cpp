// The machine's one adapter: the current GPU of the GPU list.

#include <unistd.h>

#include <cstring>
#include <string>

#include "Core/COskelGPU.h"
#include "Direct3D/DXGI/ZulDXGI.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinReg.h"
#include "Zulcraft/D3D11.h"

using Tovrash::HRESULT;
using Tovrash::REFIID;

namespace {

constexpr char kConfigKey[] = "Software\\Zulcraft\\Direct3D\\Config";

// Copies up to `limit` units, zero-padding the rest; a text that fills the
// whole field is left unterminated, as the published structures allow.
template <std::size_t N>
void CopyUTF16(Tovrash::WCHAR (&field)[N], const char16_t* text) {
    std::size_t i = 0;
    for (; text && text[i] && i < N; ++i) field[i] = text[i];
    for (; i < N; ++i) field[i] = 0;
}

std::uint64_t PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

}  // namespace

void ZulDXGIAdapter::Describe(const COskelGPU* gpu, DXGI_ADAPTER_DESC1& desc) {
    std::memset(&desc, 0, sizeof desc);
    if (gpu) {
        CopyUTF16(desc.Description, gpu->GetModelName().GetUTF16());
        desc.VendorId = gpu->GetVendorID();
        desc.DeviceId = gpu->GetDeviceID();
        desc.SubSysId = gpu->GetSubsystemID();
        desc.Revision = gpu->GetRevisionID();
        desc.DedicatedVideoMemory = Tovrash::SIZE_T(gpu->GetVideoMemoryMB()) * 1048576u;
        return;
    }
    // Mesa's llvmpipe: no PCI identity (all ones) and the system's memory
    // as its video memory, in whole MiB.
    CopyUTF16(desc.Description, u"llvmpipe");
    desc.VendorId = 0xFFFFFFFFu;
    desc.DeviceId = 0xFFFFFFFFu;
    desc.DedicatedVideoMemory = (PhysicalMemoryBytes() >> 20) * 1048576u;
}

void ZulDXGIAdapter::DescribeDriver(const COskelGPU* gpu, Tovrash::WCHAR (&name)[32]) {
    CopyUTF16(name, gpu ? gpu->GetDriverClass().GetUTF16() : u"llvmpipe");
}

Tovrash::ULONG ZulDXGIAdapter::AddRef() { return mFactory.AddRef(); }
Tovrash::ULONG ZulDXGIAdapter::Release() { return mFactory.Release(); }

HRESULT ZulDXGIAdapter::QueryInterface(REFIID iid, void** object) {
    if (object && (iid == IID_IDXGIAdapter || iid == IID_IDXGIAdapter1)) {
        AddRef();
        *object = static_cast<IDXGIAdapter1*>(this);
        return Tovrash::S_OK;
    }
    return ZulDXGIObject::QueryInterface(this, iid, object);
}

HRESULT ZulDXGIAdapter::SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) { return DXGI_ERROR_UNSUPPORTED; }
HRESULT ZulDXGIAdapter::SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) {
    return DXGI_ERROR_UNSUPPORTED;
}
HRESULT ZulDXGIAdapter::GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) { return DXGI_ERROR_UNSUPPORTED; }

HRESULT ZulDXGIAdapter::GetParent(REFIID iid, void** parent) {
    if (!parent) return Tovrash::E_INVALIDARG;
    if (iid == IID_IDXGIFactory || iid == IID_IDXGIFactory1) return mFactory.QueryInterface(iid, parent);
    return ZulDXGIObject::GetParent(parent);
}

HRESULT ZulDXGIAdapter::EnumOutputs(Tovrash::UINT index, IDXGIOutput** output) {
    if (index != 0 || !output) return DXGI_ERROR_NOT_FOUND;
    mOutput.AddRef();
    *output = &mOutput;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIAdapter::GetDesc1(DXGI_ADAPTER_DESC1* desc) {
    if (!desc) return DXGI_ERROR_UNSUPPORTED;
    Describe(COskelGPU::GetCurrentGPU(), *desc);
    return Tovrash::S_OK;
}

HRESULT ZulDXGIAdapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
    if (!desc) return DXGI_ERROR_UNSUPPORTED;
    DXGI_ADAPTER_DESC1 full;
    const HRESULT result = GetDesc1(&full);
    if (Tovrash::FAILED(result)) return result;
    std::memcpy(desc->Description, full.Description, sizeof desc->Description);
    desc->VendorId = full.VendorId;
    desc->DeviceId = full.DeviceId;
    desc->SubSysId = full.SubSysId;
    desc->Revision = full.Revision;
    desc->DedicatedVideoMemory = full.DedicatedVideoMemory;
    desc->DedicatedSystemMemory = full.DedicatedSystemMemory;
    desc->SharedSystemMemory = full.SharedSystemMemory;
    desc->AdapterLuid = full.AdapterLuid;
    return Tovrash::S_OK;
}

HRESULT ZulDXGIAdapter::CheckInterfaceSupport(Tovrash::REFGUID iid, Tovrash::LARGE_INTEGER* umdVersion) {
    if (!(iid == IID_ID3D10Device) || !Tovrash::GetRegistryFlag(HKEY_CURRENT_USER, kConfigKey, "AllowD3D1x"))
        return DXGI_ERROR_UNSUPPORTED;
    if (umdVersion) umdVersion->QuadPart = 0x0001000000000000LL;
    return Tovrash::S_OK;
}
