#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "savegame/CollectionManager.h"
#include "savegame/Component.h"

using namespace vorn;
using voRacing::savegame::CollectionManager;
using voRacing::savegame::Component;

namespace {

class Empty : public Component {
public:
    explicit Empty(const char* name) : Component(name, *VoMemorySystem::getSingleton()) {}
    VOerrno serialise(VoSerialiseBuffer&) override { return VO_EOK; }
    VOerrno deserialise(VoSerialiseBuffer&, std::uint8_t) override { return VO_EOK; }
    VOerrno reset() override { return VO_EOK; }
};

}  // namespace

// Registration needs the collection (22 without it), takes a component once
// and lets it go by name; a collection is added once.
TEST(SaveCollections, ComponentsJoinAndLeaveOnlyCollectionsThatExist) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    CollectionManager collections(pool, pool, 856);
    Empty unlocks("Unlocks");
    Empty career("CareerManager");
    EXPECT_EQ(22, collections.registerComponent("profile", unlocks));
    EXPECT_EQ(VO_EINVAL, collections.unregisterComponent("profile", "Unlocks"));

    ASSERT_EQ(VO_EOK, collections.addCollection("profile", "Title", "", "-", true, nullptr, true, true, 0x40000));
    EXPECT_EQ(VO_EEXIST, collections.addCollection("profile", "Title", "", "-", true, nullptr, true, true, 0));
    EXPECT_EQ(VO_EINVAL, collections.addCollection("", "Title", "", "-", true, nullptr, true, true, 0));
    EXPECT_EQ(VO_EOK, collections.registerComponent("profile", unlocks, "failure text"));
    EXPECT_EQ(VO_EEXIST, collections.registerComponent("profile", unlocks));
    EXPECT_EQ(VO_EOK, collections.registerComponent("profile", career));
    EXPECT_EQ(2, collections.getComponentCount("profile"));
    EXPECT_EQ(&career, collections.findComponent("profile", "CareerManager"));

    EXPECT_EQ(VO_EOK, collections.unregisterComponent("profile", "Unlocks"));
    EXPECT_EQ(VO_ENOENT, collections.unregisterComponent("profile", "Unlocks"));
    EXPECT_EQ(nullptr, collections.findComponent("profile", "Unlocks"));
    EXPECT_EQ(&career, collections.findComponent("profile", "CareerManager"));
    EXPECT_EQ(1, collections.getComponentCount("profile"));
}

// The table has room for a fixed number of collections and components.
TEST(SaveCollections, FullTablesRefuseWithNoSpace) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    CollectionManager collections(pool, pool, 856);
    char name[16];
    for (int i = 0; i < CollectionManager::kMaxCollections; ++i) {
        std::snprintf(name, sizeof name, "c%d", i);
        ASSERT_EQ(VO_EOK, collections.addCollection(name, "", "", "", false, nullptr, false, false, 0));
    }
    EXPECT_EQ(VO_ENOSPC, collections.addCollection("one more", "", "", "", false, nullptr, false, false, 0));
    std::vector<std::unique_ptr<Empty>> components;
    for (int i = 0; i <= CollectionManager::kMaxComponents; ++i)
        components.push_back(std::make_unique<Empty>("component"));
    for (int i = 0; i < CollectionManager::kMaxComponents; ++i)
        ASSERT_EQ(VO_EOK, collections.registerComponent("c0", *components[i]));
    EXPECT_EQ(VO_ENOSPC, collections.registerComponent("c0", *components.back()));
}
