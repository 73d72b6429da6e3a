#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Direct3D/DXGI/ZulDXGI.h"
#include "Zulcraft/Source/Direct3D/ZulTestMachine.h"
#include "Zulcraft/D3D11.h"

namespace {

using namespace Tovrash;
using zultest::GPU;
using zultest::Mode;

// Our identifiers against MinGW-w64's declarations of the published ones.
TEST(DXGIIdentifiers, MatchThePublishedDeclarations) {
    const char* const folder = "/usr/share/mingw-w64/include/";
    std::string text;
    for (const char* file : {"dxgi.h", "dxgi1_2.h", "dxgi1_3.h", "d3d11.h", "d3d11_1.h", "d3d11_2.h",
                             "d3d11sdklayers.h", "d3d10.h"}) {
        std::ifstream in(std::string(folder) + file);
        std::stringstream read;
        read << in.rdbuf();
        text += read.str();
    }
    if (text.empty()) GTEST_SKIP() << "no MinGW-w64 headers";
    const struct {
        const char* name;
        const GUID& ours;
    } table[] = {
        {"IDXGIObject", IID_IDXGIObject},       {"IDXGIDeviceSubObject", IID_IDXGIDeviceSubObject},
        {"IDXGIAdapter", IID_IDXGIAdapter},     {"IDXGIAdapter1", IID_IDXGIAdapter1},
        {"IDXGIAdapter2", IID_IDXGIAdapter2},   {"IDXGIOutput", IID_IDXGIOutput},
        {"IDXGIOutput1", IID_IDXGIOutput1},     {"IDXGIFactory", IID_IDXGIFactory},
        {"IDXGIFactory1", IID_IDXGIFactory1},   {"IDXGIFactory2", IID_IDXGIFactory2},
        {"IDXGIFactory3", IID_IDXGIFactory3},   {"IDXGIDevice", IID_IDXGIDevice},
        {"IDXGIDevice1", IID_IDXGIDevice1},     {"IDXGIDevice2", IID_IDXGIDevice2},
        {"IDXGIDevice3", IID_IDXGIDevice3},     {"ID3D11DeviceChild", IID_ID3D11DeviceChild},
        {"ID3D11DeviceContext", IID_ID3D11DeviceContext}, {"ID3D11Device", IID_ID3D11Device},
        {"ID3D11Device1", IID_ID3D11Device1},   {"ID3D11Device2", IID_ID3D11Device2},
        {"ID3D11InfoQueue", IID_ID3D11InfoQueue}, {"ID3D11Debug", IID_ID3D11Debug},
        {"ID3D10Device", IID_ID3D10Device},
    };
    for (const auto& entry : table) {
        SCOPED_TRACE(entry.name);
        const GUID& g = entry.ours;
        char expected[160];
        std::snprintf(expected, sizeof expected,
                      "DEFINE_GUID(IID_%s, 0x%08x, 0x%04x, 0x%04x, 0x%02x,0x%02x, 0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,"
                      "0x%02x);",
                      entry.name, g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                      g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

class DXGITest : public zultest::Machine {
protected:
    IDXGIFactory1* MakeFactory() {
        IDXGIFactory1* factory = nullptr;
        EXPECT_EQ(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)), S_OK);
        return factory;
    }
};

TEST_F(DXGITest, FactoryCreationAndInterfaces) {
    void* untouched = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(CreateDXGIFactory(IID_IDXGIAdapter, &untouched), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x1234));

    IDXGIFactory* plain = nullptr;
    ASSERT_EQ(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void**>(&plain)), S_OK);
    void* object = &untouched;
    EXPECT_EQ(plain->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(plain->QueryInterface(IID_IDXGIObject, &object), S_OK);
    EXPECT_EQ(static_cast<IDXGIObject*>(object), static_cast<IDXGIObject*>(plain));
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);
    EXPECT_EQ(plain->GetParent(IID_IDXGIFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(static_cast<ZulDXGIFactory*>(plain)->GetCreationFlags(), 0u);
    EXPECT_EQ(plain->Release(), 0u);

    IDXGIFactory1* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory2(5, IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(static_cast<ZulDXGIFactory*>(factory)->GetCreationFlags(), 5u);
    IDXGIAdapter* adapter = nullptr;
    EXPECT_EQ(factory->EnumAdapters(1, &adapter), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(factory->EnumAdapters(0, nullptr), DXGI_ERROR_INVALID_CALL);
    IDXGIAdapter* again = nullptr;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    ASSERT_EQ(factory->EnumAdapters(0, &again), S_OK);
    EXPECT_EQ(adapter, again);
    adapter->Release();
    again->Release();
    EXPECT_EQ(factory->Release(), 0u);
}

// The adapter and output count on their factory: whichever reference goes
// last frees all three (ASan sees any use after that, LSan any leak).
TEST_F(DXGITest, AdapterAndOutputKeepTheFactoryUntilTheLastRelease) {
    IDXGIFactory1* factory = MakeFactory();
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
    EXPECT_EQ(factory->Release(), 2u);
    EXPECT_EQ(adapter->Release(), 1u);

    DXGI_OUTPUT_DESC desc;
    EXPECT_EQ(output->GetDesc(&desc), S_OK);
    EXPECT_EQ(output->Release(), 0u);

    // The adapter hands its factory back as its parent.
    factory = MakeFactory();
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    factory->Release();
    IDXGIFactory* parent = nullptr;
    EXPECT_EQ(adapter->GetParent(IID_IDXGIFactory, nullptr), E_INVALIDARG);
    ASSERT_EQ(adapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&parent)), S_OK);
    EXPECT_EQ(static_cast<IDXGIFactory*>(factory), parent);
    void* none = &parent;
    EXPECT_EQ(adapter->GetParent(IID_IDXGIDevice, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(adapter->EnumOutputs(1, &output), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(adapter->EnumOutputs(0, nullptr), DXGI_ERROR_NOT_FOUND);
    EXPECT_EQ(parent->Release(), 1u);
    EXPECT_EQ(adapter->Release(), 0u);
}

std::u16string Text(const WCHAR* units, std::size_t limit) {
    std::size_t n = 0;
    while (n < limit && units[n]) ++n;
    return std::u16string(units, n);
}

TEST_F(DXGITest, AdapterDescribesTheCurrentGPU) {
    IDXGIFactory1* factory = MakeFactory();
    IDXGIAdapter1* adapter = nullptr;
    ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
    factory->Release();

    // Read afresh at each call: a change of GPU shows without new objects.
    for (const COskelGPU::Description& description :
         {GPU("Radeon RX 6600", 0x1002, 0x73FF, 8176, "4.6"), GPU("GeForce GTX 1060", 0x10DE, 0x1C03, 6144, "4.6")}) {
        const COskelGPU& gpu = UseGPU(description);
        SCOPED_TRACE(description.modelName);
        DXGI_ADAPTER_DESC desc;
        std::memset(&desc, 0xAB, sizeof desc);
        ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
        EXPECT_EQ(Text(desc.Description, 128), std::u16string(gpu.GetModelName().GetUTF16()));
        EXPECT_EQ(desc.VendorId, description.vendorID);
        EXPECT_EQ(desc.DeviceId, description.deviceID);
        EXPECT_EQ(desc.SubSysId, 0x0B36u);
        EXPECT_EQ(desc.Revision, 0xC1u);
        EXPECT_EQ(desc.DedicatedVideoMemory, SIZE_T(description.videoMemoryMB) << 20);
        EXPECT_EQ(desc.DedicatedSystemMemory, 0u);
        EXPECT_EQ(desc.SharedSystemMemory, 0u);
        EXPECT_EQ(desc.AdapterLuid.LowPart, 0u);

        DXGI_ADAPTER_DESC1 desc1;
        std::memset(&desc1, 0xAB, sizeof desc1);
        ASSERT_EQ(adapter->GetDesc1(&desc1), S_OK);
        EXPECT_EQ(std::memcmp(&desc1, &desc, sizeof desc), 0);
        EXPECT_EQ(desc1.Flags, 0u);
    }
    EXPECT_EQ(adapter->GetDesc(nullptr), DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(adapter->GetDesc1(nullptr), DXGI_ERROR_UNSUPPORTED);

    // A name of 128 units or more fills the field with no terminator.
    UseGPU(GPU(std::string(140, 'G').c_str(), 0x8086, 0x3E92, 0, "4.6"));
    DXGI_ADAPTER_DESC desc;
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    EXPECT_EQ(Text(desc.Description, 128), std::u16string(128, u'G'));
    adapter->Release();
}

TEST_F(DXGITest, WithNoGPUListedTheSoftwareRendererIsDescribed) {
    DXGI_ADAPTER_DESC1 desc;
    ZulDXGIAdapter::Describe(nullptr, desc);
    EXPECT_EQ(Text(desc.Description, 128), u"llvmpipe");
    EXPECT_EQ(desc.VendorId, 0xFFFFFFFFu);
    EXPECT_EQ(desc.DeviceId, 0xFFFFFFFFu);
    // The system's memory, in whole MiB; /proc/meminfo's total is a little
    // below the physical pages the kernel counts.
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    meminfo >> key >> kib;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(desc.DedicatedVideoMemory % 1048576u, 0u);
    EXPECT_GE(desc.DedicatedVideoMemory, (kib << 10) - (1u << 20));
    EXPECT_LE(desc.DedicatedVideoMemory, (kib << 10) * 11 / 10);

    WCHAR name[32];
    ZulDXGIAdapter::DescribeDriver(nullptr, name);
    EXPECT_EQ(Text(name, 32), u"llvmpipe");
}

TEST_F(DXGITest, InterfaceSupportIsDirect3D10OnlyAndFollowsTheFlag) {
    IDXGIFactory1* factory = MakeFactory();
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    LARGE_INTEGER version;
    version.QuadPart = 7;
    EXPECT_EQ(adapter->CheckInterfaceSupport(IID_ID3D11Device, &version), DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(version.QuadPart, 7);
    EXPECT_EQ(adapter->CheckInterfaceSupport(IID_ID3D10Device, &version), S_OK);
    EXPECT_EQ(version.QuadPart, 0x0001000000000000LL);
    EXPECT_EQ(adapter->CheckInterfaceSupport(IID_ID3D10Device, nullptr), S_OK);
    SetRegistryFlag(HKEY_CURRENT_USER, zultest::kConfigKey, "AllowD3D1x", false);
    EXPECT_EQ(adapter->CheckInterfaceSupport(IID_ID3D10Device, &version), DXGI_ERROR_UNSUPPORTED);
    adapter->Release();
    factory->Release();
}

class OutputTest : public DXGITest {
protected:
    void SetUp() override {
        DXGITest::SetUp();
        factory = MakeFactory();
        IDXGIAdapter* adapter = nullptr;
        ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
        ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
        adapter->Release();
    }
    void TearDown() override {
        output->Release();
        factory->Release();
        DXGITest::TearDown();
    }
    std::vector<DXGI_MODE_DESC> Modes(DXGI_FORMAT format) {
        UINT count = 0;
        EXPECT_EQ(output->GetDisplayModeList(format, DXGI_ENUM_MODES_INTERLACED, &count, nullptr), S_OK);
        std::vector<DXGI_MODE_DESC> modes(count);
        EXPECT_EQ(output->GetDisplayModeList(format, DXGI_ENUM_MODES_INTERLACED, &count, modes.data()), S_OK);
        EXPECT_EQ(count, modes.size());
        return modes;
    }

    IDXGIFactory1* factory = nullptr;
    IDXGIOutput* output = nullptr;
};

TEST_F(OutputTest, HeadlessDefaultDisplayListsItsOneMode) {
    CGHeadlessResetDisplays();
    COskelDisplayManager::BuildDisplayList();
    COskelDisplayManager::SetScreenDevice(COskelDisplay(1));
    const std::vector<DXGI_MODE_DESC> modes = Modes(DXGI_FORMAT_R10G10B10A2_UNORM);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].Width, 1920u);
    EXPECT_EQ(modes[0].Height, 1080u);
    EXPECT_EQ(modes[0].RefreshRate.Numerator, 60u);
    EXPECT_EQ(modes[0].RefreshRate.Denominator, 1u);
    EXPECT_EQ(modes[0].Format, DXGI_FORMAT_R10G10B10A2_UNORM);
    EXPECT_EQ(modes[0].ScanlineOrdering, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED);
    EXPECT_EQ(modes[0].Scaling, DXGI_MODE_SCALING_UNSPECIFIED);

    DXGI_OUTPUT_DESC desc;
    ASSERT_EQ(output->GetDesc(&desc), S_OK);
    EXPECT_EQ(Text(desc.DeviceName, 32), u"amdgpu");
    EXPECT_EQ(desc.DesktopCoordinates.left, 0);
    EXPECT_EQ(desc.DesktopCoordinates.right, 1920);
    EXPECT_EQ(desc.DesktopCoordinates.bottom, 1080);
    EXPECT_EQ(desc.AttachedToDesktop, 1);
    EXPECT_EQ(desc.Monitor, reinterpret_cast<HMONITOR>(std::uintptr_t(1)));
    EXPECT_EQ(output->GetDesc(nullptr), DXGI_ERROR_UNSUPPORTED);
}

TEST_F(OutputTest, ModeListFollowsTheConfiguredDisplayAndTheFormatsDepth) {
    UseDisplay(2560, 1440,
               {Mode(2560, 1440, 60), Mode(1920, 1080, 60), Mode(1280, 720, 60), Mode(1600, 900, 59.94)});
    const std::vector<DXGI_MODE_DESC> modes = Modes(DXGI_FORMAT_R8G8B8A8_UNORM);
    std::vector<std::string> seen;
    for (const DXGI_MODE_DESC& mode : modes)
        seen.push_back(std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "@" +
                       std::to_string(mode.RefreshRate.Numerator) + "/" + std::to_string(mode.RefreshRate.Denominator));
    // The display manager's order; 59.94 Hz is cut to a whole 59.
    EXPECT_EQ(seen, (std::vector<std::string>{"1280x720@60/1", "1600x900@59/1", "1920x1080@60/1", "2560x1440@60/1"}));
    EXPECT_EQ(Modes(DXGI_FORMAT_R10G10B10A2_UNORM).size(), 4u);
    // Formats of other depths match no 32-bit mode.
    for (DXGI_FORMAT format : {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_UNKNOWN})
        EXPECT_TRUE(Modes(format).empty()) << format;

    // The count given with an array is its capacity: nothing past it.
    DXGI_MODE_DESC two[3];
    std::memset(two, 0xCD, sizeof two);
    UINT count = 2;
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, &count, two), S_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(two[1].Width, 1600u);
    EXPECT_EQ(two[2].Width, 0xCDCDCDCDu);
    EXPECT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R8G8B8A8_UNORM, 0, nullptr, two), S_OK);
    EXPECT_EQ(two[0].Width, 1280u);
}

TEST_F(OutputTest, ClosestMatchingModeSizeFirstThenRate) {
    UseDisplay(1920, 1080, {Mode(1920, 1080, 60), Mode(1280, 720, 60), Mode(1600, 900, 60)});
    DXGI_MODE_DESC request{1900, 1000, {60000, 1001}, DXGI_FORMAT_R8G8B8A8_UNORM,
                           DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE, DXGI_MODE_SCALING_CENTERED};
    DXGI_MODE_DESC closest{};
    ASSERT_EQ(output->FindClosestMatchingMode(&request, &closest, nullptr), S_OK);
    EXPECT_EQ(closest.Width, 1920u);
    EXPECT_EQ(closest.Height, 1080u);
    EXPECT_EQ(closest.RefreshRate.Numerator, 60u);
    EXPECT_EQ(closest.Scaling, DXGI_MODE_SCALING_STRETCHED);
    EXPECT_EQ(closest.ScanlineOrdering, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED);

    // No size and no rate: the candidate nearest the desktop's mode.
    request = {0, 0, {0, 0}, DXGI_FORMAT_UNKNOWN, DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED, DXGI_MODE_SCALING_UNSPECIFIED};
    IUnknown* device = output;
    ASSERT_EQ(output->FindClosestMatchingMode(&request, &closest, device), S_OK);
    EXPECT_EQ(closest.Width, 1920u);
    EXPECT_EQ(closest.Format, DXGI_FORMAT_R8G8B8A8_UNORM);

    const struct {
        DXGI_MODE_DESC mode;
        IUnknown* device;
    } invalid[] = {
        {{1920, 0, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}}, nullptr},
        {{0, 1080, {60, 1}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}}, nullptr},
        {{1920, 1080, {60, 0}, DXGI_FORMAT_R8G8B8A8_UNORM, {}, {}}, nullptr},
        {{1920, 1080, {60, 1}, DXGI_FORMAT_UNKNOWN, {}, {}}, nullptr},
    };
    for (const auto& entry : invalid)
        EXPECT_EQ(output->FindClosestMatchingMode(&entry.mode, &closest, entry.device), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(output->FindClosestMatchingMode(nullptr, &closest, nullptr), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(output->FindClosestMatchingMode(&request, nullptr, device), DXGI_ERROR_INVALID_CALL);
}

TEST_F(OutputTest, GammaNeedsOwnership) {
    DXGI_GAMMA_CONTROL_CAPABILITIES caps{};
    static DXGI_GAMMA_CONTROL gamma{};
    for (unsigned i = 0; i < 256; ++i) gamma.GammaCurve[i] = {i / 255.0f, i / 255.0f, i / 255.0f};
    EXPECT_EQ(output->GetGammaControlCapabilities(&caps), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(output->SetGammaControl(&gamma), DXGI_ERROR_INVALID_CALL);
    ASSERT_EQ(output->TakeOwnership(nullptr, 1), S_OK);
    ASSERT_EQ(output->GetGammaControlCapabilities(&caps), S_OK);
    EXPECT_EQ(caps.NumGammaControlPoints, 256u);
    EXPECT_EQ(caps.MaxConvertedValue, 1.0f);
    EXPECT_EQ(caps.ScaleAndOffsetSupported, 0);
    EXPECT_EQ(output->SetGammaControl(&gamma), S_OK);
    EXPECT_EQ(output->SetGammaControl(nullptr), DXGI_ERROR_INVALID_CALL);
    output->ReleaseOwnership();
    EXPECT_EQ(output->GetGammaControlCapabilities(&caps), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(output->SetGammaControl(&gamma), DXGI_ERROR_INVALID_CALL);
}

}  // namespace
