#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "VoXmlTestSupport.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlWriter.h"

using namespace vorn;
using namespace voxmltest;

namespace {

std::string text(const GrowingStream& out) { return std::string(out.data.begin(), out.data.end()); }

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// Refuses every write after the first `allowed` ones.
class FailingStream : public GrowingStream {
public:
    explicit FailingStream(int allowed) : m_allowed(allowed) {}
    VOerrno write(const void* source, unsigned long size) override {
        if (m_allowed-- <= 0) return VO_EIO;
        return GrowingStream::write(source, size);
    }

private:
    int m_allowed;
};

// Runs a python3 script on the file and gives its standard output.
std::string runPython(const std::string& script, const std::string& file) {
    const std::string scriptPath = file + ".py";
    FILE* f = std::fopen(scriptPath.c_str(), "w");
    if (!f) return "<no script>";
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string command = "python3 " + scriptPath + " " + file;
    std::string output;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, got);
        if (pclose(p) != 0) output += "<python failed>";
    }
    return output;
}

const char kEtreeDump[] = R"(import sys, xml.etree.ElementTree as ET
def dump(e, out):
    out.append("B " + e.tag)
    for k in sorted(e.attrib):
        out.append("A " + k + "=" + e.attrib[k])
    if e.text and e.text.strip():
        out.append("T " + e.text.strip())
    for c in e:
        dump(c, out)
    out.append("E")
out = []
dump(ET.parse(sys.argv[1]).getroot(), out)
sys.stdout.write("\n".join(out) + "\n")
)";

}  // namespace

