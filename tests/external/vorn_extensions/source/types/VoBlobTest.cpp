#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "external/vorn_extensions/source/types/TypeTestSupport.h"

using namespace vorn;
using namespace vorn::typetest;

namespace {

class Blobs : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(pool.getSizeUsed(), 0u) << "buffers and holders went back"; }

    VoBlob::BufferInterface* staticBuffer(void* bytes, std::uint64_t length) {
        return new (pool.allocate(sizeof(VoBlobBufferStatic), alignof(VoBlobBufferStatic)))
            VoBlobBufferStatic(pool, bytes, length);
    }
    static VOerrno read(VoBlob& blob, const std::vector<std::uint8_t>& bytes, std::uint64_t* position = nullptr) {
        VoStreamMemoryRO stream(bytes.data(), bytes.size());
        const VOerrno result = blob.readFromStream(stream, VoEndianType::Little);
        if (position) *position = stream.getPosition();
        return result;
    }
    static std::vector<std::uint8_t> counted(std::uint32_t count, std::size_t present) {
        std::vector<std::uint8_t> out;
        put32(out, count);
        for (std::size_t i = 0; i < present; ++i) out.push_back(static_cast<std::uint8_t>(i + 1));
        return out;
    }

    test::FailingPool pool;
};

}  // namespace

TEST_F(Blobs, ClassIdentities) {
    VoBlob blob(pool);
    ASSERT_NE(blob.getBufferInterface(), nullptr);
    const VoClassID& dynamic = blob.getBufferInterface()->getClassID();
    EXPECT_EQ(&dynamic, &VoBlobBufferDynamic::s_classID);
    EXPECT_TRUE(dynamic.isTypeOf(VoBlob::BufferInterface::s_baseClassID));
    EXPECT_FALSE(dynamic.isTypeOf(VoBlobBufferStatic::s_classID));
    EXPECT_TRUE(VoBlobBufferStatic::s_classID.isTypeOf(VoBlob::BufferInterface::s_baseClassID));
}

TEST_F(Blobs, StaticBufferTakesWhatFitsAndNeverReallocates) {
    std::uint8_t caller[8];
    std::memset(caller, 0xAA, sizeof caller);
    VoBlob blob(pool, staticBuffer(caller, sizeof caller));
    VoBlob::BufferInterface& b = *blob.getBufferInterface();
    EXPECT_EQ(b.getBufferSize(), 8u);
    EXPECT_EQ(b.getBufferUsage(), 0u);

    std::uint64_t position = 0;
    EXPECT_EQ(read(blob, counted(9, 9), &position), VO_ENOBUFS);
    EXPECT_EQ(position, 4u) << "nothing read past the count";
    EXPECT_EQ(caller[0], 0xAA);
    EXPECT_EQ(read(blob, counted(8, 8)), VO_EOK);
    EXPECT_EQ(b.getBufferUsage(), 8u);
    EXPECT_EQ(caller[7], 8);
    EXPECT_EQ(b.getBuffer(), caller);
    b.setBufferUsage(100);
    EXPECT_EQ(b.getBufferUsage(), 8u) << "usage stays within the caller's bytes";

    // Clones share the record: the same bytes, size and usage.
    VoBlob copy(pool);
    copy = blob;
    auto& shared = static_cast<VoBlobBufferStatic&>(*copy.getBufferInterface());
    EXPECT_EQ(shared.getClassID().isTypeOf(VoBlobBufferStatic::s_classID), true);
    EXPECT_EQ(shared.getShareCount(), 2);
    EXPECT_EQ(shared.getBuffer(), caller);
    shared.setBufferUsage(3);
    EXPECT_EQ(b.getBufferUsage(), 3u);
}

TEST_F(Blobs, StaticRecordOutlivesItsFirstOwnerButNotItsLast) {
    std::uint8_t caller[4] = {1, 2, 3, 4};
    VoMemorySystem other(VoAllocInitialiser(0, "clones", nullptr));
    VoBlob::BufferInterface* clone = nullptr;
    {
        VoBlob blob(pool, staticBuffer(caller, sizeof caller));
        blob.getBufferInterface()->setBufferUsage(4);
        clone = blob.getBufferInterface()->clone(other);
        ASSERT_NE(clone, nullptr);
    }
    EXPECT_GT(pool.getSizeUsed(), 0u) << "the record stays while a clone holds it";
    EXPECT_EQ(clone->getBufferUsage(), 4u);
    EXPECT_EQ(clone->getBuffer()[3], 4);
    clone->~BufferInterface();
    other.deallocate(clone);
    EXPECT_EQ(caller[0], 1) << "the caller's bytes are never touched";
    // TearDown: the record went back with the last clone.
}

