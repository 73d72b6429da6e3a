#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "VoXmlTestSupport.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

using namespace vorn;
using namespace voxmltest;

namespace {

struct Parsed {
    explicit Parsed(const std::string& text, unsigned long textCapacity = 4096, bool share = true,
                    unsigned long readerSize = 1 << 16)
        : document(text), stream(document.data(), document.size()), reader(stream, pool(), readerSize),
          tree(pool(), textCapacity, share) {
        result = tree.parseDocument(reader);
    }
    std::string document;
    VoStreamMemoryRO stream;
    VoXmlTextOrBinaryReader reader;
    VoXmlTree tree;
    VOerrno result;
};

const char kDocument[] =
    "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n"
    "<config item=\"attr\" n=\"7\">\n"
    "  <item id=\"0x1F\" a=\"010\" b=\"12abc\" c=\"abc\" d=\"4294967295\" t=\"TRUE\" y=\"yes\"/>\n"
    "  <!-- note -->\n"
    "  <item id=\"2\">first text<![CDATA[raw]]></item>\n"
    "  <other><item id=\"3\"/></other>\n"
    "  <item id=\"4\"/>\n"
    "</config>\n";

}  // namespace

TEST(VoXmlTree, EmptyTreeGivesInvalidIterators) {
    VoXmlTree tree(pool(), 1024, true);
    EXPECT_FALSE(tree.getIterator().isValid());
    EXPECT_EQ(tree.getRootElement(), nullptr);
    VoXmlTreeIterator invalid;
    EXPECT_FALSE(invalid.next());
    EXPECT_FALSE(invalid.enumChildren(VoXmlTreeNodeType::Any, nullptr).isValid());
    EXPECT_EQ(invalid.getName(), nullptr);
    int value = 5;
    VoErrnoCatch caught;
    EXPECT_EQ(invalid.getAttribute("x", value), VO_ENOENT);
    EXPECT_EQ(caught.m_errno, VO_ENOENT);
    EXPECT_EQ(value, 5);
}

TEST(VoXmlTree, IteratorWalksTheDocument) {
    Parsed p(kDocument);
    ASSERT_EQ(p.result, VO_EOK);
    VoXmlTreeIterator it = p.tree.getIterator();
    ASSERT_TRUE(it.isValid());
    // On the style-sheet instruction: no name; its value is the target.
    EXPECT_EQ(it.getName(), nullptr);
    EXPECT_STREQ(it.getValue(), "xml-stylesheet");
    EXPECT_STREQ(it.getAttribute("href"), "s.xsl");
    ASSERT_TRUE(it.next());
    EXPECT_STREQ(it.getName(), "config");
    ASSERT_NE(p.tree.getRootElement(), nullptr);
    EXPECT_STREQ(p.tree.getRootElement()->getName(), "config");

    // Attributes come first among the children.
    EXPECT_STREQ(it.enumChildren(VoXmlTreeNodeType::Any, nullptr).getName(), "item");
    EXPECT_EQ(p.tree.getRootElement()->getChild()->getType(), VoXmlTreeNodeType::Attribute);
    VoXmlTreeIterator items = it.enumChildren(VoXmlTreeNodeType::Element, "item");
    std::string ids;
    for (; items.isValid(); ++items) ids += std::string(items.getAttribute("id")) + ",";
    EXPECT_EQ(ids, "0x1F,2,4,");
    EXPECT_FALSE(it.enumChildren(VoXmlTreeNodeType::Element, "n").isValid());

    VoXmlTreeIterator first = it.enumChildren(VoXmlTreeNodeType::Element, "item");
    VoXmlTreeIterator copy = first;
    VoXmlTreeIterator& advanced = first++;
    EXPECT_EQ(&advanced, &first);
    EXPECT_STREQ(first.getAttribute("id"), "2");
    EXPECT_STREQ(copy.getAttribute("id"), "0x1F");
    EXPECT_STREQ(first.getElementText(), "first text");
    EXPECT_STREQ(first.enumChildren(VoXmlTreeNodeType::CDataSection, nullptr).getName(), "#cdata-section");
    // The reader skipped the comment.
    EXPECT_FALSE(it.enumChildren(VoXmlTreeNodeType::Comment, nullptr).isValid());
}

