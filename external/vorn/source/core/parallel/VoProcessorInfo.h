#pragma once
#include <cstdint>

#include "Tovrash/WinSysInfo.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

// The processor topology: cores and their logical processors, and affinity
// masks built from it. One process-wide instance (getSingleton); not locked.
class VoProcessorInfo {
public:
    static constexpr std::uint32_t kMaxCores = 32;

    struct Core {
        std::uint32_t key;         // processor mask of the core, or from the APIC id
        std::uint32_t logical[2];  // logical processor indices
        std::uint32_t logicalCount;
    };

    VoProcessorInfo() = default;

    // Reads the topology (always VO_EOK).
    VOerrno initialise();

    std::uint32_t getSystemCoreCount() const { return m_coreCount; }
    std::uint32_t getLogicalCount() const { return m_logicalCount; }
    bool isHyperThreading() const { return m_hyperThreading; }
    const Core& getCore(std::uint32_t index) const { return m_cores[index]; }

    // One bit per core: its logical processor `which` (0 or 1; any other
    // value counts as 0), or its last one when it has fewer. 0 without cores.
    std::uint32_t getAffinityMask(std::uint32_t which) const;

    static bool isWindows7OrLater() { return true; }

    // The process-wide instance, created on first use.
    static VoProcessorInfo& getSingleton();

    // Processor-id arithmetic: from logical processors per package L and
    // cores per package N, the SMT bit count S and the package and core-id
    // masks of the APIC id.
    static void computeApicMasks(std::uint32_t logicalPerPackage, std::uint32_t coresPerPackage,
                                 std::uint32_t& smtBits, std::uint32_t& packageMask, std::uint32_t& coreMask);

protected:
    // Files logical processor i under a core key (ignored when all 32 core
    // records are in use).
    void addLogicalProcessor(std::uint32_t key, std::uint32_t index);
    void clearCores() { m_coreCount = 0; }

    using GlpiFunction = Tovrash::BOOL (*)(Tovrash::PSYSTEM_LOGICAL_PROCESSOR_INFORMATION, Tovrash::PDWORD);
    // Core records from a GetLogicalProcessorInformation-shaped function.
    void gatherCoresFrom(GlpiFunction glpi);

private:
    // 1 when the system call is unavailable, otherwise 0.
    std::uint32_t gatherCoreInformationByGLPI();
    void gatherCoreInformationByApicId(std::uint64_t processMask, std::uint64_t systemMask);
    static void gatherPackageInformation(std::uint32_t& logicalPerPackage, std::uint32_t& coresPerPackage);

    Core m_cores[kMaxCores] = {};
    std::uint32_t m_coreCount = 0;
    std::uint32_t m_logicalCount = 0;
    bool m_hyperThreading = false;
};

}  // namespace vorn
