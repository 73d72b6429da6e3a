#include "global/VoGlobalStorageManager.h"

#include <gtest/gtest.h>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageManager.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"

using namespace vorn;

namespace {

class Pool : public VoMemorySystem {
public:
    explicit Pool(const char* name) : VoMemorySystem(VoAllocInitialiser(0, name, nullptr)) {}
};

}  // namespace

TEST(VoGlobalStorageManager, TheFirstInitialiseWins) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoGlobalStorageManager::initialise(pool, true);
    VoStorageManager* first = VoGlobalStorageManager::it();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VoGlobalStorageManager::getPool(), &pool);

    static Pool other("global_test_other");  // outlives the check, never used
    VoGlobalStorageManager::initialise(other, false);
    EXPECT_EQ(VoGlobalStorageManager::it(), first);
    EXPECT_EQ(VoGlobalStorageManager::getPool(), &pool);
    EXPECT_EQ(other.getSizeUsed(), 0u);
}

TEST(VoGlobalZNDXStorageInterface, TheFirstInitialiseWins) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoGlobalStorageManager::initialise(pool, true);
    static VoWorkerSet workers(pool, 16);
    EXPECT_EQ(VoGlobalZNDXStorageInterface::it(), nullptr);
    VoGlobalZNDXStorageInterface::initialise(pool, *VoGlobalStorageManager::it(), workers, "zndx", 65536, pool);
    VoZNDXStorageInterface* first = VoGlobalZNDXStorageInterface::it();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName(), "zndx");
    EXPECT_EQ(first->getBufferSize(), 65536u);
    EXPECT_EQ(&first->getStorageManager(), VoGlobalStorageManager::it());
    EXPECT_EQ(&first->getWorkerSet(), &workers);

    VoGlobalZNDXStorageInterface::initialise(pool, *VoGlobalStorageManager::it(), workers, "again", 1, pool);
    EXPECT_EQ(VoGlobalZNDXStorageInterface::it(), first);
    EXPECT_STREQ(first->getName(), "zndx");
}
