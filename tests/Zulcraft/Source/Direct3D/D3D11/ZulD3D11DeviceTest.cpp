#include <gtest/gtest.h>

#include <vector>

#include "Direct3D/D3D11/ZulD3D11Device.h"
#include "Direct3D/D3D11/ZulD3D1x.h"
#include "Direct3D/DXGI/ZulDXGI.h"
#include "Zulcraft/Source/Direct3D/ZulTestMachine.h"
#include "Zulcraft/D3D11.h"

namespace {

using namespace Tovrash;
using zultest::GPU;

constexpr D3D_FEATURE_LEVEL kGameLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};

class D3D11DeviceTest : public zultest::Machine {};

// What the machine description does: device, DXGI device, adapter, output.
TEST_F(D3D11DeviceTest, DeviceLeadsToTheAdapterAndOutputAndReleasesCleanly) {
    UseDisplay(1920, 1080, {zultest::Mode(1920, 1080, 60), zultest::Mode(1280, 720, 60)});
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kGameLevels, 3, D3D11_SDK_VERSION,
                                &device, &level, &context),
              S_OK);
    ASSERT_NE(device, nullptr);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(level, D3D_FEATURE_LEVEL_11_0);
    EXPECT_EQ(device->GetFeatureLevel(), D3D_FEATURE_LEVEL_11_0);
    EXPECT_EQ(device->GetCreationFlags(), 0u);
    ID3D11Device* owner = nullptr;
    context->GetDevice(&owner);
    EXPECT_EQ(owner, device);
    owner->Release();
    // The context counts on its device.
    EXPECT_EQ(context->Release(), 1u);

    IDXGIDevice* dxgi = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi)), S_OK);
    EXPECT_NE(static_cast<void*>(dxgi), static_cast<void*>(device));
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(dxgi->GetAdapter(&adapter), S_OK);
    DXGI_ADAPTER_DESC desc;
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.VendorId, 0x1002u);
    EXPECT_EQ(desc.DedicatedVideoMemory, SIZE_T(8176) << 20);
    IDXGIOutput* output = nullptr;
    ASSERT_EQ(adapter->EnumOutputs(0, &output), S_OK);
    UINT count = 0;
    ASSERT_EQ(output->GetDisplayModeList(DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_ENUM_MODES_INTERLACED, &count, nullptr),
              S_OK);
    EXPECT_EQ(count, 2u);
    output->Release();
    adapter->Release();
    dxgi->Release();
    EXPECT_EQ(device->Release(), 0u);
}

// A DXGI device the game keeps past its Direct3D device still reaches its
// adapter, and forgets the device that went.
TEST_F(D3D11DeviceTest, DXGIDeviceOutlivesItsDirect3DDevice) {
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kGameLevels, 3, D3D11_SDK_VERSION,
                                &device, nullptr, nullptr),
              S_OK);
    IDXGIDevice1* dxgi = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice1, reinterpret_cast<void**>(&dxgi)), S_OK);
    EXPECT_EQ(static_cast<ZulDXGIDevice*>(dxgi)->GetD3D1xDevice(), static_cast<ZulD3D11Device*>(device));
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(static_cast<ZulDXGIDevice*>(dxgi)->GetD3D1xDevice(), nullptr);
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(dxgi->GetAdapter(&adapter), S_OK);
    DXGI_ADAPTER_DESC desc;
    EXPECT_EQ(adapter->GetDesc(&desc), S_OK);
    adapter->Release();

    UINT latency = 0;
    EXPECT_EQ(dxgi->GetMaximumFrameLatency(&latency), S_OK);
    EXPECT_EQ(latency, 3u);
    EXPECT_EQ(dxgi->SetMaximumFrameLatency(1), S_OK);
    EXPECT_EQ(dxgi->GetMaximumFrameLatency(&latency), S_OK);
    EXPECT_EQ(latency, 1u);
    EXPECT_EQ(dxgi->SetMaximumFrameLatency(0), S_OK);
    EXPECT_EQ(dxgi->GetMaximumFrameLatency(&latency), S_OK);
    EXPECT_EQ(latency, 3u);
    EXPECT_EQ(dxgi->GetMaximumFrameLatency(nullptr), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(dxgi->Release(), 0u);
}

