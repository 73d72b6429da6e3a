#pragma once
// The emulated DXGI objects. The machine has one adapter (the current GPU of
// the GPU list) with one output (the display manager's screen device); both
// are read afresh at every description call.
//
// The adapter and its output are parts of their factory: their references
// count on the factory, which frees all three when the last one goes. A
// DXGI device holds a reference to its adapter, so a device made over a
// factory nobody else holds keeps it alive exactly as long as it needs it.

#include "Zulcraft/DXGI.h"

class COskelGPU;
class ZulD3D11Device;
class ZulDXGIFactory;
class ZulDXGIAdapter;

namespace ZulDXGIObject {
// IDXGIObject answered with the object; anything else clears *object.
Tovrash::HRESULT QueryInterface(IDXGIObject* self, Tovrash::REFIID iid, void** object);
// No parent: clears *parent when given.
Tovrash::HRESULT GetParent(void** parent);
}  // namespace ZulDXGIObject

class ZulDXGIOutput final : public IDXGIOutput {
public:
    explicit ZulDXGIOutput(ZulDXGIFactory& factory) : mFactory(factory) {}

    Tovrash::ULONG AddRef() override;
    Tovrash::ULONG Release() override;
    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    Tovrash::HRESULT SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) override;
    Tovrash::HRESULT SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) override;
    Tovrash::HRESULT GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) override;
    Tovrash::HRESULT GetParent(Tovrash::REFIID iid, void** parent) override;

    Tovrash::HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) override;
    Tovrash::HRESULT GetDisplayModeList(DXGI_FORMAT format, Tovrash::UINT flags, Tovrash::UINT* count,
                                        DXGI_MODE_DESC* modes) override;
    Tovrash::HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest,
                                             Tovrash::IUnknown* concernedDevice) override;
    Tovrash::HRESULT WaitForVBlank() override;
    Tovrash::HRESULT TakeOwnership(Tovrash::IUnknown* device, Tovrash::BOOL exclusive) override;
    void ReleaseOwnership() override;
    Tovrash::HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) override;
    Tovrash::HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) override;
    Tovrash::HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* gamma) override;
    Tovrash::HRESULT SetDisplaySurface(IDXGISurface* surface) override;
    Tovrash::HRESULT GetDisplaySurfaceData(IDXGISurface* surface) override;
    Tovrash::HRESULT GetFrameStatistics(DXGI_FRAME_STATISTICS* statistics) override;

    bool IsOwned() const { return mOwned; }

private:
    ZulDXGIFactory& mFactory;
    bool mOwned = false;
};

class ZulDXGIAdapter final : public IDXGIAdapter1 {
public:
    explicit ZulDXGIAdapter(ZulDXGIFactory& factory) : mFactory(factory), mOutput(factory) {}

    Tovrash::ULONG AddRef() override;
    Tovrash::ULONG Release() override;
    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    Tovrash::HRESULT SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) override;
    Tovrash::HRESULT SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) override;
    Tovrash::HRESULT GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) override;
    Tovrash::HRESULT GetParent(Tovrash::REFIID iid, void** parent) override;

    Tovrash::HRESULT EnumOutputs(Tovrash::UINT index, IDXGIOutput** output) override;
    Tovrash::HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;
    Tovrash::HRESULT CheckInterfaceSupport(Tovrash::REFGUID iid, Tovrash::LARGE_INTEGER* umdVersion) override;
    Tovrash::HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) override;

    // The description of a GPU of the list; with none, that of Mesa's
    // software renderer, which is what the machine then draws with.
    static void Describe(const COskelGPU* gpu, DXGI_ADAPTER_DESC1& desc);
    // The device name of the output: the GPU's driver.
    static void DescribeDriver(const COskelGPU* gpu, Tovrash::WCHAR (&name)[32]);

private:
    ZulDXGIFactory& mFactory;
    ZulDXGIOutput mOutput;
};

class ZulDXGIFactory final : public IDXGIFactory1 {
public:
    explicit ZulDXGIFactory(Tovrash::UINT flags) : mFlags(flags), mAdapter(*this) {}

    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    Tovrash::HRESULT SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) override;
    Tovrash::HRESULT SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) override;
    Tovrash::HRESULT GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) override;
    Tovrash::HRESULT GetParent(Tovrash::REFIID iid, void** parent) override;

    Tovrash::HRESULT EnumAdapters(Tovrash::UINT index, IDXGIAdapter** adapter) override;
    Tovrash::HRESULT MakeWindowAssociation(Tovrash::HWND window, Tovrash::UINT flags) override;
    Tovrash::HRESULT GetWindowAssociation(Tovrash::HWND* window) override;
    Tovrash::HRESULT CreateSwapChain(Tovrash::IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                     IDXGISwapChain** swapChain) override;
    Tovrash::HRESULT CreateSoftwareAdapter(Tovrash::HMODULE module, IDXGIAdapter** adapter) override;
    Tovrash::HRESULT EnumAdapters1(Tovrash::UINT index, IDXGIAdapter1** adapter) override;
    Tovrash::BOOL IsCurrent() override;

    Tovrash::UINT GetCreationFlags() const { return mFlags; }
    ZulDXGIAdapter& Adapter() { return mAdapter; }

private:
    Tovrash::UINT mFlags;
    ZulDXGIAdapter mAdapter;
};

class ZulDXGIDevice final : public IDXGIDevice1 {
public:
    // Takes a reference to the adapter.
    explicit ZulDXGIDevice(ZulDXGIAdapter& adapter);
    ~ZulDXGIDevice() override;

    Tovrash::HRESULT QueryInterface(Tovrash::REFIID iid, void** object) override;

    Tovrash::HRESULT SetPrivateData(Tovrash::REFGUID, Tovrash::UINT, const void*) override;
    Tovrash::HRESULT SetPrivateDataInterface(Tovrash::REFGUID, const Tovrash::IUnknown*) override;
    Tovrash::HRESULT GetPrivateData(Tovrash::REFGUID, Tovrash::UINT*, void*) override;
    Tovrash::HRESULT GetParent(Tovrash::REFIID iid, void** parent) override;

    Tovrash::HRESULT GetAdapter(IDXGIAdapter** adapter) override;
    Tovrash::HRESULT CreateSurface(const void*, Tovrash::UINT, Tovrash::UINT, const void*, IDXGISurface**) override;
    Tovrash::HRESULT QueryResourceResidency(Tovrash::IUnknown* const*, void*, Tovrash::UINT) override;
    Tovrash::HRESULT SetGPUThreadPriority(Tovrash::INT) override;
    Tovrash::HRESULT GetGPUThreadPriority(Tovrash::INT*) override;
    Tovrash::HRESULT SetMaximumFrameLatency(Tovrash::UINT latency) override;
    Tovrash::HRESULT GetMaximumFrameLatency(Tovrash::UINT* latency) override;

    // The Direct3D device this DXGI device belongs to (not counted); the
    // device clears it when it goes.
    void SetD3D1xDevice(ZulD3D11Device* device) { mD3D1xDevice = device; }
    ZulD3D11Device* GetD3D1xDevice() const { return mD3D1xDevice; }

private:
    ZulDXGIAdapter& mAdapter;
    ZulD3D11Device* mD3D1xDevice = nullptr;
    Tovrash::UINT mMaximumFrameLatency = 3;
};
