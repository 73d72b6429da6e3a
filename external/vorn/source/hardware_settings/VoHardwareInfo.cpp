#include "hardware_settings/VoHardwareInfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Tovrash/WinError.h"
#include "Tovrash/WinNls.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinSysInfo.h"
#include "Zulcraft/D3D11.h"

namespace vorn {

namespace {

// The device of the last description, kept for the quality-level queries
// made after it; replaced by the next description, held for the run.
std::atomic<ID3D11Device*> g_device{nullptr};

int deviceQualityLevels(unsigned format, unsigned samples) {
    ID3D11Device* device = g_device.load();
    Tovrash::UINT levels = 0;
    if (!device ||
        Tovrash::FAILED(device->CheckMultisampleQualityLevels(static_cast<DXGI_FORMAT>(format), samples, &levels)))
        return -1;
    return static_cast<int>(levels);
}

void readModes(IDXGIAdapter& adapter, VoAdapterFacts& facts) {
    IDXGIOutput* output = nullptr;
    if (Tovrash::FAILED(adapter.EnumOutputs(0, &output)) || !output) return;
    // The desktop's extent is the current display mode.
    DXGI_OUTPUT_DESC desc;
    if (Tovrash::SUCCEEDED(output->GetDesc(&desc))) {
        facts.currentWidth = unsigned(desc.DesktopCoordinates.right - desc.DesktopCoordinates.left);
        facts.currentHeight = unsigned(desc.DesktopCoordinates.bottom - desc.DesktopCoordinates.top);
    }
    Tovrash::UINT count = 0;
    const DXGI_FORMAT format = DXGI_FORMAT_R10G10B10A2_UNORM;
    if (Tovrash::SUCCEEDED(output->GetDisplayModeList(format, DXGI_ENUM_MODES_INTERLACED, &count, nullptr)) && count) {
        VoArray<DXGI_MODE_DESC> modes(facts.modes.getPool());
        if (modes.resize(count) == VO_EOK &&
            Tovrash::SUCCEEDED(output->GetDisplayModeList(format, DXGI_ENUM_MODES_INTERLACED, &count, &modes[0]))) {
            // The list may have shrunk between the two calls.
            for (Tovrash::UINT i = 0; i < count && i < modes.size(); ++i) {
                const DXGI_MODE_DESC& mode = modes[i];
                VoDisplayMode record;
                record.width = mode.Width;
                record.height = mode.Height;
                record.refreshNumerator = mode.RefreshRate.Numerator;
                record.refreshDenominator = mode.RefreshRate.Denominator;
                record.format = mode.Format;
                record.scanlineOrdering = mode.ScanlineOrdering;
                record.scaling = mode.Scaling;
                if (facts.modes.pushBack(record) != VO_EOK) break;
            }
        }
    }
    output->Release();
}

void readAdapter(ID3D11Device& device, VoAdapterFacts& facts) {
    IDXGIDevice* dxgi = nullptr;
    if (Tovrash::FAILED(device.QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&dxgi))) || !dxgi) return;
    IDXGIAdapter* adapter = nullptr;
    if (Tovrash::SUCCEEDED(dxgi->GetAdapter(&adapter)) && adapter) {
        DXGI_ADAPTER_DESC desc;
        if (Tovrash::SUCCEEDED(adapter->GetDesc(&desc))) {
            // The published field need not be terminated.
            int units = 0;
            while (units < 128 && desc.Description[units]) ++units;
            const int written = units ? Tovrash::WideCharToMultiByte(Tovrash::CP_UTF8, 0, desc.Description, units,
                                                                     facts.description,
                                                                     int(sizeof facts.description - 1), nullptr,
                                                                     nullptr)
                                      : 0;
            facts.description[written > 0 ? written : 0] = 0;
            facts.vendorId = desc.VendorId;
            facts.deviceId = desc.DeviceId;
            facts.dedicatedVideoMemory = desc.DedicatedVideoMemory;
        }
        readModes(*adapter, facts);
        adapter->Release();
    }
    dxgi->Release();
}

// The machine's Direct3D 11 device on the default adapter.
bool direct3D11Adapter(VoAdapterFacts& facts) {
    static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                               D3D_FEATURE_LEVEL_10_0};
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    if (Tovrash::FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 3, D3D11_SDK_VERSION,
                                          &device, &level, &context)) ||
        !device)
        return false;
    if (context) context->Release();
    readAdapter(*device, facts);
    facts.qualityLevels = &deviceQualityLevels;
    if (ID3D11Device* previous = g_device.exchange(device)) previous->Release();
    return true;
}

std::atomic<VoHardwareInfoWin32::AdapterQuery> g_adapterQuery{&direct3D11Adapter};

constexpr char kProcessorKey[] = "Hardware\\Description\\System\\CentralProcessor\\";

struct MultisampleType {
    int type;
    const char* name;
    unsigned samples;
    int minimumLevels;  // more than this many quality levels are needed
};

const MultisampleType kTypes[] = {
    {0, "off", 0, 0},        {2, "2xmsaa", 2, 0},     {4, "4xmsaa", 4, 0},      {6, "6xmsaa", 6, 0},
    {8, "8xmsaa", 8, 0},     {16, "16xmsaa", 16, 0},  {17, "8xcsaa", 4, 8},     {18, "8xqcsaa", 8, 8},
    {19, "16xcsaa", 4, 16},  {20, "16xqcsaa", 8, 16}, {21, "2f4xeqaa", 2, 4},   {22, "4f8xeqaa", 4, 8},
    {23, "4f16xeqaa", 4, 16}, {24, "8f16xeqaa", 8, 16},
};

