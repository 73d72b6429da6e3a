#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "System/ProcessorInfo.h"

TEST(ProcessorInfoTest, CacheListsAndSizes) {
    struct {
        const char* list;
        int count;
    } lists[] = {{"0", 1}, {"0-3", 4}, {"0,4", 2}, {"0-3,8,10-11", 7}, {"0-15\n", 16}, {"", 0}, {"x", 0}};
    for (const auto& c : lists) EXPECT_EQ(platform::system::CountCpuList(c.list), c.count) << c.list;
    EXPECT_EQ(platform::system::ParseCacheSize("32K"), 32768u);
    EXPECT_EQ(platform::system::ParseCacheSize("1024K"), 1048576u);
    EXPECT_EQ(platform::system::ParseCacheSize("16M"), 16777216u);
    EXPECT_EQ(platform::system::ParseCacheSize("512"), 512u);
    EXPECT_EQ(platform::system::ParseCacheSize("K"), 0u);

    // A made-up cache folder: level 1 data and instruction, a shared level 2.
    char root[] = "/tmp/cachesXXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    auto write = [&](const std::string& index, const char* level, const char* type, const char* size,
                     const char* shared) {
        const std::string dir = std::string(root) + "/" + index;
        mkdir(dir.c_str(), 0700);
        std::ofstream(dir + "/level") << level << "\n";
        std::ofstream(dir + "/type") << type << "\n";
        std::ofstream(dir + "/size") << size << "\n";
        std::ofstream(dir + "/shared_cpu_list") << shared << "\n";
    };
    write("index0", "1", "Data", "48K", "0,8");
    write("index1", "1", "Instruction", "32K", "0,8");
    write("index2", "2", "Unified", "2048K", "0-3,8-11");
    platform::system::CacheHierarchy caches;
    EXPECT_TRUE(platform::system::ReadCacheHierarchy(caches, root));
    EXPECT_EQ(caches.sharing[1], 2u);
    EXPECT_EQ(caches.size[1], 48u * 1024);
    EXPECT_EQ(caches.sharing[2], 8u);
    EXPECT_EQ(caches.size[2], 2048u * 1024);
    EXPECT_EQ(caches.sharing[3], 0u);
    EXPECT_FALSE(platform::system::ReadCacheHierarchy(caches, std::string(root) + "/none"));
    EXPECT_GT(caches.sharing[0], 0u);
    std::string command = std::string("rm -rf ") + root;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