TEST(VoXmlTree, TypedGetters) {
    Parsed p(kDocument);
    ASSERT_EQ(p.result, VO_EOK);
    VoXmlTreeIterator root = p.tree.getIterator();
    root.next();
    VoXmlTreeIterator item = root.enumChildren(VoXmlTreeNodeType::Element, "item");
    const struct {
        const char* name;
        int expected;
    } ints[] = {{"id", 31}, {"a", 8}, {"b", 12}, {"c", 0}, {"d", -1}};
    for (const auto& c : ints) {
        int value = 99;
        EXPECT_EQ(item.getAttribute(c.name, value), VO_EOK) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
    unsigned short narrow = 1;
    EXPECT_EQ(item.getAttribute("id", narrow), VO_EOK);
    EXPECT_EQ(narrow, 31);
    short missing = 3;
    EXPECT_EQ(item.getAttribute("none", missing), VO_ENOENT);
    EXPECT_EQ(missing, 3);
    bool flag = false;
    EXPECT_EQ(item.enumChildren(VoXmlTreeNodeType::Attribute, "t").getValue(flag), VO_EOK);
    EXPECT_TRUE(flag);
    VoErrnoCatch caught;
    EXPECT_EQ(item.enumChildren(VoXmlTreeNodeType::Attribute, "y").getValue(flag), VO_EDOOFUS);
    EXPECT_EQ(caught.m_errno, VO_EDOOFUS);
    EXPECT_TRUE(flag);
    float f = 0;
    EXPECT_EQ(root.enumChildren(VoXmlTreeNodeType::Attribute, "n").getValue(f), VO_EOK);
    EXPECT_FLOAT_EQ(f, 7.0f);
}

TEST(VoXmlTree, NodeQueries) {
    Parsed p(kDocument);
    ASSERT_EQ(p.result, VO_EOK);
    VoXmlTreeNode* root = p.tree.getRootElement();
    VoArray<VoXmlTreeNode*> found(pool());
    EXPECT_EQ(root->getNamedChildElements("item", found, false), 3u);
    found.clear();
    EXPECT_EQ(root->getNamedChildElements("item", found, true), 4u);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_STREQ(found[2]->getAttribute("id"), "3");
    found.clear();
    EXPECT_EQ(root->getChildrenByType(VoXmlTreeNodeType::Attribute, found, true), 2u + 7 + 1 + 1 + 1);
    VoXmlTreeNode* item = root->getFirstNamedChild("item");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->getFirstNamedSibling("item")->getAttribute("id"), "2");
    VoXmlAttr attr;
    EXPECT_EQ(item->getAttribute("a", attr), VO_EOK);
    EXPECT_STREQ(attr.value, "010");
    EXPECT_EQ(item->getAttribute("zz", attr), VO_EINVAL);
    EXPECT_STREQ(attr.name, "a");
    // Names are interned; with shared values an element's value is its name.
    EXPECT_EQ(item->getName(), item->getFirstNamedSibling("item")->getName());
    EXPECT_EQ(item->getName(), item->getValue());
    Parsed unshared(kDocument, 4096, false);
    VoXmlTreeNode* other = unshared.tree.getRootElement()->getFirstNamedChild("item");
    EXPECT_NE(other->getName(), other->getValue());
    EXPECT_STREQ(other->getName(), other->getValue());
}

TEST(VoXmlTree, SmallTextStoreRepeatsTheLastString) {
    // Room for the empty entry, "root", "alpha", "v" and "one".
    Parsed p("<root><alpha v=\"one\"/><beta v=\"two\"/></root>", 2 + 7 + 8 + 4 + 6);
    EXPECT_EQ(p.result, VO_EOK);
    VoXmlTreeNode* root = p.tree.getRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getName(), "root");
    VoXmlTreeNode* alpha = root->getChild();
    EXPECT_STREQ(alpha->getName(), "alpha");
    EXPECT_STREQ(alpha->getAttribute("v"), "one");
    // Nothing more fits: "beta" and "two" read as "one", the last stored
    // string; "v" was stored already.
    EXPECT_STREQ(alpha->getSibling()->getName(), "one");
    EXPECT_STREQ(alpha->getSibling()->getChild()->getName(), "v");
    EXPECT_STREQ(alpha->getSibling()->getAttribute("v"), "one");
}

TEST(VoXmlTree, FailuresKeepWhatWasReadAndReparsingReplaces) {
    // The mismatch resets the reader inside an unexamined nodeEnd; the next
    // read reports it.
    Parsed p("<root><a/><b></root>");
    EXPECT_EQ(p.result, VO_EIO);
    ASSERT_NE(p.tree.getRootElement(), nullptr);
    EXPECT_STREQ(p.tree.getRootElement()->getChild()->getName(), "a");

    const std::string again = "<other/>";
    VoStreamMemoryRO stream(again.data(), again.size());
    VoXmlTextOrBinaryReader reader(stream, pool(), 4096);
    EXPECT_EQ(p.tree.parseDocument(reader), VO_EOK);
    EXPECT_STREQ(p.tree.getRootElement()->getName(), "other");
    EXPECT_EQ(p.tree.getRootElement()->getChild(), nullptr);
}

