#include <gtest/gtest.h>

#include <string>

#include "VoXmlTestSupport.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTextReader.h"

using namespace vorn;
using namespace voxmltest;

namespace {

Walk readText(const std::string& document, bool skipComments = true, unsigned long size = 4096) {
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), size);
    reader.setSkipComments(skipComments);
    return walk(reader);
}

struct Case {
    const char* name;
    std::string document;
    VOerrno begin, walk, end;
    const char* dump;
};

}  // namespace

TEST(VoXmlTextReader, GrammarCases) {
    const Case cases[] = {
        {"empty element", "<a/>", VO_EOK, VO_EOK, VO_EOK, "B a\nE\n"},
        {"declaration, attributes, text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='two'>hi &amp; bye\n</a>", VO_EOK, VO_EOK, VO_EOK,
         "B a\nA x=1\nA y=two\nT hi & bye\n\nE\n"},
        {"whitespace only", "  \n\t ", VO_EOK, VO_EOK, VO_EOK, ""},
        {"byte-order mark", "\xEF\xBB\xBF<a/>", VO_EOK, VO_EOK, VO_EOK, "B a\nE\n"},
        {"doctype refused", "<!DOCTYPE a><a/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"style-sheet instruction passes as declaration", "<?xml-stylesheet href=\"s\"?><a/>", VO_EOK, VO_EOK, VO_EOK,
         "B a\nE\n"},
        {"other first instruction", "<?other a=\"1\"?><a/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"fewer than three bytes", "<a", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"comments skipped", "<a><!-- c --><b/><!----></a>", VO_EOK, VO_EOK, VO_EOK, "B a\nB b\nE\nE\n"},
        {"skipped comment ends only at a clean -->", "<a><!-- x --->y --></a>", VO_EOK, VO_EOK, VO_EOK, "B a\nE\n"},
        {"indentation makes no text", "<a>\n  <b/>\n  <c />\n</a>\n", VO_EOK, VO_EOK, VO_EOK, "B a\nB b\nE\nB c\nE\nE\n"},
        {"text keeps trailing whitespace", "<a>\n  word \n</a>", VO_EOK, VO_EOK, VO_EOK, "B a\nT word \n\nE\n"},
        {"unmatched end tag", "<a></b>", VO_EOK, VO_EILSEQ, VO_EOK, "B a\nE\n"},
        {"space after <", "< a/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"spaces inside end tag", "<a></ a >", VO_EOK, VO_EOK, VO_EOK, "B a\nE\n"},
        {"> inside a value", "<a x=\"1>2\"/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"attribute without =", "<a x/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"attribute without closing quote", "<a x=\"1/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"bad attribute name", "<a 1x=\"1\"/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"bad element name", "<1a/>", VO_EILSEQ, VO_EOK, VO_EOK, ""},
        {"name characters", "<a:b.c-d_e/>", VO_EOK, VO_EOK, VO_EOK, "B a:b.c-d_e\nE\n"},
        {"value spacing and references", "<a x=\" v &lt;&gt;&quot;&apos; \" y = 'q'/>", VO_EOK, VO_EOK, VO_EOK,
         "B a\nA x=v <>\"' \nA y=q\nE\n"},
        {"references decoded once", "<a>&amp;lt;</a>", VO_EOK, VO_EOK, VO_EOK, "B a\nT &lt;\nE\n"},
        {"numeric reference ends the text", "<a>x&#65;y</a>", VO_EOK, VO_EOK, VO_EOK, "B a\nT x\nE\n"},
        {"lone ampersand stays", "<a>x & y</a>", VO_EOK, VO_EOK, VO_EOK, "B a\nT x & y\nE\n"},
        {"ampersand at the very end", "<a>x &am</a>", VO_EOK, VO_EOK, VO_EOK, "B a\nT x &am\nE\n"},
        {"cdata verbatim", "<a><![CDATA[<b>&amp;]]]></a>", VO_EOK, VO_EOK, VO_EOK, "B a\nD <b>&amp;]\nE\n"},
        {"trailing text", "<a>t</a>trailing", VO_EOK, VO_EIO, VO_EOK, "B a\nT t\nE\n"},
        {"trailing element is another top-level node", "<a/><b/>", VO_EOK, VO_EOK, VO_EOK, "B a\nE\nB b\nE\n"},
        {"end tag at document level", "<a/></a>", VO_EOK, VO_EILSEQ, VO_EOK, "B a\nE\n"},
        {"truncated inside a child", "<a><b>", VO_EOK, VO_EILSEQ, VO_EOK, "B a\nB b\nE\n"},
        {"truncated inside a tag", "<a><b x=\"1", VO_EOK, VO_EIO, VO_EOK, "B a\n"},
        {"zero byte ends the input", std::string("<a>\0</a>", 8), VO_EOK, VO_EILSEQ, VO_EOK, "B a\nE\n"},
        {"top-level text", "hello <a/>", VO_EOK, VO_EOK, VO_EOK, "T hello \nB a\nE\n"},
        {"utf-8 passes through", "<a n=\"\xC3\xA9\">\xE6\x97\xA5</a>", VO_EOK, VO_EOK, VO_EOK,
         "B a\nA n=\xC3\xA9\nT \xE6\x97\xA5\nE\n"},
        // Text read as bytes: UTF-16 meets a zero byte inside its first construct.
        {"utf-16 refused", std::string("\xFF\xFE<\0a\0/\0>\0", 10), VO_EOK, VO_EIO, VO_EOK, "T \xFF\xFE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w = readText(c.document);
        EXPECT_EQ(w.begin, c.begin);
        EXPECT_EQ(w.walk, c.walk);
        EXPECT_EQ(w.end, c.end);
        EXPECT_EQ(w.dump, c.dump);
    }
}

TEST(VoXmlTextReader, CommentsArriveDecodedWhenNotSkipped) {
    const Walk w = readText("<a><!-- x &amp; y --->text</a>", false);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.dump, "B a\nC  x & y -\nT text\nE\n");
}

TEST(VoXmlTextReader, EmptyElementsHaveNoChildren) {
    const std::string document = "<r><a/><b /></r>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1024);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    for (const char* name : {"a", "b"}) {
        ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
        EXPECT_STREQ(node.text, name);
        EXPECT_FALSE(node.isOpen);
        VoXmlNode child;
        EXPECT_EQ(reader.nodeBegin(child), VO_ENOMSG);
        EXPECT_EQ(reader.getDepth(), 2u);
        EXPECT_EQ(reader.nodeEnd(), VO_EOK);
    }
    EXPECT_EQ(reader.nodeEnd(), VO_EOK);
    EXPECT_EQ(reader.documentEnd(), VO_EOK);
}

TEST(VoXmlTextReader, FindSkipsSiblingsWithTheirChildren) {
    const std::string document = "<r><x><y/></x><y k=\"1\"><z/></y><y k=\"2\"/><w/></r>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1024);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeFind(node, VoXmlNodeType::Element, "r"), VO_EOK);
    VoXmlAttr attr;
    for (const char* k : {"1", "2"}) {
        ASSERT_EQ(reader.nodeFind(node, VoXmlNodeType::Element, "y"), VO_EOK);
        EXPECT_EQ(reader.getDepth(), 2u);
        ASSERT_EQ(reader.attributeFind(attr, "k"), VO_EOK);
        EXPECT_STREQ(attr.value, k);
        VoXmlAttr again;
        ASSERT_EQ(reader.attributeCurrent(again), VO_EOK);
        EXPECT_STREQ(again.name, "k");
        EXPECT_EQ(reader.attributeNext(attr), VO_ENOMSG);
        ASSERT_EQ(reader.nodeEnd(), VO_EOK);
    }
    {
        VoErrnoCatch caught;
        EXPECT_EQ(reader.nodeFind(node, VoXmlNodeType::Element, "y"), VO_ENOMSG);
        EXPECT_EQ(caught.m_errno, VO_ENOMSG);
    }
    EXPECT_EQ(reader.nodeCurrent(node), VO_ENOMSG);
    ASSERT_EQ(reader.nodeEnd(), VO_EOK);
    EXPECT_EQ(reader.documentEnd(), VO_EOK);
}

TEST(VoXmlTextReader, FailuresResetAndTellWhereTheConstructBegan) {
    const std::string document = "<a>\n  <b 1x=\"2\"/></a>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1024);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    EXPECT_EQ(reader.nodeBegin(node), VO_EILSEQ);
    EXPECT_EQ(reader.getLine(), 2u);
    EXPECT_EQ(reader.getColumn(), 3u);
    VoXmlAttr attr;
    EXPECT_EQ(reader.nodeBegin(node), VO_EIO);
    EXPECT_EQ(reader.nodeEnd(), VO_EIO);
    EXPECT_EQ(reader.attributeNext(attr), VO_EIO);
    EXPECT_EQ(reader.documentEnd(), VO_EIO);
    EXPECT_EQ(reader.getDepth(), 0u);
}

TEST(VoXmlTextReader, RecordsThatDoNotFitFailWithoutLosingTheReader) {
    // A huge value: beyond the 16-bit record length however large the stack.
    const std::string big = "<a v=\"" + std::string(100000, 'x') + "\"/>";
    {
        VoErrnoCatch caught;
        VoStreamMemoryRO stream(big.data(), big.size());
        VoXmlTextReader reader(stream, pool(), 1 << 20);
        EXPECT_EQ(reader.documentBegin(), VO_EILSEQ);
    }
    // The same document within a fitting record reads back whole.
    const std::string fits = "<a v=\"" + std::string(60000, 'x') + "\"/>";
    Walk w = readText(fits, true, 1 << 16);
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.dump.size(), std::string("B a\nA v=\nE\n").size() + 60000);
    // Too small a stack: VO_EIO after VO_EOVERFLOW.
    const std::string nested = "<a><b><c><d><e/></d></c></b></a>";
    VoStreamMemoryRO stream(nested.data(), nested.size());
    VoXmlTextReader reader(stream, pool(), 16);
    VoErrnoCatch caught;
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    VOerrno result = VO_EOK;
    for (int i = 0; i < 5 && result == VO_EOK; ++i) result = reader.nodeBegin(node);
    EXPECT_EQ(result, VO_EIO);
    EXPECT_EQ(reader.nodeBegin(node), VO_EIO);
}

TEST(VoXmlTextReader, DeepNestingIsSkippedWithoutRecursion) {
    const int levels = 20000;
    std::string document;
    for (int i = 0; i < levels; ++i) document += "<n>";
    for (int i = 0; i < levels; ++i) document += "</n>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1 << 20);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    EXPECT_EQ(reader.nodeEnd(), VO_EOK);
    EXPECT_EQ(reader.documentEnd(), VO_EOK);

    // The stack bounds the depth: a clear failure, not a crash.
    document.resize(document.size() - 4);
    stream = VoStreamMemoryRO(document.data(), document.size());
    VoXmlTextReader small(stream, pool(), 4096);
    ASSERT_EQ(small.documentBegin(), VO_EOK);
    ASSERT_EQ(small.nodeBegin(node), VO_EOK);
    EXPECT_EQ(small.nodeEnd(), VO_EIO);
}

TEST(VoXmlTextReader, EveryTruncationFailsCleanly) {
    const std::string document =
        "<?xml version=\"1.0\"?>\n<config name=\"x&amp;y\">\n  <!-- c -->\n  <item id=\"1\">text</item>\n"
        "  <![CDATA[raw]]>\n  <empty/>\n</config>\n";
    ASSERT_TRUE(readText(document).ok());
    const std::size_t rootEnd = document.rfind("</config>") + 9;
    for (std::size_t cut = 0; cut < rootEnd; ++cut) {
        SCOPED_TRACE(cut);
        const Walk w = readText(document.substr(0, cut));
        // Before the root begins the document may be empty; after, it must fail.
        if (cut > document.find("<config")) {
            EXPECT_FALSE(w.ok());
        }
    }
}

TEST(VoXmlTextReader, StreamPositionCountsOnlyConsumedBytes) {
    const std::string document = "<a>\n<b/>\n</a>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1024);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    EXPECT_EQ(reader.nodeBegin(node), VO_EOK);
    EXPECT_EQ(reader.getStreamPosition(), 8u);
    EXPECT_EQ(reader.getLine(), 2u);
}

TEST(VoXmlTextOrBinaryReader, ChoosesTheTextReaderAndHandsOverTheFirstBytes) {
    const std::string document = "<a x=\"1\"/>";
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextOrBinaryReader reader(stream, pool(), 1024);
    EXPECT_EQ(&reader.getCurrentReader(), &VoXmlNullReader::instance());
    const Walk w = walk(reader);
    EXPECT_TRUE(w.ok()) << w.begin << " " << w.walk << " " << w.end;
    EXPECT_EQ(w.dump, "B a\nA x=1\nE\n");
    EXPECT_EQ(&reader.getCurrentReader(), &VoXmlNullReader::instance());

    // Fewer than five bytes: refused before any reader is made, not recorded.
    const std::string shortDocument = "<a/>";
    VoStreamMemoryRO shortStream(shortDocument.data(), shortDocument.size());
    VoXmlTextOrBinaryReader shortReader(shortStream, pool(), 1024);
    VoErrnoCatch caught;
    EXPECT_EQ(shortReader.documentBegin(), VO_EILSEQ);
    EXPECT_EQ(caught.m_errno, VO_EOK);
}

TEST(VoXmlNullReader, AnswersEveryReadWithNoSys) {
    VoXmlNullReader& reader = VoXmlNullReader::instance();
    VoXmlNode node;
    VoXmlAttr attr;
    VoErrnoCatch caught;
    EXPECT_EQ(reader.documentBegin(), VO_ENOSYS);
    EXPECT_EQ(reader.nodeBegin(node), VO_ENOSYS);
    EXPECT_EQ(reader.attributeFind(attr, "x"), VO_ENOSYS);
    EXPECT_EQ(caught.m_errno, VO_ENOSYS);
    EXPECT_EQ(reader.getDepth(), 0u);
    VoIStream& stream = reader.getStream();
    EXPECT_EQ(&stream, &VoStreamNull::instance());
    unsigned long got = 7;
    char byte;
    EXPECT_EQ(stream.beginRead(&byte, 1, got), VO_ENOSYS);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(stream.wait(VO_INFINITE), VO_EOK);
    EXPECT_TRUE(stream == Tovrash::HANDLE(nullptr));
    EXPECT_FALSE(stream.canRead());
    EXPECT_EQ(stream.flush(), VO_EOK);
}
