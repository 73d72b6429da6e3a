// Documents made by python3 and reformatted by xmllint, read here and checked
// against what python's own parser (ElementTree) sees in them.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "VoXmlTestSupport.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"

using namespace vorn;
using namespace voxmltest;

namespace {

// Events in the form of the test dump. Comments are left out (the reader
// skips them) but end the text before them; text nodes start at their first
// non-blank character and keep the rest, as the reader delivers them.
const char kScript[] = R"PY(
import random, subprocess, sys, xml.etree.ElementTree as ET
out, seed = sys.argv[1], int(sys.argv[2])
rnd = random.Random(seed)
words = ["alpha", "beta", "x&y", "a<b", "c>d", "q\"uote", "it's", "caf\u00e9", "\u65e5\u672c", "1.5", "0x1F", "-3"]
def esc(t, attr):
    t = t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return t.replace('"', "&quot;") if attr else t
def text():
    return " ".join(rnd.choice(words) for _ in range(rnd.randint(1, 4)))
def element(depth, parts, indent):
    name = rnd.choice(["config", "pool", "item", "ns-entry", "group_1", "a.b-c"])
    attrs = "".join(' %s="%s"' % (k, esc(text(), True)) for k in rnd.sample(["id", "name", "size", "flag", "x.y"], rnd.randint(0, 4)))
    children = rnd.randint(0, 4) if depth < 6 else 0
    if children == 0 and rnd.random() < 0.4:
        parts.append(indent + "<%s%s%s/>\n" % (name, attrs, rnd.choice(["", " "])))
        return
    parts.append(indent + "<%s%s>" % (name, attrs))
    if rnd.random() < 0.5:
        parts.append(esc(text(), False))
    parts.append("\n")
    for _ in range(children):
        if rnd.random() < 0.2:
            parts.append(indent + "  <!-- " + esc(text(), False).replace("--", "- -") + " -->\n")
        element(depth + 1, parts, indent + "  ")
        if rnd.random() < 0.2:
            parts.append(indent + "  " + esc(text(), False) + "\n")
    parts.append(indent + "</%s>\n" % name)
def dump(e, lines):
    lines.append("B " + e.tag)
    for k, v in e.attrib.items():
        lines.append("A %s=%s" % (k, v))
    if e.text and e.text.strip():
        lines.append("T " + e.text.lstrip())
    for c in e:
        if c.tag is not ET.Comment:
            dump(c, lines)
        if c.tail and c.tail.strip():
            lines.append("T " + c.tail.lstrip())
    lines.append("E")
def expected(path):
    lines = []
    # Comments kept in the tree so that text on either side stays apart.
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    dump(ET.parse(path, parser).getroot(), lines)
    return "".join(l + "\n" for l in lines)
parts = ['<?xml version="1.0" encoding="UTF-8"?>\n']
element(0, parts, "")
with open(out + "/doc.xml", "w", encoding="utf-8") as f:
    f.write("".join(parts))
subprocess.run(["xmllint", "--format", "--output", out + "/formatted.xml", out + "/doc.xml"], check=True)
for name in ("doc", "formatted"):
    with open(out + "/" + name + ".expected", "w", encoding="utf-8") as f:
        f.write(expected(out + "/" + name + ".xml"))
)PY";

std::string elementsOnly(const std::string& dump) {
    std::string out;
    std::size_t at = 0;
    bool keep = true;
    while (at < dump.size()) {
        std::size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        if (line.size() >= 2 && line[1] == ' ' && (line[0] == 'B' || line[0] == 'A' || line[0] == 'T'))
            keep = line[0] != 'T';
        else if (line == "E")
            keep = true;
        if (keep) out += line + "\n";
        at = end + 1;
    }
    return out;
}

// "" when equal, else the first differing line of each.
std::string firstDifference(const std::string& got, const std::string& expected) {
    if (got == expected) return "";
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const std::size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line == std::string::npos ? 0 : line + 1;
    return "got [" + got.substr(from, 80) + "] expected [" + expected.substr(from, 80) + "]";
}

}  // namespace

TEST(VoXmlToolDocuments, ReadLikeElementTreeAsTextAndAsBinary) {
    if (std::system("command -v xmllint >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint or python3 missing";
    char folder[] = "/tmp/voxmlXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    {
        FILE* f = std::fopen((dir + "/make.py").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kScript, f);
        std::fclose(f);
    }
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const std::string command = "python3 " + dir + "/make.py " + dir + " " + std::to_string(seed);
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (const char* name : {"doc", "formatted"}) {
            SCOPED_TRACE(name);
            const std::string document = readFile(dir + "/" + name + ".xml");
            const std::string expected = readFile(dir + "/" + name + ".expected");
            ASSERT_FALSE(expected.empty());
            VoStreamMemoryRO stream(document.data(), document.size());
            VoXmlTextOrBinaryReader reader(stream, pool(), 1 << 16);
            const Walk w = walk(reader);
            ASSERT_TRUE(w.ok()) << w.begin << " " << w.walk << " " << w.end << " line " << reader.getLine();
            EXPECT_EQ(firstDifference(w.dump, expected), "");

            // Through the binary form in both byte orders: the same elements and attributes.
            for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
                VoStreamMemoryRO again(document.data(), document.size());
                VoXmlTextOrBinaryReader textReader(again, pool(), 1 << 16);
                GrowingStream out;
                VoXmlBinaryWriter writer(out, pool(), 1 << 14);
                ASSERT_EQ(textReader.documentBegin(), VO_EOK);
                ASSERT_EQ(writer.documentBegin(order), VO_EOK);
                VoXmlNode node;
                ASSERT_EQ(textReader.nodeFind(node, VoXmlNodeType::Element), VO_EOK);
                // Depth-first copy with an explicit stack of open levels.
                int open = 0;
                for (;;) {
                    if (node.type == VoXmlNodeType::Element) {
                        ASSERT_EQ(writer.elementBegin(node.text), VO_EOK);
                        VoXmlAttr attr;
                        while (textReader.attributeNext(attr) == VO_EOK)
                            ASSERT_EQ(writer.elementAttribute(attr.name, attr.value), VO_EOK);
                        if (node.isOpen) {
                            ++open;
                        } else {
                            ASSERT_EQ(writer.elementEnd(), VO_EOK);
                            ASSERT_EQ(textReader.nodeEnd(), VO_EOK);
                        }
                    } else {
                        ASSERT_EQ(textReader.nodeEnd(), VO_EOK);
                    }
                    while (textReader.nodeBegin(node) == VO_ENOMSG) {
                        if (open == 0) break;
                        --open;
                        ASSERT_EQ(writer.elementEnd(), VO_EOK);
                        ASSERT_EQ(textReader.nodeEnd(), VO_EOK);
                    }
                    if (textReader.getDepth() == 0) break;
                }
                ASSERT_EQ(writer.documentEnd(false), VO_EOK);
                ASSERT_EQ(textReader.documentEnd(), VO_EOK);
                VoStreamMemoryRO binary(out.data.data(), out.data.size());
                VoXmlTextOrBinaryReader binaryReader(binary, pool(), 1 << 16);
                const Walk b = walk(binaryReader);
                ASSERT_TRUE(b.ok());
                EXPECT_EQ(firstDifference(b.dump, elementsOnly(expected)), "");
            }
        }
    }
    std::system(("rm -rf " + dir).c_str());
}