TEST(VoXmlTree, DeepAndWideDocumentsNeedNoRecursion) {
    std::string document;
    for (int i = 0; i < 20000; ++i) document += "<n>";
    for (int i = 0; i < 20000; ++i) document += "</n>";
    Parsed deep(document, 4096, true, 1 << 18);
    ASSERT_EQ(deep.result, VO_EOK);
    VoArray<VoXmlTreeNode*> found(pool());
    EXPECT_EQ(deep.tree.getRootElement()->getNamedChildElements("n", found, true), 19999u);

    std::string wide = "<r>";
    for (int i = 0; i < 1000; ++i) wide += "<c i=\"" + std::to_string(i) + "\"/>";
    wide += "</r>";
    Parsed many(wide, 1 << 16);
    ASSERT_EQ(many.result, VO_EOK);
    unsigned count = 0, last = 0;
    for (VoXmlTreeIterator it = many.tree.getIterator().enumChildren(VoXmlTreeNodeType::Element, "c"); it.isValid();
         it.next(), ++count)
        it.getAttribute("i", last);
    EXPECT_EQ(count, 1000u);
    EXPECT_EQ(last, 999u);
}

TEST(VoXmlAttr, StrictNumbers) {
    const struct {
        const char* text;
        VOerrno result;
        int value;
    } ints[] = {
        {"0x", VO_ENOATTR, 0},          {"-", VO_ENOATTR, 0},          {"", VO_ENOATTR, 0},
        {" 1", VO_EILSEQ, 0},           {"+1", VO_EILSEQ, 0},          {"12a", VO_EILSEQ, 0},
        {"123456789012345", VO_EOK, INT_MAX}, {"-7", VO_EOK, -7},      {"0x1f", VO_EOK, 31},
        {"0xFFFFFFFF", VO_EOK, -1},     {"0x80000000", VO_EOK, INT_MIN}, {"-9999999999", VO_EOK, -INT_MAX},
        {"12345678901x", VO_EOK, INT_MAX},
    };
    for (const auto& c : ints) {
        VoXmlAttr attr;
        attr.value = c.text;
        int value = 1234;
        VoErrnoCatch caught;
        EXPECT_EQ(attr.getInt(value), c.result) << c.text;
        EXPECT_EQ(value, c.result == VO_EOK ? c.value : 1234) << c.text;
        EXPECT_EQ(caught.m_errno, VO_EOK) << c.text;
    }
    VoXmlAttr attr;
    unsigned u = 5;
    attr.value = "-12";
    EXPECT_EQ(attr.getUint(u), VO_EOK);
    EXPECT_EQ(u, 0u);
    attr.value = "99999999999";
    EXPECT_EQ(attr.getUint(u), VO_EOK);
    EXPECT_EQ(u, 4294967295u);
    bool b = false;
    attr.value = "true";
    EXPECT_EQ(attr.getBool(b), VO_EOK);
    EXPECT_TRUE(b);
    for (const char* bad : {"1", "TRUE", "yes"}) {
        attr.value = bad;
        EXPECT_EQ(attr.getBool(b), VO_EILSEQ) << bad;
    }
    attr.value = nullptr;
    EXPECT_EQ(attr.getInt(*reinterpret_cast<int*>(&u)), VO_EILSEQ);
    float f = 1;
    attr.value = "junk";
    EXPECT_EQ(attr.getFloat(f), VO_EOK);
    EXPECT_EQ(f, 0.0f);
}

TEST(VoXmlTree, BuildsFromTheBinaryForm) {
    GrowingStream out;
    VoXmlBinaryWriter writer(out, pool(), 256);
    ASSERT_EQ(writer.documentBegin(VoEndianType::Big), VO_EOK);
    ASSERT_EQ(writer.elementBegin("dataset"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("binary"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("processor", "x"), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("binary"), VO_EOK);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    Parsed p(std::string(out.data.begin(), out.data.end()));
    ASSERT_EQ(p.result, VO_EOK);
    VoXmlTreeIterator it = p.tree.getIterator();
    EXPECT_STREQ(it.getName(), "dataset");
    VoXmlTreeIterator binary = it.enumChildren(VoXmlTreeNodeType::Element, "binary");
    EXPECT_STREQ(binary.getAttribute("processor"), "x");
    ASSERT_TRUE(binary.next());
    EXPECT_EQ(binary.getAttribute("processor"), nullptr);
    EXPECT_FALSE(binary.next());
}
