#include "Carbon/Registry/CRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

CString U(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs a shell command; its standard output, and its exit status in `status`.
std::string RunShell(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, count);
    int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Runs a Python script given as text (through a file: no shell quoting).
std::string Python(const fs::path& folder, const std::string& script, const std::string& arguments,
                   int* status = nullptr) {
    const fs::path file = folder / "script.py";
    WriteFile(file, script);
    return RunShell("python3 '" + file.string() + "' " + arguments + " 2>&1", status);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/regtestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mFile = mFolder / "reg.xml";
    }
    void TearDown() override { fs::remove_all(mFolder); }

    CFile File(const fs::path& path) const { return CFile(U(path.c_str()), kCFURLPOSIXPathStyle); }

    fs::path mFolder;
    fs::path mFile;
};

// Dumps a registry file as Python's ElementTree sees it, one line per value.
const char kPythonDump[] = R"(
import sys, xml.etree.ElementTree as ET
def walk(element, path):
    for child in element:
        if child.tag == 'key':
            walk(child, path + '/' + child.get('name', ''))
        elif child.tag == 'value':
            print('%s:%s:%s=%s' % (path, child.get('name'), child.get('type'), ascii(''.join(child.itertext()))))
walk(ET.parse(sys.argv[1]).getroot(), '')
)";

TEST_F(RegistryTest, WritesTheDocumentedLayout) {
    {
        CRegistry registry;
        ASSERT_EQ(registry.Open(File(mFile)), 0);
        registry.GetRoot()->CreateSubKey(U("HKEY_CURRENT_USER"))->SetInteger(U("A"), 1);
        EXPECT_EQ(registry.Flush(), 0);
    }
    EXPECT_EQ(ReadFile(mFile),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<registry>\n"
              "    <key name=\"HKEY_CURRENT_USER\">\n"
              "        <value name=\"A\" type=\"integer\">1</value>\n"
              "    </key>\n"
              "</registry>\n");
    EXPECT_FALSE(fs::exists(mFolder / "reg.xml~"));
}

