#pragma once
// DXGI ("dxgi.dll"): factory entry points, the objects behind adapters,
// outputs and devices, and the types they exchange. Interfaces list their
// published methods in published order, older interface versions first.

#include "Tovrash/Unknwn.h"
#include "Tovrash/WinTypes.h"

enum DXGI_FORMAT : Tovrash::UINT {
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_TYPELESS = 1,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_BC1_TYPELESS = 70,
    DXGI_FORMAT_BC5_SNORM = 84,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_BC6H_TYPELESS = 94,
    DXGI_FORMAT_BC7_UNORM_SRGB = 99,
};

enum DXGI_MODE_SCANLINE_ORDER : Tovrash::UINT {
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
    DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
    DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
};

enum DXGI_MODE_SCALING : Tovrash::UINT {
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

enum DXGI_MODE_ROTATION : Tovrash::UINT {
    DXGI_MODE_ROTATION_UNSPECIFIED = 0,
    DXGI_MODE_ROTATION_IDENTITY = 1,
};

inline constexpr Tovrash::UINT DXGI_ENUM_MODES_INTERLACED = 1;
inline constexpr Tovrash::UINT DXGI_ENUM_MODES_SCALING = 2;

inline constexpr Tovrash::HRESULT DXGI_ERROR_INVALID_CALL = static_cast<Tovrash::HRESULT>(0x887A0001u);
inline constexpr Tovrash::HRESULT DXGI_ERROR_NOT_FOUND = static_cast<Tovrash::HRESULT>(0x887A0002u);
inline constexpr Tovrash::HRESULT DXGI_ERROR_MORE_DATA = static_cast<Tovrash::HRESULT>(0x887A0003u);
inline constexpr Tovrash::HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<Tovrash::HRESULT>(0x887A0004u);

struct DXGI_RATIONAL {
    Tovrash::UINT Numerator;
    Tovrash::UINT Denominator;
};

struct DXGI_MODE_DESC {
    Tovrash::UINT Width;
    Tovrash::UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

struct DXGI_LUID {
    Tovrash::DWORD LowPart;
    Tovrash::LONG HighPart;
};

struct DXGI_ADAPTER_DESC {
    Tovrash::WCHAR Description[128];
    Tovrash::UINT VendorId;
    Tovrash::UINT DeviceId;
    Tovrash::UINT SubSysId;
    Tovrash::UINT Revision;
    Tovrash::SIZE_T DedicatedVideoMemory;
    Tovrash::SIZE_T DedicatedSystemMemory;
    Tovrash::SIZE_T SharedSystemMemory;
    DXGI_LUID AdapterLuid;
};

struct DXGI_ADAPTER_DESC1 {
    Tovrash::WCHAR Description[128];
    Tovrash::UINT VendorId;
    Tovrash::UINT DeviceId;
    Tovrash::UINT SubSysId;
    Tovrash::UINT Revision;
    Tovrash::SIZE_T DedicatedVideoMemory;
    Tovrash::SIZE_T DedicatedSystemMemory;
    Tovrash::SIZE_T SharedSystemMemory;
    DXGI_LUID AdapterLuid;
    Tovrash::UINT Flags;
};

struct DXGI_OUTPUT_DESC {
    Tovrash::WCHAR DeviceName[32];
    Tovrash::RECT DesktopCoordinates;
    Tovrash::BOOL AttachedToDesktop;
    DXGI_MODE_ROTATION Rotation;
    Tovrash::HMONITOR Monitor;
};

struct DXGI_RGB {
    float Red;
    float Green;
    float Blue;
};

struct DXGI_GAMMA_CONTROL {
    DXGI_RGB Scale;
    DXGI_RGB Offset;
    DXGI_RGB GammaCurve[1025];
};

struct DXGI_GAMMA_CONTROL_CAPABILITIES {
    Tovrash::BOOL ScaleAndOffsetSupported;
    float MaxConvertedValue;
    float MinConvertedValue;
    Tovrash::UINT NumGammaControlPoints;
    float ControlPointPositions[1025];
};

struct DXGI_FRAME_STATISTICS;
struct DXGI_SWAP_CHAIN_DESC;
class IDXGISurface;
class IDXGISwapChain;

DEFINE_GUID(IID_IDXGIObject, 0xaec22fb8, 0x76f3, 0x4639, 0x9b, 0xe0, 0x28, 0xeb, 0x43, 0xa6, 0x7a, 0x2e);
DEFINE_GUID(IID_IDXGIDeviceSubObject, 0x3d3e0379, 0xf9de, 0x4d58, 0xbb, 0x6c, 0x18, 0xd6, 0x29, 0x92, 0xf1, 0xa6);
DEFINE_GUID(IID_IDXGIAdapter, 0x2411e7e1, 0x12ac, 0x4ccf, 0xbd, 0x14, 0x97, 0x98, 0xe8, 0x53, 0x4d, 0xc0);
DEFINE_GUID(IID_IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05);
DEFINE_GUID(IID_IDXGIAdapter2, 0x0aa1ae0a, 0xfa0e, 0x4b84, 0x86, 0x44, 0xe0, 0x5f, 0xf8, 0xe5, 0xac, 0xb5);
DEFINE_GUID(IID_IDXGIOutput, 0xae02eedb, 0xc735, 0x4690, 0x8d, 0x52, 0x5a, 0x8d, 0xc2, 0x02, 0x13, 0xaa);
DEFINE_GUID(IID_IDXGIOutput1, 0x00cddea8, 0x939b, 0x4b83, 0xa3, 0x40, 0xa6, 0x85, 0x22, 0x66, 0x66, 0xcc);
DEFINE_GUID(IID_IDXGIFactory, 0x7b7166ec, 0x21c7, 0x44ae, 0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69);
DEFINE_GUID(IID_IDXGIFactory1, 0x770aae78, 0xf26f, 0x4dba, 0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87);
DEFINE_GUID(IID_IDXGIFactory2, 0x50c83a1c, 0xe072, 0x4c48, 0x87, 0xb0, 0x36, 0x30, 0xfa, 0x36, 0xa6, 0xd0);
DEFINE_GUID(IID_IDXGIFactory3, 0x25483823, 0xcd46, 0x4c7d, 0x86, 0xca, 0x47, 0xaa, 0x95, 0xb8, 0x37, 0xbd);
DEFINE_GUID(IID_IDXGIDevice, 0x54ec77fa, 0x1377, 0x44e6, 0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c);
DEFINE_GUID(IID_IDXGIDevice1, 0x77db970f, 0x6276, 0x48ba, 0xba, 0x28, 0x07, 0x01, 0x43, 0xb4, 0x39, 0x2c);
DEFINE_GUID(IID_IDXGIDevice2, 0x05008617, 0xfbfd, 0x4051, 0xa7, 0x90, 0x14, 0x48, 0x84, 0xb4, 0xf6, 0xa9);
DEFINE_GUID(IID_IDXGIDevice3, 0x6007896c, 0x3244, 0x4afd, 0xbf, 0x18, 0xa6, 0xd3, 0xbe, 0xda, 0x50, 0x23);

class IDXGIObject : public Tovrash::IUnknown {
public:
    virtual Tovrash::HRESULT SetPrivateData(Tovrash::REFGUID name, Tovrash::UINT size, const void* data) = 0;
    virtual Tovrash::HRESULT SetPrivateDataInterface(Tovrash::REFGUID name, const Tovrash::IUnknown* object) = 0;
    virtual Tovrash::HRESULT GetPrivateData(Tovrash::REFGUID name, Tovrash::UINT* size, void* data) = 0;
    virtual Tovrash::HRESULT GetParent(Tovrash::REFIID iid, void** parent) = 0;
};

class IDXGIDeviceSubObject : public IDXGIObject {
public:
    virtual Tovrash::HRESULT GetDevice(Tovrash::REFIID iid, void** device) = 0;
};

class IDXGIOutput : public IDXGIObject {
public:
    virtual Tovrash::HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    virtual Tovrash::HRESULT GetDisplayModeList(DXGI_FORMAT format, Tovrash::UINT flags, Tovrash::UINT* count,
                                                DXGI_MODE_DESC* modes) = 0;
    virtual Tovrash::HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* mode, DXGI_MODE_DESC* closest,
                                                     Tovrash::IUnknown* concernedDevice) = 0;
    virtual Tovrash::HRESULT WaitForVBlank() = 0;
    virtual Tovrash::HRESULT TakeOwnership(Tovrash::IUnknown* device, Tovrash::BOOL exclusive) = 0;
    virtual void ReleaseOwnership() = 0;
    virtual Tovrash::HRESULT GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES* caps) = 0;
    virtual Tovrash::HRESULT SetGammaControl(const DXGI_GAMMA_CONTROL* gamma) = 0;
    virtual Tovrash::HRESULT GetGammaControl(DXGI_GAMMA_CONTROL* gamma) = 0;
    virtual Tovrash::HRESULT SetDisplaySurface(IDXGISurface* surface) = 0;
    virtual Tovrash::HRESULT GetDisplaySurfaceData(IDXGISurface* surface) = 0;
    virtual Tovrash::HRESULT GetFrameStatistics(DXGI_FRAME_STATISTICS* statistics) = 0;
};

