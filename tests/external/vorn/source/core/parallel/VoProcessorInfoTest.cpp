#include <gtest/gtest.h>

#include <bitset>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"
#include "core/parallel/VoProcessorInfo.h"

using namespace vorn;

namespace {

// Feeds the grouping by core key directly.
class Topology : public VoProcessorInfo {
public:
    using VoProcessorInfo::addLogicalProcessor;
    using VoProcessorInfo::gatherCoresFrom;
};

// A large machine: 60 cache records ahead of 16 two-thread core records,
// 76 in all, more than a 64-record buffer holds.
Tovrash::BOOL bigMachine(Tovrash::PSYSTEM_LOGICAL_PROCESSOR_INFORMATION buffer, Tovrash::PDWORD length) {
    constexpr Tovrash::DWORD caches = 60, cores = 16;
    constexpr Tovrash::DWORD needed = (caches + cores) * sizeof(Tovrash::SYSTEM_LOGICAL_PROCESSOR_INFORMATION);
    if (*length < needed) {
        *length = needed;
        Tovrash::SetLastError(Tovrash::ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *length = needed;
    for (Tovrash::DWORD r = 0; r < caches + cores; ++r) {
        buffer[r] = {};
        if (r < caches) {
            buffer[r].Relationship = Tovrash::RelationCache;
            buffer[r].ProcessorMask = 0xFFFFFFFFu;
        } else {
            buffer[r].Relationship = Tovrash::RelationProcessorCore;
            buffer[r].ProcessorMask = Tovrash::ULONG_PTR{3} << (2 * (r - caches));
        }
    }
    return TRUE;
}

}  // namespace

TEST(VoProcessorInfo, NoCoresGiveAnEmptyMask) {
    Topology info;
    EXPECT_EQ(info.getSystemCoreCount(), 0u);
    EXPECT_FALSE(info.isHyperThreading());
    EXPECT_EQ(info.getAffinityMask(0), 0u);
    EXPECT_EQ(info.getAffinityMask(1), 0u);
    EXPECT_TRUE(VoProcessorInfo::isWindows7OrLater());
}

TEST(VoProcessorInfo, LogicalProcessorsGroupByCoreKey) {
    Topology info;
    // Two cores with two logical processors each, one with a single one; a
    // third processor on a core is not kept.
    const struct {
        std::uint32_t key, index;
    } adds[] = {{0x3, 0}, {0x3, 1}, {0xC, 2}, {0xC, 3}, {0x10, 4}, {0x3, 5}};
    for (const auto& a : adds) info.addLogicalProcessor(a.key, a.index);
    ASSERT_EQ(info.getSystemCoreCount(), 3u);
    EXPECT_TRUE(info.isHyperThreading());
    EXPECT_EQ(info.getCore(0).logicalCount, 2u);
    EXPECT_EQ(info.getAffinityMask(0), 0b10101u);
    EXPECT_EQ(info.getAffinityMask(1), 0b11010u);  // the single core gives its only one
    EXPECT_EQ(info.getAffinityMask(5), info.getAffinityMask(0));
}

TEST(VoProcessorInfo, AtMost32CoreRecords) {
    Topology info;
    for (std::uint32_t i = 0; i < 40; ++i) info.addLogicalProcessor(100 + i, i);
    EXPECT_EQ(info.getSystemCoreCount(), 32u);
    EXPECT_FALSE(info.isHyperThreading());
    EXPECT_EQ(info.getAffinityMask(1), info.getAffinityMask(0));
    EXPECT_EQ(info.getAffinityMask(0), 0xFFFFFFFFu);
}

TEST(VoProcessorInfo, MoreRecordsThanTheFirstBufferHolds) {
    Topology info;
    info.gatherCoresFrom(&bigMachine);
    EXPECT_EQ(info.getSystemCoreCount(), 16u);
    EXPECT_TRUE(info.isHyperThreading());
    EXPECT_EQ(info.getAffinityMask(0), 0x55555555u);
    EXPECT_EQ(info.getAffinityMask(1), 0xAAAAAAAAu);
}

TEST(VoProcessorInfo, ApicMasks) {
    const struct {
        std::uint32_t logical, cores, smt, package, core;
    } rows[] = {
        {1, 1, 0, 0xFFu, 0x00u},          // one processor
        {2, 1, 1, 0xFFu << 1, 0x00u},     // hyper-threading only
        // Only the low 8 bits meet the 8-bit APIC id: 0x06, 0x0F, 0x0E there.
        {8, 4, 1, 0xFFu << 3, 0x606u},    // 4 cores x 2
        {16, 16, 0, 0xFFu << 4, 0xF0Fu},  // 16 cores
        {12, 6, 1, 0xFFu << 4, 0xE0Eu},   // 6 cores round up to 3 bits
    };
    for (const auto& r : rows) {
        std::uint32_t smt = 99, package = 0, core = 0;
        VoProcessorInfo::computeApicMasks(r.logical, r.cores, smt, package, core);
        EXPECT_EQ(smt, r.smt) << r.logical << "/" << r.cores;
        EXPECT_EQ(package, r.package) << r.logical << "/" << r.cores;
        EXPECT_EQ(core, r.core) << r.logical << "/" << r.cores;
    }
}

// Against what the emulation reports for this machine.
TEST(VoProcessorInfo, InitialiseReadsThisMachine) {
    VoProcessorInfo& info = VoProcessorInfo::getSingleton();
    EXPECT_EQ(&info, &VoProcessorInfo::getSingleton());
    ASSERT_EQ(info.initialise(), VO_EOK);

    Tovrash::DWORD_PTR processMask = 0, systemMask = 0;
    ASSERT_TRUE(Tovrash::GetProcessAffinityMask(Tovrash::GetCurrentProcess(), &processMask, &systemMask));
    EXPECT_EQ(info.getLogicalCount(), std::bitset<32>(systemMask & 0xFFFFFFFFu).count());

    ASSERT_GE(info.getSystemCoreCount(), 1u);
    std::uint32_t logical = 0;
    for (std::uint32_t c = 0; c < info.getSystemCoreCount(); ++c) logical += info.getCore(c).logicalCount;
    if (info.getSystemCoreCount() < VoProcessorInfo::kMaxCores) {
        EXPECT_EQ(logical, info.getLogicalCount());
    }
    // One bit per core, and the two masks never overlap on hyper-threaded cores.
    EXPECT_EQ(std::bitset<32>(info.getAffinityMask(0)).count(), info.getSystemCoreCount());
    if (info.isHyperThreading()) {
        EXPECT_EQ(info.getAffinityMask(0) & info.getAffinityMask(1), 0u);
    } else {
        EXPECT_EQ(info.getAffinityMask(0), info.getAffinityMask(1));
    }
}
