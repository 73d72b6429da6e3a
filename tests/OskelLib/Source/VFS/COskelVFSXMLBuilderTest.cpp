#include "VFS/COskelVFSXMLBuilder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Carbon/System/CFDictionary.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFString.h"
#include "VFS/COskelVFS.h"
#include "VFSTestSupport.h"

using namespace vfstest;

namespace {

const COskelVFSXMLBuilder::StringMap kNoConditions;

std::string InVFS(const std::string& body) { return "<vfs version=\"1.0\">" + body + "</vfs>"; }

int LoadText(COskelVFSXMLBuilder& builder, const std::string& xml,
             const COskelVFSXMLBuilder::StringMap& conditions = kNoConditions) {
    return builder.LoadText(NString(xml), conditions);
}

std::string Value(const COskelVFSXMLBuilder::StringMap& map, const char* key) {
    auto found = map.find(NString(key));
    return found == map.end() ? std::string("<none>") : found->second.GetString();
}

std::vector<std::string> Texts(const std::vector<NString>& list) {
    std::vector<std::string> out;
    for (const NString& text : list) out.push_back(text.GetString());
    return out;
}

}  // namespace

TEST(COskelVFSXMLBuilderTest, Conditions) {
    struct {
        const char* attributes;
        bool active;
    } cases[] = {
        {"platform=\"osx,win\"", true},
        {"platform=\"osx, win\"", true},   // through its first item
        {"platform=\"win, osx\"", false},  // the second item is " osx"
        {"platform=\"OSX\"", false},
        {"platform=\"win\"", false},
        {"configuration=\"Debug,Release\"", true},
        {"sku=\"demo\"", true},
        {"sku=\"demo\" platform=\"win\"", false},
        {"language=\"\"", true},  // an empty list matches the empty value
        {"product=\"tzk\"", false},
        {"", true},
    };
    for (const auto& c : cases) {
        COskelVFSXMLBuilder builder;
        const std::string xml = InVFS(std::string("<file ") + c.attributes + " src=\"C:\\X\" dst=\"/x\"/>");
        ASSERT_EQ(LoadText(builder, xml, {{NString("sku"), NString("demo")}}), 0) << c.attributes;
        EXPECT_EQ(builder.GetMappings().size(), c.active ? 1u : 0u) << c.attributes;
    }

    // The conditions may also come as a CoreFoundation dictionary.
    CFStringRef key = CFStringCreateWithCString(nullptr, "platform", kCFStringEncodingUTF8);
    CFStringRef value = CFStringCreateWithCString(nullptr, "win", kCFStringEncodingUTF8);
    const void* keys[] = {key};
    const void* values[] = {value};
    CFDictionaryRef dictionary =
        CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    TemporaryFolder folder;
    WriteFile(folder / "d.xml", InVFS("<file platform=\"win\" src=\"C:\\W\" dst=\"/w\"/>"));
    COskelVFSXMLBuilder builder;
    EXPECT_EQ(builder.Load(PosixFile(folder / "d.xml"), dictionary), 0);
    EXPECT_EQ(builder.GetPlatform().GetString(), "win");
    EXPECT_EQ(builder.GetConfiguration().GetString(), "Release");
    EXPECT_EQ(builder.GetMappings().size(), 1u);
    CFRelease(dictionary);
    CFRelease(key);
    CFRelease(value);
}