TEST_F(D3D11DeviceTest, QueryInterfaceAnswers) {
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kGameLevels, 3, D3D11_SDK_VERSION,
                                &device, nullptr, nullptr),
              S_OK);
    void* object = &object;
    EXPECT_EQ(device->QueryInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    object = &object;
    EXPECT_EQ(device->QueryInterface(IID_ID3D11InfoQueue, &object), E_NOINTERFACE);
    EXPECT_EQ(object, &object);
    ASSERT_EQ(device->QueryInterface(IID_ID3D11Device, &object), S_OK);
    EXPECT_EQ(object, device);
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(D3D11DeviceTest, NoSampleCountIsMultisampled) {
    ID3D11Device* device = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kGameLevels, 3, D3D11_SDK_VERSION,
                                &device, nullptr, nullptr),
              S_OK);
    for (DXGI_FORMAT format : {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_BC1_TYPELESS})
        for (UINT samples : {0u, 1u, 2u, 4u, 6u, 8u, 16u}) {
            SCOPED_TRACE(testing::Message() << format << " x" << samples);
            UINT levels = 99;
            const HRESULT result = device->CheckMultisampleQualityLevels(format, samples, &levels);
            EXPECT_EQ(levels, 0u);
            // Only "no multisampling" of a format that can be drawn to succeeds.
            EXPECT_EQ(result, samples == 0 && format != DXGI_FORMAT_BC1_TYPELESS ? S_OK : E_FAIL);
        }
    EXPECT_EQ(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R10G10B10A2_UNORM, 4, nullptr), E_FAIL);
    device->Release();
}

TEST_F(D3D11DeviceTest, FeatureLevelsFollowTheSwitchesAndTheGPU) {
    const D3D_FEATURE_LEVEL withNine[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                          D3D_FEATURE_LEVEL_9_3};
    const struct {
        bool allowD3D1x, allowSM5;
        const char* glVersion;
        const D3D_FEATURE_LEVEL* levels;
        UINT count;
        HRESULT result;
        D3D_FEATURE_LEVEL level;
    } cases[] = {
        {true, true, "4.6 (Core Profile) Mesa 22.3.6", kGameLevels, 3, S_OK, D3D_FEATURE_LEVEL_11_0},
        {true, false, "4.3", kGameLevels, 3, S_OK, D3D_FEATURE_LEVEL_11_0},
        {true, true, "4.1", kGameLevels, 3, S_OK, D3D_FEATURE_LEVEL_11_0},   // SM5 on 10_1 hardware
        {true, false, "4.1", kGameLevels, 3, S_OK, D3D_FEATURE_LEVEL_10_1},
        {true, true, "3.3", kGameLevels, 3, S_OK, D3D_FEATURE_LEVEL_10_0},
        {true, true, "3.1", kGameLevels, 3, E_INVALIDARG, D3D_FEATURE_LEVEL_9_1},
        {true, true, "", kGameLevels, 3, E_INVALIDARG, D3D_FEATURE_LEVEL_9_1},
        {false, true, "4.6", kGameLevels, 3, E_INVALIDARG, D3D_FEATURE_LEVEL_9_1},
        {false, true, "4.6", withNine, 4, S_OK, D3D_FEATURE_LEVEL_9_3},
        {true, true, "4.6", kGameLevels, 0, E_INVALIDARG, D3D_FEATURE_LEVEL_9_1},
        {true, true, "4.6", nullptr, 0, S_OK, D3D_FEATURE_LEVEL_11_0},      // the default list, count ignored
        {false, false, "4.6", nullptr, 2, S_OK, D3D_FEATURE_LEVEL_9_3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowD3D1x << c.allowSM5 << " GL '" << c.glVersion << "' count "
                                        << c.count);
        SetRegistryFlag(HKEY_CURRENT_USER, zultest::kConfigKey, "AllowD3D1x", c.allowD3D1x);
        SetRegistryFlag(HKEY_CURRENT_USER, zultest::kConfigKey, "AllowSM5", c.allowSM5);
        UseGPU(GPU("GPU", 0x10DE, 1, 1024, c.glVersion));
        ID3D11Device* device = reinterpret_cast<ID3D11Device*>(1);
        ID3D11DeviceContext* context = reinterpret_cast<ID3D11DeviceContext*>(1);
        D3D_FEATURE_LEVEL level{};
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, c.levels, c.count,
                                    D3D11_SDK_VERSION, &device, &level, &context),
                  c.result);
        EXPECT_EQ(level, c.level);
        if (c.result == S_OK) {
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->GetFeatureLevel(), c.level);
            context->Release();
            EXPECT_EQ(device->Release(), 0u);
        } else {
            EXPECT_EQ(device, nullptr);
            EXPECT_EQ(context, nullptr);
        }
    }
}

