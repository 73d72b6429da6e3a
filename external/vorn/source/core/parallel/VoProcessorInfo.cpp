#include "core/parallel/VoProcessorInfo.h"

#include <cstring>
#include <memory>
#include <new>

#include "Tovrash/CRT.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"
#include "core/kernel/VoSingleton.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

using namespace Tovrash;

namespace {

constexpr DWORD c_glpiRecords = 64;
constexpr DWORD c_recordSize = sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION);

int highestBit(std::uint32_t value) {
    int bit = -1;
    while (value) {
        ++bit;
        value >>= 1;
    }
    return bit;
}

std::uint32_t bitCount(std::uint32_t value) {
    std::uint32_t count = 0;
    for (; value; value &= value - 1) ++count;
    return count;
}

}  // namespace

VoProcessorInfo& VoProcessorInfo::getSingleton() {
    // The holder itself is not safe against racing first accesses.
    static VoCriticalSection s_guard;
    VoCriticalSectionLock lock(s_guard);
    return VoSingleton<VoProcessorInfo>::it();
}

void VoProcessorInfo::addLogicalProcessor(std::uint32_t key, std::uint32_t index) {
    if (m_coreCount >= kMaxCores) return;
    for (std::uint32_t c = 0; c < m_coreCount; ++c) {
        Core& core = m_cores[c];
        if (core.key != key) continue;
        if (core.logicalCount < 2) core.logical[core.logicalCount++] = index;
        m_hyperThreading = true;
        return;
    }
    Core& core = m_cores[m_coreCount++];
    core.key = key;
    core.logical[0] = index;
    core.logical[1] = 0;
    core.logicalCount = 1;
}

std::uint32_t VoProcessorInfo::getAffinityMask(std::uint32_t which) const {
    if (which > 1) which = 0;
    std::uint32_t mask = 0;
    for (std::uint32_t c = 0; c < m_coreCount; ++c) {
        const Core& core = m_cores[c];
        const std::uint32_t last = core.logicalCount ? core.logicalCount - 1 : 0;
        const std::uint32_t logical = core.logical[which < last ? which : last];
        if (logical < 32) mask |= 1u << logical;
    }
    return mask;
}

void VoProcessorInfo::computeApicMasks(std::uint32_t logicalPerPackage, std::uint32_t coresPerPackage,
                                       std::uint32_t& smtBits, std::uint32_t& packageMask,
                                       std::uint32_t& coreMask) {
    if (coresPerPackage == 0) coresPerPackage = 1;
    const std::uint32_t perCore = logicalPerPackage / coresPerPackage;
    smtBits = perCore > 1 ? static_cast<std::uint32_t>(1 + highestBit(perCore - 1)) : 0;
    const std::uint32_t coreBits =
        coresPerPackage > 1 ? static_cast<std::uint32_t>(1 + highestBit(coresPerPackage - 1)) : 0;
    const std::uint32_t shift = smtBits + coreBits;
    packageMask = shift < 32 ? (0xFFu << shift) : 0;
    coreMask = (smtBits < 32 ? (0xFFu << smtBits) : 0) ^ packageMask;
}

VOerrno VoProcessorInfo::initialise() {
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    SetProcessAffinityMask(GetCurrentProcess(), systemMask);
    m_logicalCount = bitCount(static_cast<std::uint32_t>(systemMask));

    if (gatherCoreInformationByGLPI() == 1) gatherCoreInformationByApicId(processMask, systemMask);

    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    return VO_EOK;
}

std::uint32_t VoProcessorInfo::gatherCoreInformationByGLPI() {
    HMODULE kernel = GetModuleHandleA("kernel32");
    if (!kernel) return 1;
    // Through the generic function type, as with any looked-up export.
    auto glpi = reinterpret_cast<GlpiFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetLogicalProcessorInformation")));
    if (!glpi) return 1;
    gatherCoresFrom(glpi);
    return 0;
}