const MultisampleType* findType(int type) {
    for (const MultisampleType& entry : kTypes)
        if (entry.type == type) return &entry;
    return nullptr;
}

Tovrash::HKEY openProcessorKey(unsigned index) {
    char path[96];
    std::snprintf(path, sizeof path, "%s%u", kProcessorKey, index);
    Tovrash::HKEY key = nullptr;
    if (Tovrash::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, Tovrash::KEY_READ, &key) != Tovrash::ERROR_SUCCESS)
        return nullptr;
    return key;
}

void readProcessorString(unsigned index, const char* value, VoStringStatic<200>& out) {
    out = "UnknownCPU";
    Tovrash::HKEY key = openProcessorKey(index);
    if (!key) return;
    char buffer[200] = {};
    Tovrash::DWORD size = sizeof buffer - 1;
    if (Tovrash::RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<Tovrash::LPBYTE>(buffer), &size) ==
        Tovrash::ERROR_SUCCESS) {
        const char* text = buffer;
        while (*text == ' ') ++text;
        out = text;
    }
    Tovrash::RegCloseKey(key);
}

}  // namespace

void VoHardwareInfoWin32::setAdapterQuery(AdapterQuery query) {
    g_adapterQuery.store(query ? query : &direct3D11Adapter);
}

VoHardwareInfoWin32::VoHardwareInfoWin32(VoIAllocPool& pool) : m_pool(pool), m_adapter(pool) {
    Tovrash::SYSTEM_INFO system{};
    Tovrash::GetSystemInfo(&system);
    m_processors = system.dwNumberOfProcessors;

    m_hasDevice = g_adapterQuery.load()(m_adapter);
    if (m_hasDevice) {
        m_adapter.description[sizeof m_adapter.description - 1] = 0;
        char text[32];
        std::snprintf(text, sizeof text, "0x%04X", m_adapter.vendorId);
        m_vendorText = text;
        std::snprintf(text, sizeof text, "0x%04X", m_adapter.deviceId);
        m_deviceText = text;
        m_videoMemoryKiB = m_adapter.dedicatedVideoMemory >> 10;
    }

    Tovrash::OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof version;
    Tovrash::GetVersionExA(reinterpret_cast<Tovrash::LPOSVERSIONINFOA>(&version));
    m_platformId = version.dwPlatformId;
    m_major = version.dwMajorVersion;
    m_minor = version.dwMinorVersion;
    m_build = version.dwBuildNumber;
    m_spMajor = version.wServicePackMajor;
    m_spMinor = version.wServicePackMinor;
    // The emulation reports platform 0 for every system.
    m_os = "OSX";
    for (unsigned i = 0; i < kRegistryProcessors && i < m_processors; ++i) {
        readProcessorString(i, "ProcessorNameString", m_names[i]);
        readProcessorString(i, "VendorIdentifier", m_vendors[i]);
        readProcessorString(i, "Identifier", m_identifiers[i]);
    }

    Tovrash::BOOL wow64 = 0;
    m_wow64 = Tovrash::IsWow64Process(Tovrash::GetCurrentProcess(), &wow64) && wow64;
    m_sse3 = Tovrash::IsProcessorFeaturePresent(Tovrash::PF_SSE3_INSTRUCTIONS_AVAILABLE) != 0;
}

int VoHardwareInfoWin32::getCPUSpeed(unsigned index) const {
    if (index >= m_processors) return -3;
    Tovrash::HKEY key = openProcessorKey(index);
    if (!key) return -1;
    Tovrash::DWORD mhz = 0, size = sizeof mhz;
    const bool read = Tovrash::RegQueryValueExA(key, "~MHz", nullptr, nullptr, reinterpret_cast<Tovrash::LPBYTE>(&mhz),
                                                &size) == Tovrash::ERROR_SUCCESS;
    Tovrash::RegCloseKey(key);
    return read ? int(mhz) : -2;
}

const char* VoHardwareInfoWin32::getCPUID(unsigned index) const {
    if (index >= m_processors) return nullptr;
    return index < kRegistryProcessors ? m_identifiers[index].c_str() : "UnknownCPU";
}

const char* VoHardwareInfoWin32::getCPUName(unsigned index) const {
    if (index >= m_processors) return "UnknownCPU";
    return index < kRegistryProcessors ? m_names[index].c_str() : "UnknownCPU";
}

bool VoHardwareInfoWin32::testMultisampleModeSupport(int type) const {
    if (type == 0) return true;
    if (type >= 17 && type <= 20 && m_adapter.vendorId != 0x10DE) return false;
    if (type >= 21 && type <= 24 && m_adapter.vendorId != 0x1002) return false;
    const MultisampleType* entry = findType(type);
    if (!entry || !m_hasDevice || !m_adapter.qualityLevels) return false;
    for (unsigned format : {kFormatR10G10B10A2Unorm, kFormatD24UnormS8Uint}) {
        const int levels = m_adapter.qualityLevels(format, entry->samples);
        if (levels <= 0 || levels <= entry->minimumLevels) return false;
    }
    return true;
}

bool isAVXSupported() { return false; }

const char* getMultisampleString(int type) {
    const MultisampleType* entry = findType(type);
    return entry ? entry->name : "0";
}

}  // namespace vorn
