#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../kernel/VoCaptureLog.h"
#include "VoXmlTestSupport.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTextReader.h"

using namespace vorn;
using namespace voxmltest;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(std::uint8_t(v));
    return out;
}
void append(Bytes& out, const char* text, bool zero = true) {
    out.insert(out.end(), text, text + std::strlen(text) + (zero ? 1 : 0));
}

Walk readAny(const Bytes& data, bool skipComments = true, unsigned long size = 4096) {
    VoStreamMemoryRO stream(data.data(), data.size());
    VoXmlTextOrBinaryReader reader(stream, pool(), size);
    reader.setSkipComments(skipComments);
    return walk(reader);
}

// Re-writes everything a text reader delivers (elements and attributes).
bool copyLevel(VoXmlReader& reader, VoXmlBinaryWriter& writer) {
    for (;;) {
        VoXmlNode node;
        const VOerrno result = reader.nodeBegin(node);
        if (result == VO_ENOMSG) return true;
        if (result != VO_EOK) return false;
        if (node.type == VoXmlNodeType::Element) {
            if (writer.elementBegin(node.text) != VO_EOK) return false;
            VoXmlAttr attr;
            while (reader.attributeNext(attr) == VO_EOK)
                if (writer.elementAttribute(attr.name, attr.value) != VO_EOK) return false;
            if (node.isOpen && !copyLevel(reader, writer)) return false;
            if (writer.elementEnd() != VO_EOK) return false;
        }
        if (reader.nodeEnd() != VO_EOK) return false;
    }
}

Bytes toBinary(const std::string& text, VoEndianType::Type order) {
    VoStreamMemoryRO in(text.data(), text.size());
    VoXmlTextReader reader(in, pool(), 1 << 16);
    GrowingStream out;
    VoXmlBinaryWriter writer(out, pool(), 4096);
    EXPECT_EQ(reader.documentBegin(), VO_EOK);
    EXPECT_EQ(writer.documentBegin(order), VO_EOK);
    EXPECT_TRUE(copyLevel(reader, writer));
    EXPECT_EQ(writer.documentEnd(false), VO_EOK);
    EXPECT_EQ(reader.documentEnd(), VO_EOK);
    return out.data;
}

using vorn::test::CaptureLog;

const char kConfig[] =
    "<?xml version=\"1.0\"?>\n<config version=\"3\">\n  <pool name=\"main\" size=\"0x1000\" shared='true'/>\n"
    "  <!-- ignored -->\n  <group id=\"7\">\n    <item key=\"a&amp;b\" value=\"&lt;x&gt;\"/>\n    <item key=\"c\"/>\n"
    "  </group>\n  <empty></empty>\n</config>\n";

}  // namespace

