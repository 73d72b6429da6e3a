#include "render/InstanceBufferManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PRenderInterface.h"

using namespace vorn;

namespace {

const ZNDX::PRenderStreamDefinition kStreams[] = {
    {ZNDX::PDataType::getIdByName("float4"), ZNDX::PRenderDataType::find("Instanced0")},
    {ZNDX::PDataType::getIdByName("uchar4"), ZNDX::PRenderDataType::find("Instanced1")},
};

class InstanceBufferTest : public testing::TestWithParam<bool> {
protected:
    InstanceBufferTest() {
        ZNDX::PResult result = ZNDX::PRESULT_OK;
        database = ZNDX::PDatabase::create(("instances" + std::to_string(GetParam())).c_str(), nullptr, &result);
    }
    ~InstanceBufferTest() override { ZNDX::unload(database); }

    ZNDX::PRenderInterface renderInterface;
    unsigned int database = 0;
};

TEST_P(InstanceBufferTest, SectionsFollowEachOtherAndTheFrameDrawsWhatWasWritten) {
    InstanceBufferManager manager(renderInterface, database, GetParam());
    ZNDX::PDataBlock* block = manager.getDataBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->isType(ZNDX::PDataBlockBuffered::s_element), !GetParam());
    EXPECT_FALSE(manager.finalise());  // nothing reserved
    ASSERT_TRUE(manager.initialise(kStreams, 2, 8));
    EXPECT_EQ(manager.getStride(), 20u);
    EXPECT_TRUE(block->getIsDynamic());
    EXPECT_EQ(block->getLocalData(), GetParam());

    manager.reserveBufferSpace(20);
    manager.reserveBufferSpace(5);
    ASSERT_TRUE(manager.finalise());
    EXPECT_TRUE(manager.isBound());
    manager.reserveBufferSpace(100);  // ignored once bound
    EXPECT_EQ(manager.getReserved(), 25u);
    EXPECT_EQ(block->getElementCapacity(), 25u);

    unsigned int expectedFirst = 0;
    for (unsigned int count : {10u, 5u, 7u}) {
        unsigned int first = 99;
        auto* section = static_cast<std::uint8_t*>(manager.lockReservedSection(count, first));
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(first, expectedFirst);
        std::memset(section, int(count), count * manager.getStride());  // stays inside the block (ASan)
        manager.unlockReservedSection();
        expectedFirst += count;
    }
    // 22 written; 4 more would pass the 25 reserved.
    unsigned int first = 0;
    EXPECT_EQ(manager.lockReservedSection(4, first), nullptr);
    manager.unlockReservedSection();
    EXPECT_EQ(manager.getFill(), 22u);

    manager.prepareForRender();
    EXPECT_EQ(block->getElementCount(), 22u);
    EXPECT_EQ(manager.getFill(), 0u);
    ASSERT_NE(manager.lockReservedSection(3, first), nullptr);
    EXPECT_EQ(first, 0u);
    manager.unlockReservedSection();
    manager.prepareForRender();
    EXPECT_EQ(block->getElementCount(), 3u);

    EXPECT_TRUE(manager.unload());
    EXPECT_FALSE(manager.isBound());
    EXPECT_EQ(block->getElementCount(), 0u);
    EXPECT_EQ(block->getBinding(), nullptr);
    EXPECT_EQ(renderInterface.getBoundCount(), 0u);
    EXPECT_EQ(manager.getReserved(), 0u);
}

TEST_P(InstanceBufferTest, TheDestructorTakesTheBlockOutOfItsDatabase) {
    {
        InstanceBufferManager manager(renderInterface, database, GetParam());
        manager.initialise(kStreams, 1, 4);
        manager.reserveBufferSpace(4);
        ASSERT_TRUE(manager.finalise());
        EXPECT_NE(ZNDX::PLinkResolver::checkIfLoaded(database)->getObject("instanceBuffer"), nullptr);
    }
    EXPECT_EQ(ZNDX::PLinkResolver::checkIfLoaded(database)->getObject("instanceBuffer"), nullptr);
    EXPECT_EQ(renderInterface.getBoundCount(), 0u);
    // A manager whose database went first leaves nothing behind.
    auto* orphan = new InstanceBufferManager(renderInterface, database, GetParam());
    ZNDX::unload(database);
    delete orphan;
}

INSTANTIATE_TEST_SUITE_P(LocalAndBuffered, InstanceBufferTest, testing::Bool());

}  // namespace
