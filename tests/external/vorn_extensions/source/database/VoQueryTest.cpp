// Named queries kept by the database: found by exact name, the one loaded
// last among equal names, held up to 65,535, and given back when the
// database is uninitialised.

#include <gtest/gtest.h>

#include <string>

#include "core/memory/VoMemorySystem.h"
#include "database/VoQuery.h"
#include "external/vorn_extensions/source/database/DatabaseTestSupport.h"

using namespace vorn;
using namespace vorn::database;
using namespace dbtest;

namespace {

class Queries : public DatabaseTest {};

}  // namespace

TEST_F(Queries, FoundByExactNameTheLastLoadedWins) {
    TestDatabase data;
    const std::string longName(40, 'q');
    Document queries("<queries>"
                     "<query name='cars' src='SELECT * FROM Car'/>"
                     "<other name='ignored' src='SELECT 1'/>"
                     "<query name='Cars' src='SELECT * FROM Car WHERE id = ?0'/>"
                     "<query name='cars' src='SELECT id FROM Car'/>"
                     "<query name='broken' src='SELEKT'/>"
                     "<query src='SELECT 1'/>"
                     "<query name='" + longName + "' src='SELECT 1'/>"
                     "</queries>");
    ASSERT_EQ(queries.result(), VO_EOK);
    data.db.loadQueries(queries.root());
    EXPECT_EQ(data.db.getQueryCount(), 6u);

    VoQuery* cars = data.db.findQuery("cars");
    ASSERT_NE(cars, nullptr);
    EXPECT_STREQ(cars->getName(), "cars");
    EXPECT_NE(cars, data.db.findQuery("Cars")) << "case-sensitive";
    EXPECT_EQ(data.db.findQuery("ignored"), nullptr);
    EXPECT_EQ(data.db.findQuery("car"), nullptr);
    EXPECT_EQ(data.db.findQuery(nullptr), nullptr);
    ASSERT_NE(data.db.findQuery(""), nullptr) << "a query without a name is stored under the empty name";
    // Cut to 31 characters: not found by its full name.
    EXPECT_EQ(data.db.findQuery(longName.c_str()), nullptr);
    EXPECT_NE(data.db.findQuery(longName.substr(0, 31).c_str()), nullptr);
    // A text that cannot be compiled leaves a query that is found, with
    // nothing to run.
    VoQuery* broken = data.db.findQuery("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getPlan(), nullptr);
    EXPECT_EQ(&broken->getDatabase(), &data.db);

    int value = 0;
    EXPECT_FALSE(cars->getUserVariable(0, value));
    cars->setUserVariable(0, 42);
    cars->setUserVariable(8, 7);  // ignored
    EXPECT_TRUE(cars->getUserVariable(0, value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(cars->getUserVariable(8, value));

    data.db.uninitialise();
    EXPECT_EQ(data.db.getQueryCount(), 0u);
    EXPECT_EQ(data.db.findQuery("cars"), nullptr);
}

// The map on its own: buckets double past four queries each, duplicates
// stay newest first through every doubling, 65,535 at most, and every
// query goes back to its pool.
TEST(QueryMap, GrowsKeepsNewestFirstAndRefusesPastItsLimit) {
    VoMemorySystem pool(VoAllocInitialiser(0, "queries", nullptr));
    alignas(Database) static unsigned char fakeDatabase[sizeof(Database)];
    Database& database = *reinterpret_cast<Database*>(fakeDatabase);  // only its address is kept
    {
        VoQueryMap map(pool);
        auto make = [&](const std::string& name) {
            void* memory = pool.allocate(sizeof(VoQuery), alignof(VoQuery));
            return new (memory) VoQuery(pool, name.c_str(), database, nullptr, false);
        };
        VoQuery* older = make("same");
        ASSERT_EQ(map.insert(*older), VO_EOK);
        VoQuery* newer = make("same");
        ASSERT_EQ(map.insert(*newer), VO_EOK);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(map.insert(*make("q" + std::to_string(i))), VO_EOK);
        EXPECT_EQ(map.find("same"), newer);
        VoQuery* newest = make("same");
        ASSERT_EQ(map.insert(*newest), VO_EOK);
        EXPECT_EQ(map.find("same"), newest);
        EXPECT_GE(map.getBucketCount() * 4, map.size());
        for (int i = 0; i < 1000; ++i) ASSERT_NE(map.find(("q" + std::to_string(i)).c_str()), nullptr) << i;

        for (std::uint32_t i = map.size(); i < VoQueryMap::kMaximumQueries; ++i)
            ASSERT_EQ(map.insert(*make("r" + std::to_string(i))), VO_EOK);
        VoQuery* refused = make("refused");
        EXPECT_EQ(map.insert(*refused), VO_ENOSPC);
        EXPECT_EQ(map.find("refused"), nullptr);
        refused->~VoQuery();
        pool.deallocate(refused);
        EXPECT_EQ(map.size(), VoQueryMap::kMaximumQueries);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}
