// Dictionaries nested deeper than any real record, as data from outside may
// be: every reader stops at the nesting bound with VO_EIO instead of
// recursing until the stack runs out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlTree.h"
#include "core/xml/VoXmlTreeFactory.h"

using namespace vorn;

namespace {

// `depth` dictionaries inside the outermost one, the innermost empty.
std::vector<std::uint8_t> binaryNest(unsigned depth) {
    std::vector<std::uint8_t> out;
    for (unsigned i = 0; i < depth; ++i) out.insert(out.end(), {1, 0, 0, 0, 1, 'k', 'v', 'd', 'i', 'c'});
    out.insert(out.end(), {0, 0, 0, 0});
    return out;
}

std::string xmlNest(unsigned depth) {
    std::string out = "<r>";
    for (unsigned i = 0; i < depth; ++i) out += "<values name=\"k\">";
    for (unsigned i = 0; i < depth; ++i) out += "</values>";
    return out + "</r>";
}

unsigned depthOf(const VoValueDictionary& d) {
    unsigned depth = 0;
    for (const VoValueDictionary* level = d.getDictionary("k"); level; level = level->getDictionary("k")) ++depth;
    return depth;
}

class Nesting : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(pool.getSizeUsed(), 0u); }
    VoMemorySystem pool{VoAllocInitialiser(0, "nesting", nullptr)};
};

constexpr unsigned c_deepest = VoTypeNestingGuard::c_maximumDepth - 1;  // inside the outermost

}  // namespace

TEST_F(Nesting, BinaryDictionaries) {
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        for (unsigned depth : {c_deepest, c_deepest + 1, 200000u}) {
            std::vector<std::uint8_t> bytes = binaryNest(depth);
            if (order == VoEndianType::Big)
                for (std::size_t i = 0; i + 4 <= bytes.size(); i += 10) std::swap(bytes[i], bytes[i + 3]);
            VoValueDictionary d(pool);
            VoStreamMemoryRO stream(bytes.data(), bytes.size());
            const VOerrno result = d.readFromStream(stream, order);
            if (depth == c_deepest) {
                EXPECT_EQ(result, VO_EOK);
                EXPECT_EQ(depthOf(d), depth);
            } else {
                EXPECT_EQ(result, VO_EIO) << depth;
            }
        }
    }
}

TEST_F(Nesting, XmlPullReader) {
    for (unsigned depth : {c_deepest, c_deepest + 1, 100000u}) {
        const std::string document = xmlNest(depth);
        VoStreamMemoryRO stream(document.data(), document.size());
        VoXmlTextReader reader(stream, pool, 1 << 22);
        VoXmlNode root;
        ASSERT_EQ(reader.documentBegin(), VO_EOK);
        ASSERT_EQ(reader.nodeBegin(root), VO_EOK);
        VoValueDictionary d(pool);
        VoErrnoCatch caught;
        const VOerrno result = d.readXmlNodeRecursive(reader);
        if (depth == c_deepest) {
            EXPECT_EQ(result, VO_EOK);
            EXPECT_EQ(depthOf(d), depth);
        } else {
            EXPECT_EQ(result, VO_EIO) << depth;
            EXPECT_EQ(caught.m_errno, VO_EIO);
            EXPECT_EQ(depthOf(d), c_deepest + 1) << "the levels read so far stay, the last one empty";
        }
    }
}

TEST_F(Nesting, XmlTree) {
    VoXmlTreeFactory::clearCreators();
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    for (unsigned depth : {c_deepest, c_deepest + 1, 2000u}) {
        const std::string document = xmlNest(depth);
        VoXmlTreeFactory factory;
        ASSERT_EQ(factory.open(pool, document.data(), document.size()), VO_EOK);
        VoValueDictionary d(pool);
        const VOerrno result = d.readXmlTreeIterator(factory.getIterator());
        EXPECT_EQ(result, depth == c_deepest ? VO_EOK : VO_EIO) << depth;
        EXPECT_EQ(depthOf(d), depth == c_deepest ? c_deepest : c_deepest + 1);
    }
    VoXmlTreeFactory::clearCreators();
}