TEST_F(Blobs, StaticClonesDroppedOnManyThreads) {
    std::uint8_t caller[16] = {};
    VoBlob blob(pool, staticBuffer(caller, sizeof caller));
    // One pool per thread: only the shared record's count is contended.
    std::vector<std::unique_ptr<VoMemorySystem>> pools;
    std::vector<std::vector<VoBlob::BufferInterface*>> clones(8);
    for (int t = 0; t < 8; ++t) {
        pools.push_back(std::make_unique<VoMemorySystem>(VoAllocInitialiser(0, "thread", nullptr)));
        for (int i = 0; i < 16; ++i) clones[t].push_back(blob.getBufferInterface()->clone(*pools[t]));
    }
    EXPECT_EQ(static_cast<VoBlobBufferStatic*>(blob.getBufferInterface())->getShareCount(), 1 + 8 * 16);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (VoBlob::BufferInterface* clone : clones[t]) {
                clone->~BufferInterface();
                pools[t]->deallocate(clone);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(static_cast<VoBlobBufferStatic*>(blob.getBufferInterface())->getShareCount(), 1);
}

TEST_F(Blobs, DynamicBufferGrowsOnlyWhenItMust) {
    VoBlob blob(pool);
    VoBlob::BufferInterface& b = *blob.getBufferInterface();
    EXPECT_EQ(b.getBufferSize(), 0u);
    EXPECT_EQ(b.getBuffer(), nullptr);
    ASSERT_EQ(b.resize(16), VO_EOK);
    b.setBufferUsage(12);
    const std::uint8_t* bytes = b.getBuffer();
    EXPECT_EQ(b.resize(8), VO_EOK);
    EXPECT_EQ(b.getBufferSize(), 16u) << "a smaller size keeps the bytes";
    EXPECT_EQ(b.getBufferUsage(), 0u);
    EXPECT_EQ(b.getBuffer(), bytes);

    pool.failAfter(0);
    EXPECT_EQ(b.resize(32), VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(b.getBufferSize(), 0u);
    EXPECT_EQ(b.getBufferUsage(), 0u);
    EXPECT_EQ(read(blob, counted(5, 5)), VO_EOK) << "usable again afterwards";
    EXPECT_EQ(b.getBufferUsage(), 5u);
    EXPECT_EQ(read(blob, counted(0, 0)), VO_EOK);
    EXPECT_EQ(b.getBufferUsage(), 0u);
}

TEST_F(Blobs, CopiesLiveOnTheCopysPool) {
    VoVariant* value = VoTypeInfo::getTypeFromName("Binary Object")->createValue(pool);
    ASSERT_EQ(read(*value->getValueIf<VoBlob>(), counted(100, 100)), VO_EOK);
    const std::size_t sourceUsed = pool.getSizeUsed();

    VoMemorySystem other(VoAllocInitialiser(0, "copy", nullptr));
    VoVariant* clone = value->createClone(other);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(pool.getSizeUsed(), sourceUsed) << "neither the buffer nor its bytes on the source's pool";
    EXPECT_GE(other.getSizeUsed(), 100u);
    voDestroyVariant(value, pool);
    EXPECT_EQ(describe(*clone), "blob:" + testsupport::Hex(counted(100, 100).data() + 4, 100));
    voDestroyVariant(clone, other);
    EXPECT_EQ(other.getSizeUsed(), 0u);

    // A clone that cannot have its bytes is not made at all.
    VoBlob source(pool);
    ASSERT_EQ(read(source, counted(3, 3)), VO_EOK);
    VoVariantValue<VoBlob> holder(pool);
    holder.setValue(source);
    test::FailingPool tight;
    tight.failAfter(2);  // the variant and the blob's empty buffer, not the copy
    EXPECT_EQ(holder.createClone(tight), nullptr);
    tight.neverFail();
    EXPECT_EQ(tight.getSizeUsed(), 0u);
}

TEST_F(Blobs, CountsPastTheDataOrPastThePool) {
    // A count far past what a memory stream holds fails as the read would,
    // without first growing the buffer.
    VoBlob blob(pool);
    const int before = pool.allocations();
    EXPECT_EQ(read(blob, counted(0xFFFFFFFFu, 3)), VO_EOVERFLOW);
    EXPECT_EQ(read(blob, counted(1000, 999)), VO_EOVERFLOW);
    EXPECT_EQ(pool.allocations(), before);
    EXPECT_EQ(blob.getBufferInterface()->getBufferUsage(), 0u);

    // A stream that hides its length: the pool is asked and refuses.
    CappedPool capped(1 << 20);
    VoBlob network(capped);
    const auto bytes = counted(0xFFFFFFF0u, 8);
    HiddenStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(network.readFromStream(stream, VoEndianType::Little), VO_ENOMEM);
    EXPECT_EQ(network.getBufferInterface()->getBufferSize(), 0u);
    // A count the pool can give but the stream cannot fill.
    const auto some = counted(4096, 8);
    HiddenStream partial(some.data(), some.size());
    EXPECT_EQ(network.readFromStream(partial, VoEndianType::Little), VO_EOVERFLOW);
    EXPECT_EQ(network.getBufferInterface()->getBufferUsage(), 0u) << "usage stays 0 after a failed read";
}

TEST_F(Blobs, BlobWithoutABufferObject) {
    pool.failAfter(0);
    VoBlob blob(pool);
    pool.neverFail();
    EXPECT_EQ(blob.getBufferInterface(), nullptr);
    EXPECT_EQ(read(blob, counted(2, 2)), VO_ENOMEM);
    std::uint8_t memory[8] = {9, 9, 9, 9};
    VoStreamMemory out(memory, sizeof memory);
    EXPECT_EQ(blob.writeToStream(out, VoEndianType::Little), VO_EOK);
    EXPECT_EQ(testsupport::Hex(memory, 4), "00000000") << "written as an empty blob";
    VoBlob other(pool);
    other = blob;
    EXPECT_EQ(other.getBufferInterface(), nullptr);
}

TEST_F(Blobs, UsageTheCountCannotCarryIsRefused) {
    // A buffer claiming more than 2^32 - 1 bytes in use: the 32-bit count
    // would be cut and the record misread, so nothing is written. The bytes
    // themselves are never reached.
    std::uint8_t caller[1] = {};
    VoBlob blob(pool, staticBuffer(caller, std::uint64_t(1) << 33));
    blob.getBufferInterface()->setBufferUsage(std::uint64_t(1) << 32);
    std::uint8_t memory[8] = {};
    VoStreamMemory out(memory, sizeof memory);
    EXPECT_EQ(blob.writeToStream(out, VoEndianType::Little), VO_EFBIG);
    EXPECT_EQ(out.getPosition(), 0u);
}