TEST(VoXmlBinaryWriter, WritesTheDocumentedRecords) {
    GrowingStream out;
    VoXmlBinaryWriter writer(out, pool(), 256);
    ASSERT_EQ(writer.documentBegin(VoEndianType::Little), VO_EOK);
    ASSERT_EQ(writer.elementBegin("dataset"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("binary"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("processor", "x"), VO_EOK);
    ASSERT_EQ(writer.documentEnd(true), VO_EOK);

    Bytes expected = bytesOf({0x01, 'B', 'X', 'M', 'L', 0x0C, 0, 0, 0, 0, 0});
    append(expected, "dataset");
    for (int b : {0x17, 0, 0, 0, 1, 0}) expected.push_back(std::uint8_t(b));
    append(expected, "binary");
    append(expected, "processor");
    append(expected, "x");
    for (int i = 0; i < 2; ++i)
        for (int b : {4, 0, 5, 0, 0, 0}) expected.push_back(std::uint8_t(b));
    for (int i = 0; i < 2; ++i)
        for (int b : {4, 0, 6, 0, 0, 0}) expected.push_back(std::uint8_t(b));
    EXPECT_EQ(out.data, expected);

    const Walk w = readAny(out.data);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.dump, "B dataset\nB binary\nA processor=x\nE\nE\n");
}

TEST(VoXmlBinaryWriter, BothByteOrdersReadBackLikeTheText) {
    VoStreamMemoryRO textStream(kConfig, sizeof kConfig - 1);
    VoXmlTextReader textReader(textStream, pool(), 4096);
    const Walk fromText = walk(textReader, true);
    ASSERT_TRUE(fromText.ok());
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        SCOPED_TRACE(order);
        const Bytes binary = toBinary(kConfig, order);
        ASSERT_GT(binary.size(), 7u);
        // The first record's length in the document's order: "config\0" and one attribute.
        const unsigned length = order == VoEndianType::Little ? binary[5] | (binary[6] << 8) : (binary[5] << 8) | binary[6];
        EXPECT_EQ(length, 4u + 7 + 8 + 2);
        const Walk w = readAny(binary);
        EXPECT_TRUE(w.ok());
        EXPECT_EQ(w.dump, fromText.dump);
    }
    // Byte 0 other than 0 and 1: the binary reader refuses it, the
    // text-or-binary reader takes it as big-endian.
    Bytes patched = toBinary(kConfig, VoEndianType::Big);
    patched[0] = 2;
    EXPECT_EQ(readAny(patched).dump, fromText.dump);
    VoStreamMemoryRO stream(patched.data(), patched.size());
    VoXmlBinaryReader direct(stream, pool(), 4096);
    EXPECT_EQ(direct.documentBegin(), VO_EIO);
}

TEST(VoXmlBinaryReader, EmptyElementsCommentsAndShortEnds) {
    // <a> with an empty child <b>, a comment record, then a length of 0.
    Bytes data = bytesOf({1, 'B', 'X', 'M', 'L', 6, 0, 0, 0, 0, 0, 'a', 0, 6, 0, 0, 0, 0, 0, 'b', 0, 4, 0, 5, 0, 0, 0,
                          8, 0, 3, 0, 0, 0, 'h', 'i', '!', 0, 4, 0, 5, 0, 0, 0, 0, 0});
    Walk w = readAny(data);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.dump, "B a\nB b\nE\nE\n");
    w = readAny(data, false);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.dump, "B a\nB b\nE\nC hi!\nE\n");

    VoStreamMemoryRO stream(data.data(), data.size());
    VoXmlTextOrBinaryReader reader(stream, pool(), 4096);
    ASSERT_EQ(reader.documentBegin(), VO_EOK);
    VoXmlNode node;
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    ASSERT_EQ(reader.nodeBegin(node), VO_EOK);
    EXPECT_TRUE(node.isOpen);
    EXPECT_EQ(reader.nodeBegin(node), VO_ENOMSG);
    EXPECT_EQ(reader.getLine(), 0u);
    EXPECT_EQ(reader.getStreamPosition(), 27u);
    EXPECT_EQ(reader.documentEnd(), VO_EOK);
}