TEST_F(D3D11DeviceTest, ArgumentRules) {
    IDXGIFactory1* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)), S_OK);
    IDXGIAdapter* adapter = nullptr;
    ASSERT_EQ(factory->EnumAdapters(0, &adapter), S_OK);
    factory->Release();
    ID3D11Device* device = reinterpret_cast<ID3D11Device*>(1);
    // An adapter needs the unknown driver type and no software module.
    EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, kGameLevels, 3, 7, &device, nullptr,
                                nullptr),
              E_INVALIDARG);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, D3D11_CREATE_DEVICE_SINGLETHREADED,
                                kGameLevels, 3, 7, &device, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(device->GetCreationFlags(), D3D11_CREATE_DEVICE_SINGLETHREADED);
    IDXGIDevice* dxgi = nullptr;
    ASSERT_EQ(device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi)), S_OK);
    IDXGIAdapter* same = nullptr;
    ASSERT_EQ(dxgi->GetAdapter(&same), S_OK);
    EXPECT_EQ(same, adapter);
    same->Release();
    dxgi->Release();
    device->Release();
    EXPECT_EQ(adapter->Release(), 0u);

    // Without a place for the device, a context given keeps it alive.
    ID3D11DeviceContext* context = nullptr;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, kGameLevels, 3, 7, nullptr, nullptr,
                                &context),
              S_OK);
    ID3D11Device* owner = nullptr;
    context->GetDevice(&owner);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(static_cast<ZulD3D11Device*>(owner)->GetDriverType(), D3D_DRIVER_TYPE_WARP);
    owner->Release();
    EXPECT_EQ(context->Release(), 0u);
}

TEST(D3D1xTiers, GLVersionsGiveTheDirect3DTiers) {
    const struct {
        const char* version;
        bool t10_0, t10_1, t11;
    } cases[] = {
        {"4.6 (Core Profile) Mesa 23.2.1", true, true, true}, {"4.3", true, true, true},
        {"4.2", true, true, false},  {"4.0", true, true, false},  {"3.3", true, false, false},
        {"3.2", false, false, false}, {"OpenGL ES 3.2", false, false, false}, {nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        const ZulD3D1x::Tiers tiers = ZulD3D1x::TiersOfGLVersion(c.version);
        EXPECT_EQ(tiers.tier10_0, c.t10_0) << (c.version ? c.version : "null");
        EXPECT_EQ(tiers.tier10_1, c.t10_1) << (c.version ? c.version : "null");
        EXPECT_EQ(tiers.tier11, c.t11) << (c.version ? c.version : "null");
    }
    EXPECT_TRUE(ZulD3D1x::TiersOfGPU(nullptr).tier11);  // Mesa's software renderer offers GL 4.5
}

}  // namespace
