#pragma once
// Facts about the machine gathered through the Windows-shaped system and
// Direct3D interfaces: processors, system version, the adapter, the display
// modes of its first output and its multisampling levels.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoIAllocPool;

struct VoDisplayMode {
    unsigned width = 0;
    unsigned height = 0;
    unsigned refreshNumerator = 0;
    unsigned refreshDenominator = 0;
    unsigned format = 0;
    unsigned scanlineOrdering = 0;  // 1: progressive
    unsigned scaling = 0;
};

inline constexpr unsigned kFormatR10G10B10A2Unorm = 24;
inline constexpr unsigned kFormatD24UnormS8Uint = 45;

// What the graphics device reports; filled by the adapter query.
struct VoAdapterFacts {
    explicit VoAdapterFacts(VoIAllocPool& pool) : modes(pool) {}
    char description[1024] = {};
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint64_t dedicatedVideoMemory = 0;  // bytes
    VoArray<VoDisplayMode> modes;
    unsigned currentWidth = 0;
    unsigned currentHeight = 0;
    // Quality levels for a format at a sample count; negative when the
    // query fails.
    int (*qualityLevels)(unsigned format, unsigned samples) = nullptr;
};

class VoHardwareInfoWin32 {
public:
    // Answers false when no Direct3D 11 device can be created.
    using AdapterQuery = bool (*)(VoAdapterFacts& facts);

    explicit VoHardwareInfoWin32(VoIAllocPool& pool);
    ~VoHardwareInfoWin32() = default;
    VoHardwareInfoWin32(const VoHardwareInfoWin32&) = delete;
    VoHardwareInfoWin32& operator=(const VoHardwareInfoWin32&) = delete;

    // The default query creates a Direct3D 11 device on the default adapter
    // and describes it. Tests supply their own; null restores the default.
    static void setAdapterQuery(AdapterQuery query);

    bool hasDevice() const { return m_hasDevice; }
    // MHz; -3 for an index beyond the processors, -1 when the key does not
    // open, -2 when the value does not read.
    int getCPUSpeed(unsigned index) const;
    const char* getCPUID(unsigned index) const;
    const char* getCPUName(unsigned index) const;
    std::uint64_t getTotalRAM() const { return 0; }
    bool testMultisampleModeSupport(int type) const;

    const char* getOSDescription() const { return m_os.c_str(); }
    const VoAdapterFacts& getAdapter() const { return m_adapter; }
    const char* getVendorIdText() const { return m_vendorText.c_str(); }
    const char* getDeviceIdText() const { return m_deviceText.c_str(); }
    std::uint64_t getVideoMemoryKiB() const { return m_videoMemoryKiB; }
    unsigned getNumProcessors() const { return m_processors; }
    unsigned getPlatformId() const { return m_platformId; }
    unsigned getMajorVersion() const { return m_major; }
    unsigned getMinorVersion() const { return m_minor; }
    bool isWow64() const { return m_wow64; }
    bool isHyperThreading() const { return false; }
    bool isSSE3Supported() const { return m_sse3; }
    bool isAVXSupported() const { return false; }

private:
    VoIAllocPool& m_pool;
    VoStringStatic<150> m_os;
    VoStringStatic<32> m_vendorText;
    VoStringStatic<32> m_deviceText;
    // Only the first eight processors have registry keys; the rest read as
    // "UnknownCPU".
    static constexpr unsigned kRegistryProcessors = 8;
    VoStringStatic<200> m_names[kRegistryProcessors];
    VoStringStatic<200> m_vendors[kRegistryProcessors];
    VoStringStatic<200> m_identifiers[kRegistryProcessors];
    VoAdapterFacts m_adapter;
    bool m_hasDevice = false;
    std::uint64_t m_videoMemoryKiB = 0;
    unsigned m_processors = 0;
    unsigned m_platformId = 0, m_major = 0, m_minor = 0, m_build = 0, m_spMajor = 0, m_spMinor = 0;
    bool m_wow64 = false;
    bool m_sse3 = false;
};

bool isAVXSupported();
// The name of a multisample type; "0" for a type not in the table.
const char* getMultisampleString(int type);

}  // namespace vorn
