#include "core/memory/VoVirtualMemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "TovrashWindows.h"

namespace vorn {
namespace {

constexpr std::uint64_t kPage = 4096;

// Watches the platform steps: a page is never committed twice nor
// decommitted while not committed, and a chosen call can be made to fail.
class WatchedManager : public VoVirtualMemoryManager {
public:
    WatchedManager(void* base, std::uint64_t size, std::uint64_t granularity = 0)
        : VoVirtualMemoryManager(base, size, kPage, granularity), m_state(size / kPage + 1) {}

    int failCommitAt = -1;    // commit call number that fails
    bool failDecommit = false;
    std::atomic<int> commits{0};
    std::atomic<int> decommits{0};
    std::atomic<int> misuse{0};
    std::vector<std::atomic<int>> m_state;

protected:
    bool commitPage(void* address, std::uint64_t size) override {
        const int call = commits.fetch_add(1);
        if (call == failCommitAt) {
            Tovrash::SetLastError(Tovrash::ERROR_NOT_ENOUGH_MEMORY);
            commits.fetch_sub(1);
            return false;
        }
        if (m_state[index(address)].exchange(1) != 0) misuse.fetch_add(1);
        return VoVirtualMemoryManager::commitPage(address, size);
    }
    bool decommitPage(void* address, std::uint64_t size) override {
        if (failDecommit) return false;
        decommits.fetch_add(1);
        if (m_state[index(address)].exchange(0) != 1) misuse.fetch_add(1);
        return VoVirtualMemoryManager::decommitPage(address, size);
    }

private:
    std::size_t index(void* address) const {
        return static_cast<std::size_t>((static_cast<std::uint8_t*>(address) - static_cast<std::uint8_t*>(getBase())) /
                                        kPage);
    }
};

std::int32_t sumOfReferences(const VoVirtualMemoryManager& manager) {
    std::int32_t sum = 0;
    for (std::uint64_t page = 0; page < manager.getPageCount(); ++page) sum += manager.getPageReferences(page);
    return sum;
}

TEST(VoVirtualMemoryManager, ReservedRangeIsUsableOnceCommitted) {
    VoVirtualMemoryManager manager(nullptr, 10 * kPage + 100, kPage);
    ASSERT_TRUE(manager.isValid());
    EXPECT_EQ(manager.getPageCount(), 11u);
    EXPECT_EQ(manager.getLastPageSize(), 100u);
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    ASSERT_EQ(manager.commitAddressSpace(base + 10, 3 * kPage), VO_EOK);  // pages 0..3
    EXPECT_EQ(manager.getCommittedPages(), 4);
    std::memset(base + 10, 0xAB, 3 * kPage);
    ASSERT_EQ(manager.commitAddressSpace(base + 10 * kPage, 100), VO_EOK);  // the short last page
    base[10 * kPage + 99] = 1;
    EXPECT_EQ(manager.decommitAddressSpace(base + 10, 3 * kPage), VO_EOK);
    EXPECT_EQ(manager.decommitAddressSpace(base + 10 * kPage, 100), VO_EOK);
    EXPECT_EQ(manager.getCommittedPages(), 0);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

TEST(VoVirtualMemoryManager, PageReferencesCount) {
    WatchedManager manager(nullptr, 8 * kPage);
    void* page2 = static_cast<std::uint8_t*>(manager.getBase()) + 2 * kPage + 8;
    EXPECT_EQ(manager.commitAddressSpace(page2, 16), VO_EOK);
    EXPECT_EQ(manager.commitAddressSpace(page2, 16), VO_EOK);
    EXPECT_EQ(manager.getPageReferences(2), 2);
    EXPECT_EQ(manager.commits.load(), 1);
    EXPECT_EQ(manager.decommitAddressSpace(page2, 16), VO_EOK);
    EXPECT_EQ(manager.getPageReferences(2), 1);
    EXPECT_EQ(manager.getCommittedPages(), 1);
    EXPECT_EQ(manager.decommitAddressSpace(page2, 16), VO_EOK);
    EXPECT_EQ(manager.getCommittedPages(), 0);
    VoErrnoCatch catcher;
    EXPECT_EQ(manager.decommitAddressSpace(page2, 16), VO_EINTR);
    EXPECT_EQ(catcher.m_errno, VO_EINTR);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
    EXPECT_EQ(manager.getPageReferences(2), 0);
}

TEST(VoVirtualMemoryManager, RequestsOutsideTheRangeTouchNothing) {
    WatchedManager manager(nullptr, 4 * kPage);
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    struct Case {
        const char* what;
        std::uint8_t* address;
        std::uint64_t size;
    } cases[] = {
        {"starts in the last page, ends beyond", base + 3 * kPage + 10, kPage},
        {"starts before the base", base - 16, 32},
        {"starts at the end", base + 4 * kPage, 1},
        {"larger than any range", base, std::uint64_t{1} << 33},
    };
    for (const Case& c : cases) {
        VoErrnoCatch catcher;
        EXPECT_EQ(manager.commitAddressSpace(c.address, c.size), VO_EINVAL) << c.what;
        EXPECT_EQ(manager.decommitAddressSpace(c.address, c.size), VO_EINVAL) << c.what;
        EXPECT_EQ(catcher.m_errno, VO_EINVAL) << c.what;
    }
    EXPECT_EQ(manager.getReferenceTotal(), 0);
    EXPECT_EQ(sumOfReferences(manager), 0);
    EXPECT_EQ(manager.commits.load(), 0);
    // An empty range touches no page, even at the base.
    EXPECT_EQ(manager.commitAddressSpace(base, 0), VO_EOK);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

TEST(VoVirtualMemoryManager, GranularityWidensTheRange) {
    VoVirtualMemoryManager reserve(nullptr, 10 * kPage, kPage);
    // The base must sit on the granularity for the widened range to start inside it.
    auto* base = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(reserve.getBase()) + 2 * kPage - 1) & ~(std::uintptr_t{2 * kPage} - 1));
    WatchedManager manager(base, 8 * kPage, 2 * kPage);
    ASSERT_EQ(manager.commitAddressSpace(base + 2 * kPage + 1, 1), VO_EOK);  // widened to pages 2..3
    EXPECT_EQ(manager.getPageReferences(2), 1);
    EXPECT_EQ(manager.getPageReferences(3), 1);
    EXPECT_EQ(manager.getPageReferences(4), 0);
}

TEST(VoVirtualMemoryManager, FailedCommitRollsBackThePagesOfTheCall) {
    WatchedManager manager(nullptr, 8 * kPage);
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    ASSERT_EQ(manager.commitAddressSpace(base + kPage, 1), VO_EOK);  // page 1 held elsewhere
    manager.failCommitAt = 3;  // pages 0, 2 commit, page 3 fails
    VoErrnoCatch catcher;
    EXPECT_EQ(manager.commitAddressSpace(base, 5 * kPage), VO_ENOMEM);
    EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    EXPECT_EQ(manager.getPageReferences(0), 0);
    EXPECT_EQ(manager.getPageReferences(1), 1);
    EXPECT_EQ(manager.getPageReferences(2), 0);
    EXPECT_EQ(manager.getPageReferences(3), 0);
    EXPECT_EQ(manager.getCommittedPages(), 1);
    EXPECT_EQ(manager.getReferenceTotal(), 1);
    EXPECT_EQ(manager.misuse.load(), 0);
}

TEST(VoVirtualMemoryManager, FailedDecommitKeepsTheReferenceInTheTotal) {
    WatchedManager manager(nullptr, 4 * kPage);
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    ASSERT_EQ(manager.commitAddressSpace(base, 2 * kPage), VO_EOK);
    manager.failDecommit = true;
    EXPECT_EQ(manager.decommitAddressSpace(base, 2 * kPage), VO_EINTR);
    EXPECT_EQ(manager.getPageReferences(0), 1);
    EXPECT_EQ(manager.getPageReferences(1), 1);
    EXPECT_EQ(manager.getReferenceTotal(), sumOfReferences(manager));
    EXPECT_EQ(manager.getCommittedPages(), 2);
    manager.failDecommit = false;
    EXPECT_EQ(manager.decommitAddressSpace(base, 2 * kPage), VO_EOK);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
}

// 16 threads commit and release overlapping ranges; every page must be
// committed exactly while it holds references.
TEST(VoVirtualMemoryManager, SixteenThreadsOnOverlappingRanges) {
    constexpr std::uint64_t kPages = 32;
    WatchedManager manager(nullptr, kPages * kPage);
    auto* base = static_cast<std::uint8_t*>(manager.getBase());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            std::vector<std::pair<std::uint64_t, std::uint64_t>> held;
            for (int step = 0; step < 2000; ++step) {
                if (held.size() < 4 && (held.empty() || random() % 2)) {
                    std::uint64_t offset = random() % (kPages * kPage - 1);
                    std::uint64_t size = 1 + random() % std::min<std::uint64_t>(3 * kPage, kPages * kPage - offset);
                    if (manager.commitAddressSpace(base + offset, size) != VO_EOK) failures.fetch_add(1);
                    // Committed memory is usable while held.
                    std::atomic_ref<std::uint8_t>(base[offset]).store(static_cast<std::uint8_t>(t), std::memory_order_relaxed);
                    held.emplace_back(offset, size);
                } else {
                    auto [offset, size] = held.back();
                    held.pop_back();
                    if (manager.decommitAddressSpace(base + offset, size) != VO_EOK) failures.fetch_add(1);
                }
            }
            for (auto [offset, size] : held)
                if (manager.decommitAddressSpace(base + offset, size) != VO_EOK) failures.fetch_add(1);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(manager.misuse.load(), 0);
    EXPECT_EQ(manager.getReferenceTotal(), 0);
    EXPECT_EQ(manager.getCommittedPages(), 0);
    EXPECT_EQ(manager.commits.load(), manager.decommits.load());
    EXPECT_EQ(sumOfReferences(manager), 0);
}

}  // namespace
}  // namespace vorn