TEST(VoXmlWriter, LaysOutElementsWithLineBreaksAndTabs) {
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 768);
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("root"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("a", 1), VO_EOK);
    ASSERT_EQ(writer.elementBegin("child"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("x", 2), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("group"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("leaf"), VO_EOK);
    ASSERT_EQ(writer.addCustom("%s %d", "text", 5), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.addComment("note <&> %u", 7u), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    EXPECT_EQ(writer.getState(), 1u);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    EXPECT_EQ(text(out), kDeclaration +
                             "\n<root a=\"1\">"
                             "\n\t<child x=\"2\" />"
                             "\n\t<group>"
                             "\n\t\t<leaf>"
                             "\n\t\t\ttext 5"
                             "\n\t\t</leaf>"
                             "\n\t\t<!-- note <&> 7 -->"
                             "\n\t</group>"
                             "\n</root>");
    EXPECT_EQ(writer.getState(), 0u);
}

TEST(VoXmlWriter, ValuesAndEscapesReadBackInElementTreeXmllintAndOurReader) {
    if (std::system("command -v xmllint >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint or python3 missing";
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 768);
    const std::string special = "a&b<c>d\"e'f";
    // Long enough to be escaped in several pieces, with references at every offset.
    std::string longValue;
    for (int i = 0; i < 300; ++i) longValue += (i % 7 == 0) ? "&" : (i % 5 == 0 ? "\"" : "x");
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("settings"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("special", special.c_str()), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("f", 1.5f), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("i", -42), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("u", 4294967295u), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("yes", true), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("no", false), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("utf8", "\xC3\xA9t\xC3\xA9"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("item.v2"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("long", longValue.c_str()), VO_EOK);
    ASSERT_EQ(writer.elementBegin("_inner-1"), VO_EOK);
    ASSERT_EQ(writer.addCustom("%s", "plain text"), VO_EOK);
    ASSERT_EQ(writer.addComment("%s", "a comment"), VO_EOK);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);

    const std::string document = text(out);
    EXPECT_NE(document.find(" special=\"a&amp;b&lt;c&gt;d&quot;e&apos;f\""), std::string::npos) << document;
    EXPECT_NE(document.find(" f=\"1.500000\" i=\"-42\" u=\"4294967295\" yes=\"true\" no=\"false\""),
              std::string::npos);

    char folder[] = "/tmp/voxmlwXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/written.xml";
    {
        FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(document.data(), 1, document.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(std::system(("xmllint --noout " + file).c_str()), 0);
    const std::string expected = "B settings\nA f=1.500000\nA i=-42\nA no=false\nA special=" + special +
                                 "\nA u=4294967295\nA utf8=\xC3\xA9t\xC3\xA9\nA yes=true\nB item.v2\nA long=" +
                                 longValue + "\nB _inner-1\nT plain text\nE\nE\nE\n";
    EXPECT_EQ(runPython(kEtreeDump, file), expected);

    // Our own text reader sees the same attribute values.
    VoStreamMemoryRO in(document.data(), document.size());
    VoXmlTextReader reader(in, pool(), 1 << 16);
    const Walk w = walk(reader, true);
    ASSERT_TRUE(w.ok());
    EXPECT_NE(w.dump.find("A special=" + special + "\n"), std::string::npos) << w.dump;
    EXPECT_NE(w.dump.find("A long=" + longValue + "\n"), std::string::npos);
    std::remove((file + ".py").c_str());
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(VoXmlWriter, NamesAreChecked) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {{"a", true},         {"ns:a.b", true}, {"_x-1", true}, {":lead", true},
                          {"A9", true},        {"9a", false},    {"-a", false},  {"a b", false},
                          {"", false},         {nullptr, false}, {".a", false},  {"a/b", false},
                          {"\xC3\xA9", false}, {"a&", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        GrowingStream out;
        VoXmlWriter writer(out, pool(), 768);
        ASSERT_EQ(writer.documentBegin(), VO_EOK);
        VoErrnoCatch caught;
        EXPECT_EQ(writer.elementBegin(c.name), c.valid ? VO_EOK : VO_EINVAL);
        EXPECT_EQ(writer.getState(), c.valid ? 2u : 0u);

        // The same rule for attribute names, on a fresh element.
        ASSERT_EQ(writer.documentEnd(false) == VO_EOK, c.valid);
        ASSERT_EQ(writer.documentBegin(), VO_EOK);
        ASSERT_EQ(writer.elementBegin("e"), VO_EOK);
        EXPECT_EQ(writer.elementAttribute(c.name, "v"), c.valid ? VO_EOK : VO_EINVAL);
        if (!c.valid) {
            EXPECT_EQ(caught.m_errno, VO_EINVAL);
            EXPECT_EQ(writer.getState(), 0u);
            // Abandoned: a new document is needed.
            EXPECT_EQ(writer.elementBegin("e"), VO_EIO);
        }
    }
}

TEST(VoXmlWriter, RepeatedAttributeAbandonsOnlyOnTheSameStartTag) {
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 768);
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("a"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("id", 1), VO_EOK);
    ASSERT_EQ(writer.elementBegin("b"), VO_EOK);
    // Same name as the parent's attribute and as the element itself: fine.
    ASSERT_EQ(writer.elementAttribute("id", 2), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("b", 3), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("b"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("id", 4), VO_EOK);
    VoErrnoCatch caught;
    EXPECT_EQ(writer.elementAttribute("id", 5), VO_EALREADY);
    EXPECT_EQ(caught.m_errno, VO_EALREADY);
    EXPECT_EQ(writer.getState(), 0u);
    EXPECT_EQ(text(out), kDeclaration + "\n<a id=\"1\">\n\t<b id=\"2\" b=\"3\" />\n\t<b id=\"4\"");

    // A fresh document on the same writer and stream.
    out.data.clear();
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    ASSERT_EQ(writer.elementBegin("c"), VO_EOK);
    ASSERT_EQ(writer.elementAttribute("id", 6), VO_EOK);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);
    EXPECT_EQ(text(out), kDeclaration + "\n<c id=\"6\" />");
}

TEST(VoXmlWriter, StateErrors) {
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 768);
    EXPECT_EQ(writer.elementBegin("a"), VO_EIO);
    EXPECT_EQ(writer.addComment("x"), VO_EIO);
    EXPECT_EQ(writer.addCustom("x"), VO_EIO);
    EXPECT_EQ(writer.documentEnd(true), VO_EIO);
    EXPECT_EQ(writer.elementAttribute("a", "v"), VO_EIO);
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    EXPECT_EQ(writer.documentBegin(), VO_EALREADY);
    EXPECT_EQ(writer.elementEnd(), VO_EIO);
    EXPECT_EQ(writer.elementAttribute("a", "v"), VO_EIO);
    ASSERT_EQ(writer.elementBegin("parent"), VO_EOK);
    ASSERT_EQ(writer.elementBegin("child"), VO_EOK);
    ASSERT_EQ(writer.elementEnd(), VO_EOK);
    // The parent's start tag was closed by its child.
    EXPECT_EQ(writer.elementAttribute("late", "v"), VO_EIO);
    EXPECT_EQ(writer.getState(), 2u);
    ASSERT_EQ(writer.documentEnd(false), VO_EOK);

    // A read-only stream cannot take a document.
    const char bytes[4] = {};
    VoStreamMemoryRO readOnly(bytes, sizeof bytes);
    VoXmlWriter refused(readOnly, pool(), 768);
    EXPECT_EQ(refused.documentBegin(), VO_EINVAL);
    EXPECT_EQ(refused.getState(), 0u);
}

TEST(VoXmlWriter, DocumentEndClosesEverythingAndTerminates) {
    GrowingStream out;
    VoXmlWriter writer(out, pool(), 4096);
    ASSERT_EQ(writer.documentBegin(), VO_EOK);
    for (int level = 0; level < 70; ++level) ASSERT_EQ(writer.elementBegin("n"), VO_EOK) << level;
    ASSERT_EQ(writer.addCustom("deep"), VO_EOK);
    ASSERT_EQ(writer.documentEnd(true), VO_EOK);
    const std::string document = text(out);
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(document.back(), '\0');
    // Level 69 and the text at level 70 are both cut to 61 tabs.
    EXPECT_NE(document.find("\n" + std::string(61, '\t') + "deep\n" + std::string(61, '\t') + "</n>"),
              std::string::npos);
    EXPECT_EQ(document.find(std::string(62, '\t')), std::string::npos);
    // Innermost first: the last end tag is the root's, at no indentation.
    const std::string tail = std::string("\n\t</n>\n</n>") + '\0';
    ASSERT_GT(document.size(), tail.size());
    EXPECT_EQ(document.substr(document.size() - tail.size()), tail);
    VoStreamMemoryRO in(document.data(), document.size() - 1);
    VoXmlTextReader reader(in, pool(), 1 << 16);
    EXPECT_TRUE(walk(reader).ok());
}

TEST(VoXmlWriter, NameStackOverflowAndFailedWritesAbandon) {
    {
        GrowingStream out;
        VoXmlWriter writer(out, pool(), 16);
        ASSERT_EQ(writer.documentBegin(), VO_EOK);
        ASSERT_EQ(writer.elementBegin("abc"), VO_EOK);
        VoErrnoCatch caught;
        EXPECT_EQ(writer.elementBegin("abcdefghijkl"), VO_EOVERFLOW);
        EXPECT_EQ(caught.m_errno, VO_EOVERFLOW);
        EXPECT_EQ(writer.getState(), 0u);
    }
    // A stream failing at each step in turn: every failure is VO_EIO and
    // leaves the writer idle.
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        FailingStream out(allowed);
        VoXmlWriter writer(out, pool(), 768);
        VOerrno result = writer.documentBegin();
        if (result == VO_EOK) result = writer.elementBegin("a");
        if (result == VO_EOK) result = writer.elementAttribute("k", "v&");
        if (result == VO_EOK) result = writer.elementBegin("b");
        if (result == VO_EOK) result = writer.addComment("c");
        if (result == VO_EOK) result = writer.documentEnd(true);
        EXPECT_EQ(result, VO_EIO);
        EXPECT_EQ(writer.getState(), 0u);
    }
}