TEST(VoXmlBinaryReader, CorruptDocumentsFailWithTheirCodes) {
    const Bytes good = toBinary(kConfig, VoEndianType::Little);
    ASSERT_TRUE(readAny(good).ok());
    struct Case {
        const char* name;
        Bytes data;
        VOerrno begin, walk;
    };
    auto header = [] { return bytesOf({1, 'B', 'X', 'M', 'L'}); };
    Bytes countBeyond = header();
    for (int b : {10, 0, 0, 0, 5, 0, int('a'), 0, int('k'), 0, int('v'), 0}) countBeyond.push_back(std::uint8_t(b));
    Bytes lengthBeyond = header();
    for (int b : {0x40, 0, 0, 0, 0, 0, int('a'), 0}) lengthBeyond.push_back(std::uint8_t(b));
    Bytes shortRecord = header();
    for (int b : {2, 0, 0, 0}) shortRecord.push_back(std::uint8_t(b));
    Bytes badKind = header();
    for (int b : {6, 0, 9, 0, 0, 0, int('a'), 0}) badKind.push_back(std::uint8_t(b));
    Bytes endAtTop = header();
    for (int b : {4, 0, 5, 0, 0, 0}) endAtTop.push_back(std::uint8_t(b));
    Bytes tooLarge = header();
    for (int b : {0xFF, 0xFF, 0, 0, 0, 0}) tooLarge.push_back(std::uint8_t(b));
    tooLarge.resize(tooLarge.size() + 0xFFFB, 'x');
    const Case cases[] = {
        {"attribute count beyond the record", countBeyond, VO_EOK, VO_EILSEQ},
        {"length beyond the data", lengthBeyond, VO_EOK, VO_EIO},
        {"length shorter than a header", shortRecord, VO_EOK, VO_EILSEQ},
        {"unknown kind", badKind, VO_EOK, VO_EILSEQ},
        {"end record at document level", endAtTop, VO_EOK, VO_EILSEQ},
        {"record beyond the stack", tooLarge, VO_EOK, VO_EOVERFLOW},
        {"header only", header(), VO_EOK, VO_EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w = readAny(c.data);
        EXPECT_EQ(w.begin, c.begin);
        EXPECT_EQ(w.walk, c.walk);
    }
    // Every cut before the first end-of-document record fails; no cut or
    // damaged byte reads outside the data (the sanitizers watch).
    for (std::size_t cut = 5; cut + 12 < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(readAny(Bytes(good.begin(), good.begin() + long(cut))).ok());
    }
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = good;
        for (int i = 0; i < 3; ++i) damaged[5 + random() % (damaged.size() - 5)] = std::uint8_t(random());
        readAny(damaged, round % 2 == 0, 512);
    }
}

