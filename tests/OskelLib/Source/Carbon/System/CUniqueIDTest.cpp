#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "Carbon/System/CUniqueID.h"
#include "Tovrash/WinTime.h"

namespace {

struct Holder : CUniqueID {
    int payload = 7;
};

}  // namespace

TEST(CUniqueIDTest, LiveObjectsHaveDistinctNonZeroIdsAndAreFound) {
    std::vector<std::unique_ptr<Holder>> live;
    std::set<unsigned int> ids;
    for (int i = 0; i < 2000; ++i) {
        live.push_back(std::make_unique<Holder>());
        const unsigned int id = live.back()->GetUniqueID();
        ASSERT_GE(id, 1u);
        ASSERT_LE(id, CUniqueID::kMaxID);
        ASSERT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
        ASSERT_EQ(CUniqueID::GetObject(id), live.back().get());
    }
    const unsigned int gone = live.front()->GetUniqueID();
    live.erase(live.begin());
    EXPECT_EQ(CUniqueID::GetObject(gone), nullptr);
    EXPECT_EQ(CUniqueID::GetObject(0), nullptr);

    // A copy is a new object with its own id; the original stays registered.
    Holder copy(*live.front());
    EXPECT_NE(copy.GetUniqueID(), live.front()->GetUniqueID());
    EXPECT_EQ(CUniqueID::GetObject(copy.GetUniqueID()), &copy);
    EXPECT_EQ(CUniqueID::GetObject(live.front()->GetUniqueID()), live.front().get());
}

// Ids have their own generator: drawing them leaves the game's run-time
// random sequence exactly where it was.
TEST(CUniqueIDTest, DrawingIdsDoesNotTouchTheRuntimeRandomSequence) {
    Tovrash::srand(1);
    {
        std::vector<std::unique_ptr<CUniqueID>> ids;
        for (int i = 0; i < 5000; ++i) ids.push_back(std::make_unique<CUniqueID>());
    }
    EXPECT_EQ(Tovrash::rand(), 41);
    EXPECT_EQ(Tovrash::rand(), 18467);
    Tovrash::srand(1);
}

// One object at a time, created and destroyed: within one pass over the id
// space no id comes back, so a stale id never finds a newer object. (Most of
// a pass: ids other tests keep alive are skipped and use up part of it.)
TEST(CUniqueIDTest, FreedIdsAreNotReusedWithinOnePassOfTheIdSpace) {
    std::set<unsigned int> seen;
    for (unsigned int i = 0; i < 30000; ++i) {
        CUniqueID id;
        ASSERT_NE(id.GetUniqueID(), 0u);
        ASSERT_TRUE(seen.insert(id.GetUniqueID()).second) << "id " << id.GetUniqueID() << " after " << i;
    }
}

// With every id live a new object ends its draw (with id 0, unregistered)
// instead of looping for ever; a freed id is then given to the next object.
TEST(CUniqueIDTest, ExhaustedIdSpaceEndsTheDraw) {
    std::vector<std::unique_ptr<CUniqueID>> live;
    live.reserve(CUniqueID::kMaxID);
    // Objects other tests left alive count too, so fill until a draw fails.
    for (;;) {
        auto next = std::make_unique<CUniqueID>();
        if (next->GetUniqueID() == 0) break;
        live.push_back(std::move(next));
        ASSERT_LE(live.size(), CUniqueID::kMaxID);
    }
    EXPECT_GT(live.size(), CUniqueID::kMaxID - 100);
    CUniqueID extra;
    EXPECT_EQ(extra.GetUniqueID(), 0u);
    EXPECT_EQ(CUniqueID::GetObject(0), nullptr);

    const unsigned int freed = live[123]->GetUniqueID();
    live[123].reset();
    CUniqueID again;
    EXPECT_EQ(again.GetUniqueID(), freed);
    EXPECT_EQ(CUniqueID::GetObject(freed), &again);
}

TEST(CUniqueIDTest, ConcurrentCreationKeepsIdsUnique) {
    constexpr int kThreads = 8, kEach = 500;
    std::vector<std::vector<std::unique_ptr<CUniqueID>>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                made[t].push_back(std::make_unique<CUniqueID>());
                if (i % 3 == 0) made[t].erase(made[t].begin());
                CUniqueID::GetObject(static_cast<unsigned int>(i + 1));
            }
        });
    for (auto& th : threads) th.join();
    std::set<unsigned int> ids;
    for (auto& list : made)
        for (auto& p : list) {
            EXPECT_TRUE(ids.insert(p->GetUniqueID()).second);
            EXPECT_EQ(CUniqueID::GetObject(p->GetUniqueID()), p.get());
        }
}
