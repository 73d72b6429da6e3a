#include "core/storage/VoStorageDirectory.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

using namespace vorn;

namespace {

std::vector<std::string> names(const VoStorageDirectory::NameList& list) {
    std::vector<std::string> out;
    for (const auto& name : list) out.emplace_back(name.c_str());
    return out;
}

TEST(VoStorageDirectoryTest, NamesStayUniqueAndSorted) {
    VoStorageDirectory directory(*VoMemorySystem::getSingleton());
    EXPECT_TRUE(directory.isEmpty());
    EXPECT_EQ(directory.addPath(directory.m_files, "b.xml"), VO_EOK);
    EXPECT_EQ(directory.addPath(directory.m_files, "a.xml"), VO_EOK);
    EXPECT_EQ(directory.addPath(directory.m_files, "b.xml"), VO_EOK);
    EXPECT_EQ(names(directory.m_files), (std::vector<std::string>{"a.xml", "b.xml"}));
    EXPECT_TRUE(directory.m_directories.empty());
    EXPECT_FALSE(directory.isEmpty());
    // Byte order: upper case before lower, bytes above 0x7F last.
    EXPECT_EQ(directory.addPath(directory.m_directories, "\xC3\xA9t\xC3\xA9"), VO_EOK);
    EXPECT_EQ(directory.addPath(directory.m_directories, "Zed"), VO_EOK);
    EXPECT_EQ(directory.addPath(directory.m_directories, "alpha"), VO_EOK);
    EXPECT_EQ(names(directory.m_directories), (std::vector<std::string>{"Zed", "alpha", "\xC3\xA9t\xC3\xA9"}));
    // A long name is cut; its cut form counts as the same name.
    const std::string longName(300, 'q');
    EXPECT_EQ(directory.addPath(directory.m_files, longName.c_str()), VO_EOK);
    EXPECT_EQ(directory.addPath(directory.m_files, longName.substr(0, 259).c_str()), VO_EOK);
    EXPECT_EQ(directory.m_files.size(), 3u);
    EXPECT_EQ(names(directory.m_files).back(), longName.substr(0, 259));
    EXPECT_EQ(directory.addPath(directory.m_files, nullptr), VO_EINVAL);
    directory.clear();
    EXPECT_TRUE(directory.isEmpty());
}

// Random names in random order, past the size where the sort stops using
// insertion, against an ordered set of the same names.
TEST(VoStorageDirectoryTest, AgreesWithAnOrderedSetOnRandomNames) {
    std::mt19937 random(20);
    VoStorageDirectory directory(*VoMemorySystem::getSingleton(), 4);
    std::set<std::string> model;
    for (int i = 0; i < 700; ++i) {
        std::string name;
        const int length = 1 + int(random() % 4);
        for (int k = 0; k < length; ++k) name += char(1 + random() % 255);
        model.insert(name);
        ASSERT_EQ(directory.addPath(directory.m_files, name.c_str()), VO_EOK);
        if (i % 97 == 0 || i == 65 || i == 66) {
            ASSERT_EQ(names(directory.m_files), std::vector<std::string>(model.begin(), model.end())) << i;
        }
    }
    EXPECT_EQ(names(directory.m_files), std::vector<std::string>(model.begin(), model.end()));
}

TEST(VoStorageDirectoryTest, AFullListThatMayNotGrowKeepsItsNames) {
    VoStorageDirectory directory(*VoMemorySystem::getSingleton(), 2, 2);
    ASSERT_EQ(directory.addPath(directory.m_files, "b"), VO_EOK);
    ASSERT_EQ(directory.addPath(directory.m_files, "c"), VO_EOK);
    {
        VoErrnoCatch catcher;
        EXPECT_EQ(directory.addPath(directory.m_files, "a"), VO_ENOMEM);
        EXPECT_EQ(catcher.m_errno, VO_ENOMEM);
    }
    EXPECT_EQ(directory.addPath(directory.m_files, "b"), VO_EOK) << "a name already there needs no room";
    EXPECT_EQ(names(directory.m_files), (std::vector<std::string>{"b", "c"}));

    test::FailingPool pool;
    VoStorageDirectory starved(pool);
    ASSERT_EQ(starved.addPath(starved.m_directories, "x"), VO_EOK);
    pool.failAfter(0);
    EXPECT_EQ(starved.addPath(starved.m_directories, "w"), VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(names(starved.m_directories), (std::vector<std::string>{"x"}));
    EXPECT_EQ(starved.addPath(starved.m_directories, "w"), VO_EOK);
    EXPECT_EQ(names(starved.m_directories), (std::vector<std::string>{"w", "x"}));
}

}  // namespace
