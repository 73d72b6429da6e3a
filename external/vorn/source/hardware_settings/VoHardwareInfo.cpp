#include "hardware_settings/VoHardwareInfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Tovrash/WinError.h"
#include "Tovrash/WinReg.h"
#include "Tovrash/WinSysInfo.h"

namespace vorn {

namespace {

bool noDevice(VoAdapterFacts&) { return false; }

std::atomic<VoHardwareInfoWin32::AdapterQuery> g_adapterQuery{&noDevice};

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

void VoHardwareInfoWin32::setAdapterQuery(AdapterQuery query) { g_adapterQuery.store(query ? query : &noDevice); }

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
