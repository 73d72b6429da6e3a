#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "external/vorn_extensions/source/types/TypeTestSupport.h"

using namespace vorn;
using namespace vorn::typetest;

namespace {

class ValueVectors : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(pool.getSizeUsed(), 0u) << "every element went back"; }

    VoVariant* make(const char* type, const char* text = nullptr) {
        VoVariant* v = VoTypeInfo::getTypeFromName(type)->createValue(pool);
        if (v && text) v->setFromString(text);
        return v;
    }

    test::FailingPool pool;
};

}  // namespace

TEST_F(ValueVectors, TypeDescriptionsJoinTheEngineList) {
    struct {
        const char* name;
        const char* id;
        std::uint32_t guid;
    } types[] = {{"valvect", "vvtr", 0x72747676}, {"Binary Object", "blob", 0x626F6C62}, {"UTC Timestamp", "tutc", 0x63747574}};
    for (const auto& t : types) {
        const VoTypeInfo* byName = VoTypeInfo::getTypeFromName(t.name);
        ASSERT_NE(byName, nullptr) << t.name;
        EXPECT_EQ(byName->getGUID(), t.guid);
        EXPECT_EQ(guidText(t.guid), t.id);
        EXPECT_EQ(VoTypeInfo::getTypeFromGUID(t.guid), byName);
        // No text form.
        VoVariant* v = byName->createValue(pool);
        char buffer[8] = "keep";
        EXPECT_EQ(v->getAsString(buffer, sizeof buffer), VO_EPROCUNAVAIL);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(v->setFromString("1"), VO_EPROCUNAVAIL);
        voDestroyVariant(v, pool);
    }
    EXPECT_EQ(VoTypeInfo::getTypeFromName("binary object"), nullptr) << "names match exactly";

    // The descriptions refuse a variant of another type without touching the stream.
    VoVariant* number = make("int32", "5");
    std::uint8_t memory[16] = {};
    VoStreamMemory stream(memory, sizeof memory);
    for (const auto& t : types) {
        EXPECT_EQ(VoTypeInfo::getTypeFromGUID(t.guid)->writeToStream(*number, stream, VoEndianType::Little), VO_EDOOFUS);
        EXPECT_EQ(VoTypeInfo::getTypeFromGUID(t.guid)->readFromStream(*number, stream, VoEndianType::Little), VO_EDOOFUS);
    }
    EXPECT_EQ(stream.getPosition(), 0u);
    voDestroyVariant(number, pool);
}

TEST_F(ValueVectors, WrittenFormOfAnIntAndABool) {
    VoVariant* top = make("valvect");
    VoValueVector& v = *top->getValueIf<VoValueVector>();
    ASSERT_EQ(v.append(make("int32", "1")), VO_EOK);
    ASSERT_EQ(v.append(make("bool", "true")), VO_EOK);
    EXPECT_EQ(v.getElementCount(), 2u);
    EXPECT_NE(v.getVariant(1), nullptr);
    EXPECT_EQ(v.getVariant(2), nullptr) << "an index equal to the count";

    VOerrno result = VO_EOK;
    auto little = writeValue(*top, VoEndianType::Little, result);
    EXPECT_EQ(testsupport::Hex(little.data(), little.size()), "02000000" "73693332" "01000000" "626f6f6c" "01");
    auto big = writeValue(*top, VoEndianType::Big, result);
    EXPECT_EQ(testsupport::Hex(big.data(), big.size()), "00000002" "73693332" "00000001" "626f6f6c" "01");
    voDestroyVariant(top, pool);
}

TEST_F(ValueVectors, CopiesAreDeepAndSkipWhatCannotBeCloned) {
    VoValueVector source(pool);
    ASSERT_EQ(source.append(make("dstring", "first")), VO_EOK);
    VoVariant* nested = make("valvect");
    ASSERT_EQ(nested->getValueIf<VoValueVector>()->append(make("int16", "7")), VO_EOK);
    ASSERT_EQ(source.append(nested), VO_EOK);
    ASSERT_EQ(source.append(make("float", "2.5")), VO_EOK);

    VoMemorySystem other(VoAllocInitialiser(0, "copy", nullptr));
    {
        VoVariantValue<VoValueVector> copy(other);
        copy.setValue(source);
        source.getVariant(0)->setFromString("changed");
        source.getVariant(1)->getValueIf<VoValueVector>()->getVariant(0)->setFromString("9");
        EXPECT_EQ(describe(copy), "vvtr:[dstr:\"first\",vvtr:[si16:7],fp32:2.5]");
        EXPECT_GT(other.getSizeUsed(), 0u);
        copy.getValue() = copy.getValue();  // itself: unchanged
        EXPECT_EQ(copy.getValue().getElementCount(), 3u);
    }
    EXPECT_EQ(other.getSizeUsed(), 0u) << "the copy lived on its own pool";

    // The second element's clone (the nested vector's variant) cannot be made.
    VoValueVector target(pool);
    ASSERT_EQ(target.append(make("int32", "1")), VO_EOK);
    test::FailingPool tight;
    VoValueVector partial(tight);
    tight.failAfter(4);  // the array, the string variant and its text, the nested vector variant
    partial = source;
    EXPECT_LT(partial.getElementCount(), 3u);
    EXPECT_GE(partial.getElementCount(), 1u);
    tight.neverFail();
    partial.removeAll();
    EXPECT_EQ(partial.getElementCount(), 0u);

    target = source;
    EXPECT_EQ(target.getElementCount(), 3u) << "the old element went, the three copies came";
}