void VoProcessorInfo::gatherCoresFrom(GlpiFunction glpi) {
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION records[c_glpiRecords];
    SYSTEM_LOGICAL_PROCESSOR_INFORMATION* buffer = records;
    std::unique_ptr<SYSTEM_LOGICAL_PROCESSOR_INFORMATION[]> larger;
    DWORD capacity = c_glpiRecords;
    DWORD length = sizeof records;
    BOOL ok = glpi(buffer, &length);
    // A machine with more than 64 records would otherwise report no cores.
    if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && length > sizeof records) {
        const DWORD count = (length + c_recordSize - 1) / c_recordSize;
        larger.reset(new (std::nothrow) SYSTEM_LOGICAL_PROCESSOR_INFORMATION[count]);
        if (larger) {
            buffer = larger.get();
            capacity = count;
            length = count * c_recordSize;
            ok = glpi(buffer, &length);
        }
    }
    if (!ok || length == 0) return;

    m_coreCount = 0;
    if (length < c_recordSize) return;
    const DWORD count = length / c_recordSize < capacity ? length / c_recordSize : capacity;
    for (DWORD r = 0; r < count; ++r) {
        const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& record = buffer[r];
        if (record.Relationship != RelationProcessorCore) continue;
        const auto mask = static_cast<std::uint32_t>(record.ProcessorMask);
        for (std::uint32_t i = 0; i < 32; ++i) {
            if (mask & (1u << i)) addLogicalProcessor(mask, i);
        }
        if (bitCount(mask) > 1) m_hyperThreading = true;
    }
}

void VoProcessorInfo::gatherCoreInformationByApicId(std::uint64_t processMask, std::uint64_t systemMask) {
    m_coreCount = 0;
    std::uint32_t logicalPerPackage = 1;
    std::uint32_t coresPerPackage = 1;
    gatherPackageInformation(logicalPerPackage, coresPerPackage);
    std::uint32_t smtBits = 0;
    std::uint32_t packageMask = 0;
    std::uint32_t coreMask = 0;
    computeApicMasks(logicalPerPackage, coresPerPackage, smtBits, packageMask, coreMask);
    const std::uint32_t coreBits = highestBit(coreMask >> smtBits) + 1;

    HANDLE self = GetCurrentThread();
    const DWORD_PTR previous = SetThreadAffinityMask(self, static_cast<DWORD_PTR>(processMask));
    for (std::uint32_t i = 0; i < 64; ++i) {
        const std::uint64_t m = std::uint64_t{1} << i;
        std::uint32_t key = 0;
        if (SetThreadAffinityMask(self, static_cast<DWORD_PTR>(m)) != 0) {
            int registers[4] = {};
            __cpuid(registers, 1);
            const std::uint32_t apic = static_cast<std::uint32_t>(registers[1]) >> 24;
            key = ((apic & coreMask) >> smtBits) | ((apic & packageMask) >> (smtBits + coreBits));
        }
        addLogicalProcessor(key, i);
        if (2 * m - 1 >= systemMask) break;
    }
    if (previous != 0) SetThreadAffinityMask(self, previous);
}

void VoProcessorInfo::gatherPackageInformation(std::uint32_t& logicalPerPackage, std::uint32_t& coresPerPackage) {
    logicalPerPackage = 1;
    coresPerPackage = 1;
    int registers[4] = {};
    __cpuid(registers, 0);
    const auto highestLeaf = static_cast<std::uint32_t>(registers[0]);
    char vendor[13] = {};
    std::memcpy(vendor, &registers[1], 4);
    std::memcpy(vendor + 4, &registers[3], 4);
    std::memcpy(vendor + 8, &registers[2], 4);

    __cpuid(registers, 1);
    if ((static_cast<std::uint32_t>(registers[3]) & (1u << 28)) == 0) return;
    logicalPerPackage = (static_cast<std::uint32_t>(registers[1]) >> 16) & 0xFF;

    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        if (highestLeaf >= 4) {
            __cpuid(registers, 4);
            coresPerPackage = (static_cast<std::uint32_t>(registers[0]) >> 26) + 1;
        }
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        __cpuid(registers, static_cast<int>(0x80000000u));
        if (static_cast<std::uint32_t>(registers[0]) >= 0x80000008u) {
            __cpuid(registers, static_cast<int>(0x80000008u));
            const std::uint32_t n = (static_cast<std::uint32_t>(registers[2]) >> 12) & 0xF;
            // Without the size field, the core count itself (bits 0 to 7, less one).
            coresPerPackage = n ? (1u << n) : (static_cast<std::uint32_t>(registers[2]) & 0xFF) + 1;
        }
    }
}

}  // namespace vorn
