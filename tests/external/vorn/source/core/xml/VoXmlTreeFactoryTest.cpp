#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VoXmlTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "core/xml/VoXmlTreePreProcessed.h"
#include "core/xml/VoXmlUtility.h"
#include "core/xml/VoXmlWriter.h"

using namespace vorn;
using namespace voxmltest;

namespace {

using Bytes = std::vector<std::uint8_t>;
using PP = VoXmlTreePreProcessed;

void putWord(Bytes& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(word >> (8 * i)));
}
Bytes chunk(std::uint32_t id, const Bytes& payload) {
    Bytes out;
    putWord(out, id);
    putWord(out, std::uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Image {
    std::vector<std::string> strings;
    std::vector<std::vector<std::int32_t>> nodes;   // six fields each
    std::vector<std::vector<std::int32_t>> attributes;  // two fields each
    int offsetsPadding = 0;  // bytes added to the offsets chunk

    Bytes stringTable() const {
        Bytes data, offsets;
        for (const std::string& s : strings) {
            putWord(offsets, std::uint32_t(data.size()));
            data.insert(data.end(), s.begin(), s.end());
            data.push_back(0);
        }
        offsets.resize(offsets.size() + offsetsPadding, 0);
        return chunk(PP::kChunkStrings, chunk(PP::kChunkStringData, data) + chunk(PP::kChunkStringOffsets, offsets));
    }
    static Bytes records(std::uint32_t id, const std::vector<std::vector<std::int32_t>>& rows) {
        Bytes payload;
        for (const auto& row : rows)
            for (std::int32_t field : row) putWord(payload, std::uint32_t(field));
        return chunk(id, payload);
    }
    Bytes build() const {
        return chunk(PP::kChunkImage,
                     stringTable() + records(PP::kChunkNodes, nodes) + records(PP::kChunkAttributes, attributes));
    }
};

// <root id="r"><item name="a">hello</item><item name="b"/><other/></root>
Image sampleImage() {
    Image image;
    image.strings = {"", "root", "id", "r", "item", "name", "a", "hello", "b", "other"};
    image.nodes = {{1, 0, 1, 0, 3, 1}, {4, 7, 1, 1, 0, 0}, {4, -1, 1, 2, 0, 0}, {9, 0, 0, 0, 0, 0}};
    image.attributes = {{2, 3}, {5, 6}, {5, 8}};
    return image;
}

const char kSampleText[] = "<root id=\"r\"><item name=\"a\">hello</item><item name=\"b\"/><other/></root>";

// Elements with their attributes, walked the same way on any tree.
void dumpElement(const VoXmlTreeIterator& element, std::string& out) {
    out += std::string("B ") + element.getName() + "\n";
    for (VoXmlTreeIterator a = element.enumChildren(VoXmlTreeNodeType::Attribute, nullptr); a.isValid(); a.next())
        out += std::string("A ") + a.getName() + "=" + a.getValue() + "\n";
    const char* text = element.getElementText();
    if (text && *text) out += std::string("T ") + text + "\n";
    for (VoXmlTreeIterator c = element.enumChildren(VoXmlTreeNodeType::Element, nullptr); c.isValid(); c.next())
        dumpElement(c, out);
    out += "E\n";
}

class VoXmlTreeFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { VoXmlTreeFactory::clearCreators(); }
    void TearDown() override { VoXmlTreeFactory::clearCreators(); }
    static void registerBoth() {
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed);
    }
};

struct TestVector {
    float x = 0, y = 0, z = 0, w = 0;
    void setX(float v) { x = v; }
    void setY(float v) { y = v; }
    void setZ(float v) { z = v; }
    void setW(float v) { w = v; }
};

}  // namespace

TEST_F(VoXmlTreeFactoryTest, CreatorsRecogniseTextBinaryAndImages) {
    VoMemorySystem counted(VoAllocInitialiser("factory_test"));
    VoXmlTreeFactory factory;
    const Bytes image = sampleImage().build();
    {
        VoErrnoCatch caught;
        EXPECT_EQ(factory.open(counted, kSampleText, sizeof kSampleText - 1), VO_ENOENT);
        EXPECT_EQ(caught.m_errno, VO_ENOENT);
        EXPECT_FALSE(factory.getIterator().isValid());
    }
    registerBoth();

    GrowingStream binary;
    {
        VoXmlBinaryWriter writer(binary, pool(), 512);
        ASSERT_EQ(writer.documentBegin(VoEndianType::Little), VO_EOK);
        ASSERT_EQ(writer.elementBegin("root"), VO_EOK);
        ASSERT_EQ(writer.elementAttribute("id", "r"), VO_EOK);
        ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    }
    ASSERT_EQ(factory.open(counted, kSampleText, sizeof kSampleText - 1), VO_EOK);
    EXPECT_NE(dynamic_cast<VoXmlTree*>(factory.getTree()), nullptr);
    std::string parsedDump;
    dumpElement(factory.getIterator(), parsedDump);
    EXPECT_GT(counted.getSizeUsed(), 0u);

    ASSERT_EQ(factory.open(counted, binary.data.data(), binary.data.size()), VO_EOK);
    EXPECT_NE(dynamic_cast<VoXmlTree*>(factory.getTree()), nullptr);
    EXPECT_STREQ(factory.getIterator().getAttribute("id"), "r");

    ASSERT_EQ(factory.open(counted, image.data(), image.size()), VO_EOK);
    EXPECT_NE(dynamic_cast<VoXmlTreePreProcessed*>(factory.getTree()), nullptr);
    std::string imageDump;
    dumpElement(factory.getIterator(), imageDump);
    // The image walks like the parsed text of the same document.
    EXPECT_EQ(imageDump, parsedDump);
    EXPECT_EQ(imageDump, "B root\nA id=r\nB item\nA name=a\nT hello\nE\nB item\nA name=b\nE\nB other\nE\nE\n");

    // Data nobody accepts: the previous tree is gone all the same.
    const char garbage[] = "not xml at all <<<";
    EXPECT_EQ(factory.open(counted, garbage, sizeof garbage - 1), VO_ENOENT);
    EXPECT_EQ(factory.getTree(), nullptr);
    EXPECT_EQ(counted.getSizeUsed(), 0u);

    ASSERT_EQ(factory.open(counted, kSampleText, sizeof kSampleText - 1), VO_EOK);
    factory.close();
    EXPECT_FALSE(factory.getIterator().isValid());
    EXPECT_EQ(counted.getSizeUsed(), 0u);
}