TEST(VoXmlBinaryReader, StructureErrorsWriteTheErrorStack) {
    CaptureLog log;
    VoILog* previous = voGetGlobalTraceLog();
    voSetGlobalTraceLog(&log);
    Bytes data = bytesOf({1, 'B', 'X', 'M', 'L', 8, 0, 0, 0, 0, 0, 'r', 'o', 'o', 't', 4, 0, 6, 0, 0, 0});
    const Walk w = readAny(data);
    voSetGlobalTraceLog(previous);
    EXPECT_EQ(w.walk, VO_EILSEQ);
    EXPECT_NE(log.text.find("\n[VoXmlBinaryReader] : Error Stack\n"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("-----------------------------\n00: root, t=0, o=true, a=0\n01: , t=6, o=false, a=0\n"),
              std::string::npos)
        << log.text;
}

TEST(VoXmlBinaryWriter, RefusalsAbandonTheDocument) {
    GrowingStream out;
    VoXmlBinaryWriter writer(out, pool(), 256);
    EXPECT_EQ(writer.elementBegin("a"), VO_EIO);
    ASSERT_EQ(writer.documentBegin(VoEndianType::Little), VO_EOK);
    EXPECT_EQ(writer.documentBegin(VoEndianType::Little), VO_EALREADY);
    ASSERT_EQ(writer.elementBegin("a"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("k", "1"), VO_EOK);
    EXPECT_EQ(writer.elementAttribute("k", "2"), VO_EALREADY);
    EXPECT_EQ(writer.elementBegin("b"), VO_EIO);
    EXPECT_EQ(writer.elementEnd(), VO_EIO);

    // The same attribute name on parent and child is fine.
    out.data.clear();
    ASSERT_EQ(writer.documentBegin(VoEndianType::Little), VO_EOK);
    ASSERT_EQ(writer.elementBegin("a"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("k", "1"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("b"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("k", "2"), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("c"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("k", "3"), VO_EOK);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    EXPECT_EQ(readAny(out.data).dump, "B a\nA k=1\nB b\nA k=2\nE\nB c\nA k=3\nE\nE\n");

    // A record text beyond 512 bytes is refused, not written past the buffer.
    ASSERT_EQ(writer.documentBegin(VoEndianType::Little), VO_EOK);
    ASSERT_EQ(writer.elementBegin("a"), VO_EOK);
    EXPECT_EQ(writer.elementAttribute("k", std::string(600, 'v').c_str()), VO_EIO);
    EXPECT_EQ(writer.elementAttribute("j", "1"), VO_EIO);

    // A name stack too small for the nesting.
    VoXmlBinaryWriter tiny(out, pool(), 8);
    ASSERT_EQ(tiny.documentBegin(VoEndianType::Little), VO_EOK);
    ASSERT_EQ(tiny.elementBegin("a"), VO_EOK);
    EXPECT_EQ(tiny.elementBegin("bbbbbbbbbb"), VO_EOVERFLOW);
}

// A record takes its L bytes after the length field on the stack, which
// holds (size - 160) bytes: the empty base entry, the open records and the
// record read ahead. Each document fits its size exactly and fails with
// VO_EOVERFLOW one byte below.
TEST(VoXmlBinaryReader, RecordsTakeTheirOwnLengthOnTheStack) {
    struct Case {
        const char* name;
        Bytes data;
        std::string dump;
        unsigned long size;
    };
    auto header = [] { return bytesOf({1, 'B', 'X', 'M', 'L'}); };
    auto endRecord = [](Bytes& out, int kind) {
        for (int b : {4, 0, kind, 0, 0, 0}) out.push_back(std::uint8_t(b));
    };
    // One element whose record is `length` bytes long: its name and zero fill it.
    auto oneElement = [&](unsigned length) {
        Bytes out = header();
        for (int b : {int(length & 0xFF), int(length >> 8), 0, 0, 0, 0}) out.push_back(std::uint8_t(b));
        out.insert(out.end(), length - 5, 'n');
        out.push_back(0);
        endRecord(out, 5);
        endRecord(out, 6);
        return out;
    };
    // Ten nested elements "n"; with the end record read ahead at the deepest.
    Bytes nested = header();
    std::string nestedDump;
    for (int i = 0; i < 10; ++i) {
        for (int b : {6, 0, 0, 0, 0, 0, int('n'), 0}) nested.push_back(std::uint8_t(b));
        nestedDump += "B n\n";
    }
    for (int i = 0; i < 10; ++i) {
        endRecord(nested, 5);
        nestedDump += "E\n";
    }
    endRecord(nested, 6);
    // A text without its zero gets one.
    Bytes unterminated = header();
    for (int b : {6, 0, 0, 0, 0, 0, int('a'), int('b')}) unterminated.push_back(std::uint8_t(b));
    endRecord(unterminated, 5);
    endRecord(unterminated, 6);

    const Case cases[] = {
        {"record of 0xFFFF bytes", oneElement(0xFFFF), "B " + std::string(0xFFFA, 'n') + "\nE\n", 160 + 2 + 0x10001 + 6},
        {"record of 0xFFFE bytes", oneElement(0xFFFE), "B " + std::string(0xFFF9, 'n') + "\nE\n", 160 + 2 + 0x10000 + 6},
        {"ten open records", nested, nestedDump, 160 + 2 + 10 * 8 + 6},
        {"text without its zero", unterminated, "B ab\nE\n", 160 + 2 + 2 + 7 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk fits = readAny(c.data, true, c.size);
        EXPECT_TRUE(fits.ok()) << fits.begin << " " << fits.walk << " " << fits.end;
        EXPECT_EQ(fits.dump, c.dump);
        const Walk tight = readAny(c.data, true, c.size - 1);
        EXPECT_EQ(tight.walk, VO_EOVERFLOW);
    }
    // A 0xFFFF record whose text lacks the zero would need one byte more than a record holds.
    Bytes tooLong = oneElement(0xFFFF);
    tooLong[5 + 6 + 0xFFFA] = 'n';
    EXPECT_EQ(readAny(tooLong, true, 1 << 17).walk, VO_EOVERFLOW);
}