TEST_F(ValueVectors, ReadKeepsElementsBeforeAFailure) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        VOerrno expected;
        std::uint32_t kept;
    };
    auto record = [](std::uint32_t count, std::initializer_list<std::pair<const char*, std::vector<std::uint8_t>>> elements) {
        std::vector<std::uint8_t> out;
        put32(out, count);
        for (const auto& [id, value] : elements) {
            putGuid(out, id);
            out.insert(out.end(), value.begin(), value.end());
        }
        return out;
    };
    const Case cases[] = {
        {"second id unknown", record(2, {{"si32", {1, 0, 0, 0}}, {"zzzz", {1}}}), VO_EIO, 1},
        {"id zero", record(1, {{"\0\0\0\0", {1}}}), VO_EIO, 0},
        {"value cut short", record(2, {{"bool", {1}}, {"si64", {1, 2, 3}}}), VO_EOVERFLOW, 1},
        {"count far past the data", record(1000000, {{"bool", {1}}, {"ui08", {9}}}), VO_EOVERFLOW, 2},
        {"count 2^32 - 1", record(0xFFFFFFFFu, {{"bool", {0}}}), VO_EOVERFLOW, 1},
        {"short name too long", record(1, {{"shnm", {16}}}), VO_EIO, 0},
        {"count itself cut", {1, 0}, VO_EOVERFLOW, 3},
        {"nested dictionary cut", record(1, {{"vdic", {1, 0, 0, 0, 1, 'a', 'b', 'o', 'o'}}}), VO_EOVERFLOW, 0},
    };
    for (const Case& c : cases) {
        VoValueVector v(pool);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(v.append(make("int32", "3")), VO_EOK);
        VoStreamMemoryRO stream(c.bytes.data(), c.bytes.size());
        const int allocationsBefore = pool.allocations();
        VoErrnoCatch caught;
        EXPECT_EQ(v.readFromStream(stream, VoEndianType::Little), c.expected) << c.what;
        EXPECT_EQ(v.getElementCount(), c.kept) << c.what;
        EXPECT_LT(pool.allocations() - allocationsBefore, 16) << c.what << ": nothing reserved for absent data";
        if (c.expected == VO_EIO) {
            EXPECT_EQ(caught.m_errno, VO_EIO) << c.what << ": reported silently";
        }
    }
}

TEST_F(ValueVectors, HugeCountsFailWithoutMemory) {
    // A network stream does not show how much is left: the room for a huge
    // count is asked of the pool, which cannot give it.
    CappedPool capped(1 << 20);
    std::vector<std::uint8_t> bytes;
    put32(bytes, 0x10000000u);
    putGuid(bytes, "bool");
    bytes.push_back(1);
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        std::vector<std::uint8_t> ordered = bytes;
        if (order == VoEndianType::Big) {
            std::swap(ordered[0], ordered[3]);
            std::swap(ordered[1], ordered[2]);
        }
        VoValueVector v(capped);
        HiddenStream stream(ordered.data(), ordered.size());
        EXPECT_EQ(v.readFromStream(stream, order), VO_ENOMEM);
        EXPECT_EQ(v.getElementCount(), 0u);
    }
    EXPECT_EQ(capped.getSizeUsed(), 0u);

    // With a pool that refuses everything, even a small read says so.
    std::vector<std::uint8_t> one;
    put32(one, 1);
    putGuid(one, "bool");
    one.push_back(1);
    VoValueVector v(pool);
    pool.failAfter(0);
    VoStreamMemoryRO stream(one.data(), one.size());
    EXPECT_EQ(v.readFromStream(stream, VoEndianType::Little), VO_ENOMEM);
    pool.neverFail();
    EXPECT_EQ(v.getElementCount(), 0u);
}

TEST_F(ValueVectors, DeepNestingIsBounded) {
    // Vectors in vectors, then dictionaries and vectors in turn, far deeper
    // than any stack would take if each level recursed.
    for (const bool mixed : {false, true}) {
        std::vector<std::uint8_t> bytes;
        const int depth = 200000;
        for (int i = 0; i < depth; ++i) {
            put32(bytes, 1);
            if (mixed && i % 2 == 1) {
                bytes.push_back(1);
                bytes.push_back('k');
            }
            putGuid(bytes, mixed && i % 2 == 0 ? "vdic" : "vvtr");
        }
        put32(bytes, 0);
        for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
            VoValueVector v(pool);
            VoStreamMemoryRO stream(bytes.data(), bytes.size());
            VoErrnoCatch caught;
            EXPECT_EQ(v.readFromStream(stream, order), VO_EIO) << (mixed ? "mixed" : "vectors");
            EXPECT_EQ(caught.m_errno, VO_EIO);
        }
    }

    // Exactly at the bound the read succeeds.
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 1; i < VoTypeNestingGuard::c_maximumDepth; ++i) {
        put32(bytes, 1);
        putGuid(bytes, "vvtr");
    }
    put32(bytes, 0);
    VoValueVector v(pool);
    VoStreamMemoryRO stream(bytes.data(), bytes.size());
    EXPECT_EQ(v.readFromStream(stream, VoEndianType::Little), VO_EOK);
    EXPECT_EQ(stream.getPosition(), bytes.size());
    bytes.insert(bytes.begin(), {1, 0, 0, 0, 'v', 'v', 't', 'r'});
    VoStreamMemoryRO deeper(bytes.data(), bytes.size());
    EXPECT_EQ(v.readFromStream(deeper, VoEndianType::Little), VO_EIO) << "one level more";
}