TEST(COskelVFSXMLBuilderTest, ValuesExpand) {
    COskelVFSXMLBuilder builder;
    builder.SetValue(NString("${Root}"), NString("/data"));
    const std::string xml = InVFS(
        "<value name=\"A\">${B}\\x</value>"
        "<value name=\"B\">C:</value>"
        "<value name=\"Self\">x${Self}</value>"
        "<value name=\"P\">${Q}</value><value name=\"Q\">${P}y</value>"
        "<file src=\"${Early}\\a\" dst=\"${Root}/a\"/>"
        "<value name=\"Early\">E:</value>"
        "<file src=\"${A}\" dst=\"${Root}/${}/${a b}/$x\"/>"
        "<value name=\"Root\">/redefined</value>"
        "<file src=\"C:\\Late\" dst=\"${Root}/late\"/>");
    ASSERT_EQ(LoadText(builder, xml), 0);
    // Elements see the values defined before them.
    EXPECT_EQ(Value(builder.GetMappings(), "VFS_ERROR_UNKNOWN_VALUE\\a"), "/data/a");
    EXPECT_EQ(Value(builder.GetMappings(), "C:\\x"), "/data/${}/${a b}/$x");
    EXPECT_EQ(Value(builder.GetMappings(), "C:\\Late"), "/redefined/late");
    // Values are stored raw; references to themselves end as unknown.
    EXPECT_EQ(builder.ExpandValues(NString("${A}")).GetString(), "C:\\x");
    EXPECT_EQ(builder.ExpandValues(NString("${Self}")).GetString(), "xVFS_ERROR_UNKNOWN_VALUE");
    EXPECT_EQ(builder.ExpandValues(NString("${P}")).GetString(), "VFS_ERROR_UNKNOWN_VALUEy");
    EXPECT_EQ(builder.ExpandValues(NString("${Nope}${B}")).GetString(), "VFS_ERROR_UNKNOWN_VALUEC:");
    EXPECT_EQ(builder.ExpandSrcPath(NString("")).GetString(), "");

    OskelVFS_VFilesystem_t* trees = builder.Build();
    ASSERT_NE(trees, nullptr);
    EXPECT_EQ(Value(builder.GetBuiltValues(), "${A}"), "C:\\x");
    EXPECT_EQ(Value(builder.GetBuiltValues(), "${Root}"), "/redefined");
    COskelVFSXMLBuilder::Free(trees);
    EXPECT_EQ(builder.Build(), nullptr);  // once
}

TEST(COskelVFSXMLBuilderTest, MappingsGhostsAndExtensions) {
    COskelVFSXMLBuilder builder;
    builder.SetValue(NString("${Base}"), NString("/base"));
    builder.AddImplicitMapping(NString("C:\\Game"), NString("${Base}/implicit"));
    builder.AddImplicitMapping(NString("C:\\Temp"), NString("${Base}/temp"));
    const std::string xml = InVFS(
        "<file src=\"C:\\Music\" dst=\"/first\"/>"
        "<file src=\"C:\\Music\" dst=\"/second\"/>"
        "<file src=\"C:\\Game\" dst=\"${Base}/explicit\"/>"
        "<file src=\"C:\\Game\\Saves\"/>"
        "<extension src=\".${Ext}\" dst=\".dds\"/>"
        "<value name=\"Ext\">tga</value>");
    ASSERT_EQ(LoadText(builder, xml), 0);
    EXPECT_EQ(Value(builder.GetMappings(), "C:\\Music"), "/second");
    EXPECT_EQ(Texts(builder.GetGhostPaths()), (std::vector<std::string>{"C:\\Game\\Saves"}));

    std::unique_ptr<COskelVFS> vfs(COskelVFS::Create(builder));
    ASSERT_NE(vfs, nullptr);
    EXPECT_EQ(Value(builder.GetMappings(), "C:\\Game"), "/base/explicit");  // the element wins
    EXPECT_EQ(Value(builder.GetMappings(), "C:\\Temp"), "/base/temp");
    // Extensions are expanded when built: ".VFS_ERROR..." at load, ".tga" never.
    EXPECT_EQ(Value(builder.GetBuiltExtensions(), ".VFS_ERROR_UNKNOWN_VALUE"), ".dds");
    EXPECT_EQ(vfs->GetFile(NString("C:\\Game\\Saves\\a")).GetSystemPath().GetString(), "/base/explicit/Saves/a");
    EXPECT_EQ(vfs->GetFile(NString("C:\\Music\\b")).GetSystemPath().GetString(), "/second/b");

    // A description without mappings still gives both roots.
    COskelVFSXMLBuilder empty;
    ASSERT_EQ(LoadText(empty, InVFS("")), 0);
    std::unique_ptr<COskelVFS> bare(COskelVFS::Create(empty));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetFileSystem()->virtualRoot->childCount, 0u);
    EXPECT_EQ(bare->GetFileSystem()->systemRoot->childCount, 0u);
    EXPECT_EQ(bare->GetFile(NString("C:\\x")).GetSystemPath().GetString(), "");
}