TEST_F(VoXmlTreeFactoryTest, ParsedTreeOwnsItsStrings) {
    registerBoth();
    VoXmlTreeFactory factory;
    std::string document = kSampleText;
    ASSERT_EQ(factory.open(pool(), document.data(), document.size()), VO_EOK);
    std::fill(document.begin(), document.end(), 'x');
    EXPECT_STREQ(factory.getIterator().getName(), "root");
    EXPECT_STREQ(factory.getIterator().getAttribute("id"), "r");
}

TEST_F(VoXmlTreeFactoryTest, InvalidImagesAreRefused) {
    registerBoth();
    struct Case {
        const char* what;
        Bytes data;
    };
    Image badOffsets = sampleImage();
    badOffsets.offsetsPadding = 2;
    Image noNodes = sampleImage();
    noNodes.nodes.clear();
    Image noStrings = sampleImage();
    noStrings.strings.clear();
    Bytes truncated = sampleImage().build();
    truncated.resize(truncated.size() - 1);
    Bytes wrongId = sampleImage().build();
    wrongId[0] ^= 1;
    Bytes nodesNotWhole = chunk(PP::kChunkImage, sampleImage().stringTable() + chunk(PP::kChunkNodes, Bytes(25, 0)));
    const Case cases[] = {{"offsets not a multiple of 4", badOffsets.build()},
                          {"no node records", noNodes.build()},
                          {"no strings", noStrings.build()},
                          {"shorter than the image chunk", truncated},
                          {"wrong id", wrongId},
                          {"node chunk not a multiple of 24", nodesNotWhole},
                          {"header only", Bytes{0x1A, 0x22, 0x52, 0x72, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoXmlTreePreProcessed tree;
        VoErrnoCatch caught;
        EXPECT_EQ(tree.open(c.data.data(), c.data.size()), VO_EIO);
        EXPECT_FALSE(tree.getIterator().isValid());
        EXPECT_EQ(VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed(pool(), c.data.data(), c.data.size()), nullptr);
        // The parser is tried next and refuses it too.
        VoXmlTreeFactory factory;
        EXPECT_EQ(factory.open(pool(), c.data.data(), c.data.size()), VO_ENOENT);
    }

    // A later chunk of one id replaces an earlier one; a chunk running past
    // its parent ends the scan; attribute records are optional.
    const Image sample = sampleImage();
    Bytes late = chunk(PP::kChunkImage, sample.stringTable() + Image::records(PP::kChunkNodes, {{9, 0, 0, 0, 0, 0}}) +
                                            Image::records(PP::kChunkNodes, sample.nodes));
    Bytes overrun = chunk(PP::kChunkNodes, Bytes(24, 0));
    overrun[4] = 48;  // claims more than is there
    late = chunk(PP::kChunkImage, Bytes(late.begin() + 8, late.end()) + overrun);
    VoXmlTreePreProcessed tree;
    ASSERT_EQ(tree.open(late.data(), late.size()), VO_EOK);
    EXPECT_STREQ(tree.getIterator().getName(), "root");
    EXPECT_FALSE(tree.getIterator().enumChildren(VoXmlTreeNodeType::Attribute, nullptr).isValid());
}

TEST_F(VoXmlTreeFactoryTest, PreProcessedIterators) {
    Image image = sampleImage();
    // A fourth child whose name is outside the string table.
    image.nodes[0][4] = 4;
    image.nodes.push_back({99, 0, 0, 0, 0, 0});
    // An element whose children lie outside the records.
    image.nodes[3] = {9, 0, 0, 0, 5, 2};
    const Bytes data = image.build();
    VoXmlTreePreProcessed tree;
    ASSERT_EQ(tree.open(data.data(), data.size()), VO_EOK);

    VoXmlTreeIterator root = tree.getIterator();
    ASSERT_TRUE(root.isValid());
    EXPECT_STREQ(root.getName(), "root");
    EXPECT_EQ(root.getValue(), nullptr);
    EXPECT_FALSE(root.enumChildren(VoXmlTreeNodeType::Any, nullptr).isValid());
    EXPECT_FALSE(root.enumChildren(VoXmlTreeNodeType::Comment, nullptr).isValid());
    EXPECT_FALSE(VoXmlTreeIterator(root).next());

    VoXmlTreeIterator item = root.enumChildren(VoXmlTreeNodeType::Element, "item");
    ASSERT_TRUE(item.isValid());
    EXPECT_EQ(item.getValue(), nullptr);
    EXPECT_STREQ(item.getElementText(), "hello");
    EXPECT_STREQ(item.getAttribute("name"), "a");
    VoXmlTreeIterator text = item.enumChildren(VoXmlTreeNodeType::Text, nullptr);
    EXPECT_EQ(text.getName(), nullptr);
    EXPECT_FALSE(text.enumChildren(VoXmlTreeNodeType::Attribute, nullptr).isValid());
    EXPECT_FALSE(text.next());
    VoXmlTreeIterator attribute = item.enumChildren(VoXmlTreeNodeType::Attribute, "name");
    EXPECT_STREQ(attribute.getName(), "name");
    EXPECT_FALSE(attribute.enumChildren(VoXmlTreeNodeType::Text, nullptr).isValid());

    ASSERT_TRUE(item.next());
    EXPECT_STREQ(item.getAttribute("name"), "b");
    // A value index of -1: the text iterator exists, its value does not.
    EXPECT_TRUE(item.enumChildren(VoXmlTreeNodeType::Text, nullptr).isValid());
    EXPECT_EQ(item.getElementText(), nullptr);
    {
        // The record with a bad name is reported and passed over.
        VoErrnoCatch caught;
        EXPECT_FALSE(item.next());
        EXPECT_EQ(caught.m_errno, VO_EDOOFUS);
    }
    VoXmlTreeIterator other = root.enumChildren(VoXmlTreeNodeType::Element, "other");
    ASSERT_TRUE(other.isValid());
    EXPECT_EQ(tree.getType(other), VoXmlTreeNodeType::Element);
    EXPECT_FALSE(other.enumChildren(VoXmlTreeNodeType::Element, nullptr).isValid());

    // Unfiltered, the bad name is no obstacle: four children.
    int count = 0;
    for (VoXmlTreeIterator c = root.enumChildren(VoXmlTreeNodeType::Element, nullptr); c.isValid(); c.next()) ++count;
    EXPECT_EQ(count, 4);
}

TEST_F(VoXmlTreeFactoryTest, ColoursAndVectors) {
    registerBoth();
    const char document[] =
        "<light c=\"1 0.5 0\" v3=\"1.5 -2 3\" v4=\"1 2 3 4\" three=\"1 2 3\" two=\"1 2\" word=\"a b c\"/>";
    VoXmlTreeFactory factory;
    ASSERT_EQ(factory.open(pool(), document, sizeof document - 1), VO_EOK);
    VoColour colour(0x01020304);
    {
    VoXmlTreeIterator light = factory.getIterator();

    ASSERT_TRUE(XmlUtility::getColour(light, "c", colour));
    EXPECT_EQ(colour.argb, 0xFFFF7F00u);
    colour = VoColour(0x01020304);
    EXPECT_FALSE(XmlUtility::getColour(light, "missing", colour));
    EXPECT_FALSE(XmlUtility::getColour(light, "two", colour));
    EXPECT_FALSE(XmlUtility::getColour(light, nullptr, colour));
    EXPECT_EQ(colour.argb, 0x01020304u);

    TestVector v{9, 9, 9, 9};
    ASSERT_TRUE(XmlUtility::getVector3(light, "v3", v));
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 9.0f);
    EXPECT_FALSE(XmlUtility::getVector4(light, "three", v));
    EXPECT_FALSE(XmlUtility::getVector3(light, "word", v));
    EXPECT_EQ(v.x, 1.5f);
    ASSERT_TRUE(XmlUtility::getVector4(light, "v4", v));
    EXPECT_EQ(v.w, 4.0f);
    }

    // Written and read back: 128 becomes 0.50196, which reads as 127.
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 768);
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("light"), VO_EOK);
    EXPECT_FALSE(XmlUtility::putColour(writer, nullptr, VoColour(0)));
    EXPECT_TRUE(XmlUtility::putColour(writer, "colour", VoColour::fromChannels(7, 128, 128, 128)));
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    const std::string written(out.data.begin(), out.data.end());
    EXPECT_NE(written.find("colour=\"0.50196 0.50196 0.50196\""), std::string::npos) << written;
    ASSERT_EQ(factory.open(pool(), written.data(), written.size()), VO_EOK);
    VoXmlTreeIterator back = factory.getIterator();
    ASSERT_TRUE(XmlUtility::getColour(back, "colour", colour));
    EXPECT_EQ(colour.argb, 0xFF7F7F7Fu);
}