TEST_F(RegistryTest, EveryTypeRoundTripsAndReadsInXmllintAndPython) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x10};
    {
        CRegistry registry;
        registry.Open(File(mFile));
        CRegistryKey* root = registry.GetRoot();
        root->SetString(U("RootValue"), U("top"));
        CRegistryKey* key = root->CreateSubKey(U("Software"))->CreateSubKey(U("Na<me> & \"q\""));
        key->SetBoolean(U("On"), 1);
        key->SetBoolean(U("Off"), 0);
        key->SetInteger(U("Neg"), -7);
        key->SetInteger(U("Min"), -2147483647 - 1);
        key->SetDouble(U("D"), 0.1234567);
        key->SetString(U("Text"), U("a<b & 'c' > \"d\"\rline\ttab \xC3\xA9\xE2\x82\xAC"));
        key->SetString(U("Ctl\x01"), U("bell\x07 esc\x1B end\xEF\xBF\xBF"));
        key->SetString(U("Empty"), U(""));
        key->SetBinary(U("Bin"), 3, bytes);
        key->SetBinary(U("NoBytes"), 0, bytes);
        ASSERT_EQ(registry.Close(), 0);
    }
    const std::string text = ReadFile(mFile);
    EXPECT_NE(text.find("<value name=\"Bin\" type=\"binary\">00ab10</value>"), std::string::npos);
    EXPECT_NE(text.find("<value name=\"D\" type=\"double\">0.123457</value>"), std::string::npos);
    EXPECT_NE(text.find("<key name=\"Na&lt;me&gt; &amp; &quot;q&quot;\">"), std::string::npos);
    EXPECT_NE(text.find("<value name=\"NoBytes\" type=\"binary\"></value>"), std::string::npos);

    int status = -1;
    RunShell("xmllint --noout '" + mFile.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << text;
    const std::string dump = Python(mFolder, kPythonDump, "'" + mFile.string() + "'", &status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("/Software/Na<me> & \"q\":Neg:integer='-7'"), std::string::npos) << dump;
    EXPECT_NE(dump.find(":Text:string='a<b & \\'c\\' > \"d\"\\nline\\ttab \\xe9\\u20ac'"), std::string::npos)
        << dump;

    CRegistry again;
    again.Open(File(mFile));
    EXPECT_EQ(again.GetRoot()->GetString(U("RootValue"), U("")), U("top"));
    const CRegistryKey* key = again.GetRoot()->FindSubKey(U("Software\\Na<me> & \"q\""), '\\');
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetBoolean(U("On"), 9), 1);
    EXPECT_EQ(key->GetBoolean(U("Off"), 9), 0);
    EXPECT_EQ(key->GetInteger(U("Neg"), 0), -7);
    EXPECT_EQ(key->GetInteger(U("Min"), 0), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(key->GetDouble(U("D"), 0), 0.123457);
    // XML line-end handling turns the carriage return into a line feed.
    EXPECT_EQ(key->GetString(U("Text"), U("")), U("a<b & 'c' > \"d\"\nline\ttab \xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(key->GetString(U("Ctl\x01"), U("")), U("bell\x07 esc\x1B end\xEF\xBF\xBF"));
    EXPECT_EQ(key->GetValueType(U("Empty")), kRegistryTypeString);
    long long size = 0;
    const void* read = key->GetBinary(U("Bin"), size);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(read, bytes, 3), 0);
    EXPECT_EQ(key->GetValueType(U("NoBytes")), kRegistryTypeNone);
    // Typed getters do not convert.
    EXPECT_EQ(key->GetInteger(U("D"), 5), 5);
    EXPECT_EQ(key->GetString(U("Neg"), U("dflt")), U("dflt"));
    EXPECT_EQ(key->GetBinary(U("Text"), size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(RegistryTest, ReadsFilesWrittenByPython) {
    const char script[] = R"(
import sys, xml.etree.ElementTree as ET
root = ET.Element('registry')
ET.SubElement(root, 'value', name='Top', type='integer').text = '0x1F'
sw = ET.SubElement(root, 'key', name='Software')
for name, kind, text in [('T', 'boolean', 'true'), ('Upper', 'boolean', 'TRUE'), ('One', 'boolean', '1'),
                         ('Hex', 'integer', 'ff'), ('Mixed', 'integer', '12abc'), ('Neg', 'integer', '-7'),
                         ('Odd', 'binary', '00AB1'), ('Short', 'binary', 'a'), ('Odd2', 'unknown', 'x'),
                         ('NoType', None, 'x'), ('S', 'string', 'caf\u00e9 <&>'), ('Dup', 'integer', '1'),
                         ('dup', 'integer', '2')]:
    v = ET.SubElement(sw, 'value', name=name)
    if kind: v.set('type', kind)
    v.text = text
other = ET.SubElement(root, 'key', name='SOFTWARE')
ET.SubElement(other, 'value', name='Extra', type='double').text = '2.5'
nested = ET.SubElement(other, 'value', name='Nested', type='string')
nested.text = 'a'
inner = ET.SubElement(nested, 'key', name='NotAKey')
inner.text = 'b'
inner.tail = 'c'
ignored = ET.SubElement(root, 'folder', name='Ignored')
ET.SubElement(ignored, 'key', name='Hidden')
ET.SubElement(root, 'key')
ET.ElementTree(root).write(sys.argv[1], encoding=sys.argv[2], xml_declaration=True)
)";
    for (const char* encoding : {"UTF-8", "UTF-16"}) {
        SCOPED_TRACE(encoding);
        int status = -1;
        std::string output = Python(mFolder, script, "'" + mFile.string() + "' " + encoding, &status);
        ASSERT_EQ(status, 0) << output;
        CRegistry registry;
        registry.SetMutable(false);
        ASSERT_EQ(registry.Open(File(mFile)), 0);
        CRegistryKey* root = registry.GetRoot();
        EXPECT_FALSE(fs::exists(mFolder / "reg.xml.bak"));
        EXPECT_EQ(root->GetInteger(U("Top"), 0), 31);
        // "Software" and "SOFTWARE" are one key, spelled as first seen; the
        // unnamed key and nothing under "folder".
        ASSERT_EQ(root->GetSubKeyCount(), 2u);
        EXPECT_EQ(root->GetSubKeyByIndex(0)->GetName(), U(""));
        CRegistryKey* sw = root->GetSubKeyByIndex(1);
        EXPECT_EQ(sw->GetName(), U("Software"));
        EXPECT_EQ(root->GetSubKeyByIndex(2), nullptr);
        EXPECT_EQ(sw->GetSubKeyCount(), 0u);
        EXPECT_EQ(sw->GetBoolean(U("T"), 9), 1);
        EXPECT_EQ(sw->GetBoolean(U("Upper"), 9), 0);
        EXPECT_EQ(sw->GetBoolean(U("One"), 9), 0);
        EXPECT_EQ(sw->GetInteger(U("Hex"), 0), 255);
        EXPECT_EQ(sw->GetInteger(U("Mixed"), 0), 12);
        EXPECT_EQ(sw->GetInteger(U("Neg"), 0), -7);
        EXPECT_EQ(sw->GetInteger(U("DUP"), 0), 2);
        EXPECT_EQ(sw->GetValueNameByIndex(0), U("Dup"));
        long long size = 0;
        const auto* odd = static_cast<const unsigned char*>(sw->GetBinary(U("Odd"), size));
        ASSERT_EQ(size, 2);
        EXPECT_EQ(odd[0], 0x00);
        EXPECT_EQ(odd[1], 0xAB);
        for (const char* missing : {"Short", "Odd2", "NoType"}) EXPECT_EQ(sw->GetValueType(U(missing)), 0) << missing;
        EXPECT_EQ(sw->GetString(U("S"), U("")), U("caf\xC3\xA9 <&>"));
        EXPECT_DOUBLE_EQ(sw->GetDouble(U("Extra"), 0), 2.5);
        EXPECT_EQ(sw->GetString(U("Nested"), U("")), U("abc"));
        EXPECT_EQ(registry.Close(), 0);
        fs::remove(mFile);
    }
}

TEST_F(RegistryTest, DamagedFilesAreCopiedAsideAndTheStoreOpensEmpty) {
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE registry [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n"
        "<registry><value name=\"x\" type=\"string\">&c;</value></registry>\n";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE registry [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n"
        "<registry><value name=\"x\" type=\"string\">&e;</value></registry>\n";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not XML", "this is no XML at all\n"},
        {"truncated", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n    <key name=\"A\">\n        <val"},
        {"wrong root", "<?xml version=\"1.0\"?>\n<plist><key name=\"A\"/></plist>\n"},
        {"entity bomb", bomb},
        {"external entity", external},
        {"empty file", ""},
        {"bad UTF-8", "<registry><value name=\"\xFF\" type=\"integer\">1</value></registry>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(mFolder / "reg.xml.bak");
        WriteFile(mFile, c.bytes);
        CRegistry registry;
        ASSERT_EQ(registry.Open(File(mFile)), 0);
        ASSERT_NE(registry.GetRoot(), nullptr);
        EXPECT_EQ(registry.GetRoot()->GetSubKeyCount() + registry.GetRoot()->GetValueCount(), 0u);
        ASSERT_TRUE(fs::exists(mFolder / "reg.xml.bak"));
        EXPECT_EQ(ReadFile(mFolder / "reg.xml.bak"), c.bytes);
        EXPECT_EQ(ReadFile(mFile), c.bytes);  // stays until the next write
        registry.GetRoot()->SetInteger(U("New"), 5);
        EXPECT_EQ(registry.Flush(), 0);
        EXPECT_NE(ReadFile(mFile).find("<value name=\"New\" type=\"integer\">5</value>"), std::string::npos);
        EXPECT_EQ(ReadFile(mFolder / "reg.xml.bak"), c.bytes);
    }
}

TEST_F(RegistryTest, ADamagedFileThatCannotBeCopiedAsideIsNeverOverwritten) {
    WriteFile(mFile, "garbage");
    fs::create_directory(mFolder / "reg.xml.bak");
    WriteFile(mFolder / "reg.xml.bak" / "inside", "x");
    {
        CRegistry registry;
        registry.Open(File(mFile));
        registry.GetRoot()->SetInteger(U("New"), 5);
        EXPECT_NE(registry.Flush(), 0);
    }
    EXPECT_EQ(ReadFile(mFile), "garbage");
}

TEST_F(RegistryTest, ReadOnlyAndEmptyStores) {
    WriteFile(mFile, "<registry><value name=\"A\" type=\"integer\">1</value></registry>");
    {
        CRegistry registry;
        registry.SetMutable(false);
        registry.Open(File(mFile));
        registry.GetRoot()->DeleteValue(U("a"));
        EXPECT_EQ(registry.Flush(), 0);
        registry.GetRoot()->SetInteger(U("B"), 2);
    }
    EXPECT_EQ(ReadFile(mFile), "<registry><value name=\"A\" type=\"integer\">1</value></registry>");

    CRegistry registry;
    registry.Open(File(mFile));
    EXPECT_EQ(registry.GetRoot()->DeleteValue(U("a")), 1);
    EXPECT_EQ(registry.GetRoot()->DeleteValue(U("a")), 0);
    EXPECT_EQ(registry.Close(), 0);
    EXPECT_FALSE(fs::exists(mFile));
    EXPECT_EQ(registry.GetRoot(), nullptr);
    EXPECT_EQ(registry.Flush(), 0);
}

TEST_F(RegistryTest, AFailedWriteLeavesTheOldFile) {
    const std::string old = "<registry><value name=\"A\" type=\"integer\">1</value></registry>";
    WriteFile(mFile, old);
    CRegistry registry;
    registry.Open(File(mFile));
    registry.GetRoot()->SetInteger(U("B"), 2);
    // Writes to the temporary file fail as on a full disk.
    fs::create_symlink("/dev/full", mFolder / "reg.xml~");
    EXPECT_EQ(registry.Flush(), -34);
    EXPECT_EQ(ReadFile(mFile), old);
    EXPECT_FALSE(fs::exists(fs::symlink_status(mFolder / "reg.xml~")));
    // A temporary file that cannot be made at all.
    fs::create_directory(mFolder / "reg.xml~");
    EXPECT_EQ(registry.Flush(), -43);
    EXPECT_EQ(ReadFile(mFile), old);
    fs::remove(mFolder / "reg.xml~");
    EXPECT_EQ(registry.Flush(), 0);
    EXPECT_NE(ReadFile(mFile).find("name=\"B\""), std::string::npos);
}

TEST_F(RegistryTest, OpensBelowASystemFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
    const struct {
        const char* path;
        CFURLPathStyle style;
    } cases[] = {
        {"Game/Config/reg.xml", kCFURLPOSIXPathStyle},
        {"Game:Config:reg.xml", kCFURLHFSPathStyle},
        {"Game\\Config\\reg.xml", kCFURLWindowsPathStyle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        fs::remove_all(mFolder / "data");
        CRegistry registry;
        ASSERT_EQ(registry.Open(U(c.path), c.style, 0, 9), 0);
        EXPECT_TRUE(fs::is_directory(mFolder / "data/Game/Config"));
        EXPECT_EQ(std::string(registry.GetParentFolder().GetPath(kCFURLPOSIXPathStyle).GetUTF8()),
                  (mFolder / "data/Game/Config/").string());
        registry.GetRoot()->SetBoolean(U("X"), 1);
        EXPECT_EQ(registry.Close(), 0);
        EXPECT_TRUE(fs::exists(mFolder / "data/Game/Config/reg.xml"));
    }
    // A file where a folder of the path should be: the folder utilities
    // take it as there; the store opens empty and cannot write.
    WriteFile(mFolder / "data/Blocked", "keep");
    {
        CRegistry blocked;
        EXPECT_EQ(blocked.Open(U("Blocked/reg.xml"), kCFURLPOSIXPathStyle, 0, 9), 0);
        ASSERT_NE(blocked.GetRoot(), nullptr);
        blocked.GetRoot()->SetInteger(U("A"), 1);
        EXPECT_EQ(blocked.Flush(), -43);
    }
    EXPECT_EQ(ReadFile(mFolder / "data/Blocked"), "keep");
    if (saved) {
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    CRegistry none;
    EXPECT_EQ(none.Open(U("reg.xml"), kCFURLPOSIXPathStyle, 7, 9), -120);
    EXPECT_EQ(none.Open(U("reg.xml"), kCFURLPOSIXPathStyle, 1, 0), -120);
    EXPECT_EQ(none.GetRoot(), nullptr);
}

TEST(RegistryKeyTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    CRegistryKey root(nullptr, U("registry"));
    root.SetInteger(U("Volume"), 3);
    root.SetString(U("VOLUME"), U("x"));
    EXPECT_EQ(root.GetValueCount(), 1u);
    EXPECT_EQ(root.GetValueNameByIndex(0), U("Volume"));
    EXPECT_EQ(root.GetValueTypeByIndex(0), kRegistryTypeString);
    EXPECT_EQ(root.GetValueNameByIndex(1), U(""));
    EXPECT_EQ(root.GetValueTypeByIndex(1), 0);
    EXPECT_EQ(CRegistry::Serialise(root),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n"
              "    <value name=\"Volume\" type=\"string\">x</value>\n</registry>\n");

    CRegistryKey* a = root.CreateSubKey(U("Alpha"));
    EXPECT_EQ(root.CreateSubKey(U("ALPHA")), a);
    EXPECT_EQ(a->GetParent(), &root);
    root.CreateSubKey(U(""));
    root.CreateSubKey(U("beta"));
    EXPECT_EQ(root.GetSubKeyByIndex(0)->GetName(), U(""));
    EXPECT_EQ(root.GetSubKeyByIndex(1), a);
    EXPECT_EQ(root.GetSubKeyByIndex(2)->GetName(), U("beta"));
    root.DeleteSubKey(U("BETA"));
    root.DeleteSubKey(U("missing"));
    EXPECT_EQ(root.GetSubKeyCount(), 2u);
    EXPECT_TRUE(root.HasSubKey(U("alpha")));
}

TEST(RegistryKeyTest, FindSubKeyFollowsPaths) {
    CRegistryKey root(nullptr, U("registry"));
    CRegistryKey* a = root.CreateSubKey(U("A"));
    CRegistryKey* b = a->CreateSubKey(U("B"));
    const struct {
        const char* path;
        const CRegistryKey* expected;
    } cases[] = {
        {"A", a}, {"a\\b", b}, {"A\\B\\", b}, {"A\\\\B", nullptr}, {"\\A", nullptr},
        {"A\\C", nullptr}, {"", nullptr}, {"A/B", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(root.FindSubKey(U(c.path), '\\'), c.expected) << c.path;
    CRegistryKey* unnamed = a->CreateSubKey(U(""));
    EXPECT_EQ(root.FindSubKey(U("A\\\\B"), '\\'), nullptr);
    unnamed->CreateSubKey(U("B"));
    EXPECT_EQ(root.FindSubKey(U("A\\\\B"), '\\'), unnamed->GetSubKey(U("B")));
    EXPECT_EQ(root.FindSubKey(U("A/B"), '/'), b);
}

TEST(RegistryKeyTest, InsertAndMergeCopyDeeply) {
    CRegistryKey root(nullptr, U("registry"));
    CRegistryKey* source = root.CreateSubKey(U("Src"));
    source->SetInteger(U("N"), 1);
    source->SetString(U("S"), U("new"));
    source->CreateSubKey(U("Child"))->SetBinary(U("B"), 2, "hi");

    CRegistryKey* target = root.CreateSubKey(U("Dst"));
    target->SetString(U("S"), U("old"));
    target->SetDouble(U("Keep"), 1.5);
    target->CreateSubKey(U("CHILD"))->SetBoolean(U("Flag"), 1);

    target->CopyFromKey(source, false);
    EXPECT_EQ(target->GetString(U("S"), U("")), U("old"));
    EXPECT_EQ(target->GetInteger(U("N"), 0), 1);
    EXPECT_EQ(target->GetDouble(U("Keep"), 0), 1.5);
    CRegistryKey* child = target->GetSubKey(U("child"));
    EXPECT_EQ(child->GetName(), U("CHILD"));
    EXPECT_EQ(child->GetBoolean(U("Flag"), 0), 1);
    long long size = 0;
    EXPECT_NE(child->GetBinary(U("B"), size), nullptr);
    EXPECT_EQ(size, 2);
    target->CopyFromKey(source, true);
    EXPECT_EQ(target->GetString(U("S"), U("")), U("new"));

    // Inserting a key under its own parent replaces it by a copy of itself.
    CRegistryKey* copy = root.InsertSubKey(source);
    EXPECT_EQ(root.GetSubKeyCount(), 2u);
    EXPECT_EQ(copy->GetParent(), &root);
    EXPECT_EQ(copy->GetSubKey(U("Child"))->GetParent(), copy);
    EXPECT_EQ(copy->GetString(U("S"), U("")), U("new"));
    // A deep copy: changing the copy leaves the original alone.
    CRegistryKey* elsewhere = target->InsertSubKey(copy);
    elsewhere->SetInteger(U("N"), 9);
    EXPECT_EQ(copy->GetInteger(U("N"), 0), 1);
}

TEST(RegistryValueTest, CopiesAreDeep) {
    CRegistryValue text(U("abc"));
    CRegistryValue copy(text);
    text = CRegistryValue(7);
    EXPECT_EQ(copy.GetString(), U("abc"));
    copy = copy;
    EXPECT_EQ(copy.GetType(), kRegistryTypeString);
    CRegistryValue bytes(2, "xy");
    CRegistryValue bytesCopy;
    bytesCopy = bytes;
    long long size = 0;
    EXPECT_NE(bytesCopy.GetBinary(size), bytes.GetBinary(size));
    EXPECT_EQ(size, 2);
    EXPECT_EQ(CRegistryValue(-1, "x").GetType(), kRegistryTypeNone);
    EXPECT_EQ(CRegistryValue(true).GetBoolean(), 1);
    EXPECT_EQ(CRegistryValue(NString("n")).GetString(), U("n"));
}

}  // namespace