TEST(COskelVFSXMLBuilderTest, PushingPaths) {
    COskelVFSXMLBuilder::Node root;
    COskelVFSXMLBuilder::PushNodePath(root, NString("\\\\C:\\a\\b"), '\\');
    COskelVFSXMLBuilder::PushNodePath(root, NString("C:\\a\\c\\"), '\\');  // trailing: ends at "c"
    COskelVFSXMLBuilder::PushNodePath(root, NString("C:\\a\\b"), '\\');    // a second "b"
    ASSERT_EQ(root.children.size(), 1u);
    const auto& a = root.children.front().children.front();
    EXPECT_EQ(a.name.GetString(), "a");
    std::vector<std::string> names;
    for (const auto& child : a.children) names.push_back(child.name.GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"b", "c", "b"}));
}

TEST(COskelVFSXMLBuilderTest, DocumentShapes) {
    struct {
        const char* name;
        std::string xml;
        int status;
    } cases[] = {
        {"plain", InVFS("<!-- inside --><value name=\"a\">1</value>\n  "), 0},
        {"declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + InVFS(""), 0},
        {"group alone", "<group><value name=\"a\">1</value></group>", 0},
        {"value alone", "<value name=\"a\">1</value>", 0},
        {"entities in attributes", InVFS("<file src=\"C:\\A&amp;B\" dst=\"/a&#38;b\"/>"), 0},
        {"comment before", "<!-- c -->" + InVFS(""), -10},
        {"comment after", InVFS("") + "<!-- c -->", -10},
        {"instruction before", "<?pi x?>" + InVFS(""), -10},
        {"instruction inside", InVFS("<?pi x?>"), -10},
        {"two elements", InVFS("") + InVFS(""), -10},
        {"text inside", InVFS("stray"), -10},
        {"cdata inside", InVFS("<![CDATA[ ]]>"), -10},
        {"unknown element", InVFS("<folder/>"), -10},
        {"version", "<vfs version=\"1.1\"/>", -10},
        {"no version", "<vfs/>", -10},
        {"not closed", "<vfs version=\"1.0\"><group>", -10},
        {"not XML", "vfs", -10},
        {"empty", "", -10},
        {"doctype", "<!DOCTYPE vfs>" + InVFS(""), -10},
        {"entity expansion",
         "<!DOCTYPE vfs [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<vfs version=\"1.0\"><value name=\"x\">&b;</value></vfs>",
         -10},
        {"external entity",
         "<!DOCTYPE vfs [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><vfs version=\"1.0\"><value name=\"x\">&e;</value></vfs>",
         -10},
        {"undefined entity", InVFS("<value name=\"x\">&e;</value>"), -10},
    };
    for (const auto& c : cases) {
        COskelVFSXMLBuilder builder;
        EXPECT_EQ(LoadText(builder, c.xml), c.status) << c.name;
    }

    // What was recorded before a failing element stays.
    COskelVFSXMLBuilder builder;
    EXPECT_EQ(LoadText(builder, InVFS("<value name=\"a\">1</value><nope/><value name=\"b\">2</value>")), -10);
    EXPECT_EQ(Value(builder.GetValues(), "${a}"), "1");
    EXPECT_EQ(Value(builder.GetValues(), "${b}"), "<none>");
}

TEST(COskelVFSXMLBuilderTest, TruncatedFilesFailCleanly) {
    TemporaryFolder folder;
    std::ifstream in(FixturePath("vfs-config.xml"), std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const std::size_t end = text.rfind('>') + 1;
    for (std::size_t length = 0; length < end; ++length) {
        COskelVFSXMLBuilder builder;
        ASSERT_EQ(LoadText(builder, text.substr(0, length)), -10) << length;
    }
    // The same through the file layer, cut in the middle of an element and
    // just before the end.
    for (std::size_t length : {std::size_t{0}, end / 2, end - 1}) {
        WriteFile(folder / "cut.xml", text.substr(0, length));
        COskelVFSXMLBuilder builder;
        EXPECT_EQ(builder.Load(PosixFile(folder / "cut.xml"), kNoConditions), -10) << length;
    }
    WriteFile(folder / "whole.xml", text.substr(0, end));
    COskelVFSXMLBuilder complete;
    complete.SetValue(NString("${Root}"), NString("/r"));
    EXPECT_EQ(complete.Load(PosixFile(folder / "whole.xml"), kNoConditions), 0);
    COskelVFSXMLBuilder missing;
    EXPECT_EQ(missing.Load(PosixFile(folder / "absent.xml"), kNoConditions), -10);
    COskelVFSXMLBuilder unspecified;
    EXPECT_EQ(unspecified.Load(CFile(), kNoConditions), -10);
}

TEST(COskelVFSXMLBuilderTest, RefusalsAndTheirTexts) {
    struct {
        std::string element;
        std::vector<std::string> texts;
    } cases[] = {
        {"<vfs version=\"2\"/>", {"<vfs> has unknown version '2'!"}},
        {"<value/>", {"<value> has no name!"}},
        {"<value name=\"\">x</value>", {"<value> has no name!"}},
        {"<file dst=\"/x\"/>", {"<file> has no src path!"}},
        {"<file src=\"\"/>", {"<file> has no src path!"}},
        {"<extension src=\"\" dst=\".b\"/>",
         {"<extension> has no src extension!", "<extension> src=\"\" is missing a leading '.'!"}},
        {"<extension src=\"a\" dst=\"b\"/>",
         {"<extension> src=\"a\" is missing a leading '.'!", "<extension> dst=\"b\" is missing a leading '.'!"}},
        {"<extension src=\".a\"/>",
         {"<extension> has no dst extension!", "<extension> dst=\"\" is missing a leading '.'!"}},
        {"<action cmd=\"mkpath\" src=\"/a\"/>",
         {"<action> mkpath does not take a src path!", "<action> mkpath is missing a dst path!"}},
        {"<action cmd=\"touch\" src=\"/a\" dst=\"/b\"/>", {"<action> touch does not take a src path!"}},
        {"<action cmd=\"touch\"/>", {"<action> touch is missing a dst path!"}},
        {"<action cmd=\"clone\" src=\"/a\" dst=\"/b\"/>",
         {"<action> clone is missing a from path!", "<action> clone is missing a to path!"}},
        {"<action cmd=\"clone\" from=\"/a\"/>", {"<action> clone is missing a to path!"}},
        {"<action cmd=\"Clone\" from=\"/a\" to=\"/b\"/>", {"<action> has unknown command 'Clone'!"}},
        {"<action/>", {"<action> has unknown command ''!"}},
        // Paths that would step out of what they name.
        {"<file src=\"C:\\Game\\..\\..\\Windows\" dst=\"/x\"/>",
         {"<file> src=\"C:\\Game\\..\\..\\Windows\" has a '.' or '..' component!"}},
        {"<file src=\"C:\\Game\" dst=\"/data/../../etc\"/>", {"<file> dst=\"/data/../../etc\" has a '.' or '..' component!"}},
        {"<file src=\"C:\\.\\Game\"/>", {"<file> src=\"C:\\.\\Game\" has a '.' or '..' component!"}},
        {"<action cmd=\"touch\" dst=\"/tmp/../etc/x\"/>", {"<action> path \"/tmp/../etc/x\" has a '.' or '..' component!"}},
        {"<action cmd=\"clone\" from=\"/a\" to=\"/b/..\"/>", {"<action> path \"/b/..\" has a '.' or '..' component!"}},
        {"<unknown/>", {}},
    };
    for (const auto& c : cases) {
        COskelVFSXMLBuilder builder;
        const std::string xml = c.element.rfind("<vfs", 0) == 0 ? c.element : InVFS(c.element);
        EXPECT_EQ(LoadText(builder, xml), -10) << c.element;
        EXPECT_EQ(Texts(builder.GetDiagnostics()), c.texts) << c.element;
        EXPECT_TRUE(builder.GetMappings().empty() && builder.GetActions().empty()) << c.element;
    }
    // Names that merely contain dots are fine.
    COskelVFSXMLBuilder dots;
    EXPECT_EQ(LoadText(dots, InVFS("<file src=\"C:\\a..b\\.hidden\" dst=\"/x/...\"/>")), 0);
}

TEST(COskelVFSXMLBuilderTest, Actions) {
    TemporaryFolder folder;
    const std::string root = folder.Path();
    folder.MakeFolder("existing");
    WriteFile(folder / "old.txt", "old");
    WriteFile(folder / "source.ini", "defaults");
    WriteFile(folder / "target.ini", "stale and longer");
    struct utimbuf past {1000000000, 1000000000};
    ASSERT_EQ(utime((folder / "old.txt").c_str(), &past), 0);

    COskelVFSXMLBuilder builder;
    builder.SetValue(NString("${Root}"), NString(root));
    const std::string xml = InVFS(
        "<action cmd=\"mkpath\" dst=\"${Root}/existing\"/>"
        "<action cmd=\"mkpath\" dst=\"${Root}/new/deeper\"/>"
        "<action cmd=\"touch\" dst=\"${Root}/old.txt\"/>"
        "<action cmd=\"touch\" dst=\"${Root}/made/on/touch.txt\"/>"
        "<action cmd=\"clone\" from=\"${Root}/source.ini\" to=\"${Root}/target.ini\"/>"
        "<action cmd=\"clone\" from=\"${Root}/missing.ini\" to=\"${Root}/never.ini\"/>"
        "<action cmd=\"mkpath\" dst=\"${Root}/after-failure\"/>");
    ASSERT_EQ(LoadText(builder, xml), 0);
    ASSERT_EQ(builder.GetActions().size(), 7u);
    EXPECT_EQ(builder.GetActions()[4].command, kVFSActionClone);
    EXPECT_EQ(builder.GetActions()[4].from.GetString(), root + "/source.ini");

    EXPECT_NE(builder.ApplyActions(), 0);  // stops at the missing clone source
    EXPECT_TRUE(IsFolder(folder / "existing"));
    EXPECT_TRUE(IsFolder(folder / "new/deeper"));
    struct stat info {};
    ASSERT_EQ(stat((folder / "old.txt").c_str(), &info), 0);
    EXPECT_GT(info.st_mtime, past.modtime);
    EXPECT_EQ(info.st_size, 3);  // only the times change
    EXPECT_TRUE(IsPlainFile(folder / "made/on/touch.txt"));
    std::ifstream cloned(folder / "target.ini");
    std::string clonedText((std::istreambuf_iterator<char>(cloned)), std::istreambuf_iterator<char>());
    EXPECT_EQ(clonedText, "defaults");
    EXPECT_FALSE(IsPlainFile(folder / "never.ini"));
    EXPECT_FALSE(IsFolder(folder / "after-failure"));

    COskelVFSXMLBuilder none;
    EXPECT_EQ(none.ApplyActions(), 0);
}