class IDXGIAdapter : public IDXGIObject {
public:
    virtual Tovrash::HRESULT EnumOutputs(Tovrash::UINT index, IDXGIOutput** output) = 0;
    virtual Tovrash::HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
    virtual Tovrash::HRESULT CheckInterfaceSupport(Tovrash::REFGUID iid, Tovrash::LARGE_INTEGER* umdVersion) = 0;
};

class IDXGIAdapter1 : public IDXGIAdapter {
public:
    virtual Tovrash::HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

class IDXGIFactory : public IDXGIObject {
public:
    virtual Tovrash::HRESULT EnumAdapters(Tovrash::UINT index, IDXGIAdapter** adapter) = 0;
    virtual Tovrash::HRESULT MakeWindowAssociation(Tovrash::HWND window, Tovrash::UINT flags) = 0;
    virtual Tovrash::HRESULT GetWindowAssociation(Tovrash::HWND* window) = 0;
    virtual Tovrash::HRESULT CreateSwapChain(Tovrash::IUnknown* device, DXGI_SWAP_CHAIN_DESC* desc,
                                             IDXGISwapChain** swapChain) = 0;
    virtual Tovrash::HRESULT CreateSoftwareAdapter(Tovrash::HMODULE module, IDXGIAdapter** adapter) = 0;
};

class IDXGIFactory1 : public IDXGIFactory {
public:
    virtual Tovrash::HRESULT EnumAdapters1(Tovrash::UINT index, IDXGIAdapter1** adapter) = 0;
    virtual Tovrash::BOOL IsCurrent() = 0;
};

class IDXGIDevice : public IDXGIObject {
public:
    virtual Tovrash::HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
    virtual Tovrash::HRESULT CreateSurface(const void* desc, Tovrash::UINT count, Tovrash::UINT usage,
                                           const void* sharedResource, IDXGISurface** surface) = 0;
    virtual Tovrash::HRESULT QueryResourceResidency(Tovrash::IUnknown* const* resources, void* status,
                                                    Tovrash::UINT count) = 0;
    virtual Tovrash::HRESULT SetGPUThreadPriority(Tovrash::INT priority) = 0;
    virtual Tovrash::HRESULT GetGPUThreadPriority(Tovrash::INT* priority) = 0;
};

class IDXGIDevice1 : public IDXGIDevice {
public:
    virtual Tovrash::HRESULT SetMaximumFrameLatency(Tovrash::UINT latency) = 0;
    virtual Tovrash::HRESULT GetMaximumFrameLatency(Tovrash::UINT* latency) = 0;
};

Tovrash::HRESULT CreateDXGIFactory(Tovrash::REFIID iid, void** factory);
Tovrash::HRESULT CreateDXGIFactory1(Tovrash::REFIID iid, void** factory);
Tovrash::HRESULT CreateDXGIFactory2(Tovrash::UINT flags, Tovrash::REFIID iid, void** factory);
