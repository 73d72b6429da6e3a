#include "Text/COskelStrings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFile.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int RunPython(const fs::path& folder, const std::string& script, const std::string& arguments) {
    WriteFile(folder / "make.py", script);
    return std::system(("python3 '" + (folder / "make.py").string() + "' " + arguments).c_str());
}

class StringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/stringstestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mResources = mFolder / "Resources";
        fs::create_directories(mResources / "en.lproj");
        COskelStrings::SetResourcesFolder(NString(mResources.string()));
        COskelStrings::SetDebugMode(false);
        COskelStrings strings;
        strings.SetLanguage("en");
    }
    void TearDown() override {
        COskelStrings::SetDebugMode(false);
        fs::remove_all(mFolder);
    }

    fs::path mFolder;
    fs::path mResources;
};

TEST_F(StringsTest, ParsesEntriesLineByLine) {
    COskelStringsMap table;
    table.ParseText(
        "/* Menu titles\n"
        "   \"Block\" = \"inside a comment\";\n"
        "*/\n"
        "// \"A\" = \"B\";\n"
        "\"Quote\" = \"x\\\"y\";\n"
        "\"Escapes\"\t=\t\"a\\nb\\tc\\\\d\\qe\" ;  \n"
        "\"Inner\" = \"say \"hi\" now\";\n"
        "\"Eq = sign\"=\"v\";\"Second\" = \"on the same line\";\n"
        "\"NoSemicolon\" = \"x\"\n"
        "\"Empty\" = \"\";\n"
        "\"Dup\" = \"first\";\n"
        "\"Dup\" = \"second\";\n"
        "\"Unicode \xC3\xA9\" = \"\xE2\x82\xAC \xF0\x9F\x98\x80\";\n"
        "\"Last\" = \"no line end\";");
    const struct {
        const char* key;
        const char* text;
    } expected[] = {
        {"Block", "inside a comment"},
        {"A", "B"},
        {"Quote", "x\"y"},
        {"Escapes", "a\nb\tc\\dqe"},
        {"Inner", "say \"hi\" now"},
        {"Eq = sign", "v\";\"Second\" = \"on the same line"},
        {"Empty", ""},
        {"Dup", "second"},
        {"Unicode \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"Last", "no line end"},
    };
    for (const auto& entry : expected) {
        const NString* text = table.Find(entry.key);
        ASSERT_NE(text, nullptr) << entry.key;
        EXPECT_EQ(text->GetString(), entry.text) << entry.key;
    }
    EXPECT_EQ(table.GetCount(), std::size(expected));
    EXPECT_FALSE(table.Has("NoSemicolon"));
}

TEST_F(StringsTest, ReadsUTF8AndUTF16FilesMadeByPython) {
    const char script[] = R"(
import sys
text = '/* made by python */\n"Hello" = "Gr\u00fc\u00dfe \U0001F600";\n"Quote" = "a\\"b";\n'
folder = sys.argv[1]
open(folder + '/utf8.strings', 'wb').write(text.encode('utf-8'))
open(folder + '/utf8bom.strings', 'wb').write(text.encode('utf-8-sig'))
open(folder + '/utf16.strings', 'wb').write(text.encode('utf-16'))
open(folder + '/utf16be.strings', 'wb').write(b'\xfe\xff' + text.encode('utf-16-be'))
open(folder + '/utf16le-nobom.strings', 'wb').write(text.encode('utf-16-le'))
open(folder + '/latin1.strings', 'wb').write('"Hello" = "Gr\u00fc\u00dfe";\n'.encode('latin-1'))
)";
    ASSERT_EQ(RunPython(mFolder, script, "'" + mFolder.string() + "'"), 0);
    for (const char* name : {"utf8", "utf8bom", "utf16", "utf16be", "utf16le-nobom"}) {
        SCOPED_TRACE(name);
        COskelStringsMap table;
        ASSERT_TRUE(table.ParseFile(CFile(CString((mFolder / (std::string(name) + ".strings")).c_str()),
                                          kCFURLPOSIXPathStyle)));
        ASSERT_NE(table.Find("Hello"), nullptr);
        EXPECT_EQ(table.Find("Hello")->GetString(), "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80");
        ASSERT_NE(table.Find("Quote"), nullptr);
        EXPECT_EQ(table.Find("Quote")->GetString(), "a\"b");
    }
    COskelStringsMap latin;
    EXPECT_TRUE(latin.ParsePath(NString((mFolder / "latin1.strings").string())));
    EXPECT_EQ(latin.Find("Hello")->GetString(), "Gr\xC3\xBC\xC3\x9F" "e");
    COskelStringsMap missing;
    EXPECT_FALSE(missing.ParsePath(NString((mFolder / "none.strings").string())));

    // The same through iconv, as a translator's tool would write it.
    WriteFile(mFolder / "src.strings", "\"K\" = \"\xC3\xA9t\xC3\xA9\";\n");
    ASSERT_EQ(std::system(("iconv -f UTF-8 -t UTF-16 '" + (mFolder / "src.strings").string() + "' > '" +
                           (mFolder / "iconv.strings").string() + "'")
                              .c_str()),
              0);
    COskelStringsMap converted;
    converted.ParsePath(NString((mFolder / "iconv.strings").string()));
    ASSERT_NE(converted.Find("K"), nullptr);
    EXPECT_EQ(converted.Find("K")->GetString(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(StringsTest, SelectsTheLanguageFolder) {
    fs::create_directories(mResources / "pt.lproj");
    fs::create_directories(mResources / "fr_CA.lproj");
    WriteFile(mResources / "pt.lproj/Game.strings", "\"Hello\" = \"Ol\xC3\xA1\";\n");
    const struct {
        const char* requested;
        const char* selected;
    } cases[] = {
        {"pt_BR", "pt"}, {"en", "en"}, {"fr_CA", "fr_CA"}, {"pt-PT", "pt"}, {"xx_YY", "en"}, {"de", "en"}, {"", "en"},
    };
    for (const auto& c : cases) {
        COskelStrings strings;
        strings.SetLanguage("en");
        EXPECT_EQ(strings.SetLanguage(c.requested), 0);
        EXPECT_EQ(COskelStrings::GetLanguageCode().GetString(), c.selected) << c.requested;
        EXPECT_TRUE(strings.IsLoaded());
    }
    COskelStrings strings;
    strings.SetLanguage("pt_BR");
    EXPECT_EQ(strings.GetString("Hello").GetString(), "Ol\xC3\xA1");
}

TEST_F(StringsTest, LaterFilesWinAndPrefixedKeysResolve) {
    WriteFile(mFolder / "override.strings", "\"Shared\" = \"override\";\n\"OnlyOverride\" = \"o\";\n");
    COskelStrings::SetGameStringsOverrideFile(new CFile(CString((mFolder / "override.strings").c_str()),
                                                        kCFURLPOSIXPathStyle));
    WriteFile(mResources / "en.lproj/Localizable.strings",
              "\"Shared\" = \"localizable\";\n\"FE.TITLE\" = \"Generic\";\n\"FE.mac.TITLE\" = \"Mac\";\n"
              "\"mac.Menu\" = \"mac menu\";\n\"Menu\" = \"menu\";\n");
    WriteFile(mResources / "en.lproj/Game.strings",
              "\"Shared\" = \"game\";\n\"Replaced\" = \"old\";\n\"Pointer\" = \"mac.Named\";\n");
    WriteFile(mResources / "Oskel.strings", "\"Oskel.Name\" = \"oskel\";\n");
    WriteFile(mResources / "en.lproj/Localizable_Game.strings",
              "\"Replaced\" = \"new\";\n\"NEW_GAME_KEY\" = \"added\";\n\"mac.Named\" = \"named text\";\n");

    COskelStrings strings;
    strings.SetPrefixes("dev", {"mac"});
    strings.SetLanguage("en");
    EXPECT_EQ(strings.GetString("Shared").GetString(), "game");
    EXPECT_EQ(strings.GetString("OnlyOverride").GetString(), "o");
    EXPECT_EQ(strings.GetString("Oskel.Name").GetString(), "oskel");
    EXPECT_EQ(strings.GetString("FE.TITLE").GetString(), "Mac");
    EXPECT_FALSE(strings.HasString("FE.mac.TITLE"));
    EXPECT_EQ(strings.GetString("Menu").GetString(), "mac menu");
    EXPECT_EQ(strings.GetString("Replaced").GetString(), "new");
    EXPECT_FALSE(strings.HasString("NEW_GAME_KEY"));
    EXPECT_EQ(strings.GetString("dev.NEW_GAME_KEY").GetString(), "added");
    EXPECT_EQ(strings.GetGameString("NEW_GAME_KEY").GetString(), "added");
    // A game key that a main text names keeps its prefixes.
    EXPECT_EQ(strings.GetString("dev.mac.Named").GetString(), "named text");
    EXPECT_FALSE(strings.HasString("dev.Named"));
    EXPECT_EQ(strings.GetGameString("mac.Named").GetString(), "named text");
    EXPECT_EQ(strings.GetString("Unknown").GetString(), "");
    EXPECT_EQ(strings.GetGameString("Unknown").GetString(), "");
}

TEST_F(StringsTest, PermutationsAndVersionSpecificKeys) {
    COskelStrings strings;
    strings.SetPrefixes("dev", {"A", "B"});
    std::vector<std::string> permutations;
    for (const NString& p : strings.GetPermutations()) permutations.push_back(p.GetString());
    EXPECT_EQ(permutations, (std::vector<std::string>{"A.B.", "A.", "B.", ""}));

    strings.SetPrefixes("dev", {"dev", "mac"});
    std::vector<std::string> without;
    for (const NString& p : strings.GetPermutationsWithoutDeveloper()) without.push_back(p.GetString());
    EXPECT_EQ(without, (std::vector<std::string>{"mac.", "", "mac.", ""}));

    COskelStringsMap table;
    table.ParseText("\"dev.FE.mac.TITLE\" = \"1\";\n\"FE.mac.TITLE\" = \"2\";\n\"mac.PLAIN\" = \"3\";\n");
    EXPECT_EQ(strings.GetVersionSpecificStringID("FE.TITLE", table).GetString(), "dev.FE.mac.TITLE");
    EXPECT_EQ(strings.GetVersionSpecificStringID("PLAIN", table).GetString(), "mac.PLAIN");
    EXPECT_EQ(strings.GetVersionSpecificStringID("A.B.C", table).GetString(), "A.B.C");
    // "de" is a leading part of the developer prefix: no split.
    EXPECT_EQ(strings.GetVersionSpecificStringID("de.TITLE", table).GetString(), "de.TITLE");
}

TEST_F(StringsTest, SubstitutionsAndTags) {
    WriteFile(mResources / "en.lproj/Game.strings",
              "\"Id\" = \"id=#{appID}, #{other}\";\n"
              "\"Tagged\" = \"[LOCALISE]  Hello\";\n"
              "\"Updated\" = \"[UPDATED] New [LOCALISE]\";\n"
              "\"Twice\" = \"[LOCALISE][UPDATED] x\";\n"
              "\"Indirect\" = \"#{target}\";\n"
              "\"Target\" = \"reached #{appID}\";\n");
    COskelStrings strings;
    strings.SetLanguage("en");
    EXPECT_EQ(strings.GetString("Id").GetString(), "id=#{appID}, #{other}");
    strings.AddSubstitution("appID", "42", true);
    EXPECT_EQ(strings.GetString("Id").GetString(), "id=42, #{other}");
    strings.AddSubstitution("#{appID}", "43", false);
    EXPECT_EQ(strings.GetString("Id").GetString(), "id=42, #{other}");
    strings.AddSubstitution("#{appID}", "#{appID}#{appID}", true);
    EXPECT_EQ(strings.GetSubstitutedString("#{appID}#{").GetString(), "#{appID}#{appID}#{");
    strings.RemoveSubstitution("#{appID}");
    EXPECT_TRUE(strings.GetSubstitutions().empty());
    strings.SetSubstitutions({{"appID", "7"}, {"#{target}", "Target"}});
    const auto map = strings.GetSubstitutions();
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.count("#{appID}"), 1u);
    EXPECT_EQ(strings.GetGameString("Indirect").GetString(), "reached 7");
    strings.AddSubstitution("target", "NoSuchKey", true);
    EXPECT_EQ(strings.GetGameString("Indirect").GetString(), "");
    strings.RemoveSubstitution("missing");

    EXPECT_EQ(strings.GetString("Tagged").GetString(), "Hello");
    EXPECT_EQ(strings.GetString("Updated").GetString(), "New [LOCALISE]");
    EXPECT_EQ(strings.GetString("Twice").GetString(), "[UPDATED] x");
    COskelStrings::SetDebugMode(true);
    EXPECT_EQ(strings.GetString("Tagged").GetString(), "[LOCALISE]  Hello");
    EXPECT_EQ(strings.GetGameString("Tagged").GetString(), "[LOCALISE]  Hello");
}

TEST_F(StringsTest, GameStringPointersAreKeptPerKeyAndEncoding) {
    WriteFile(mResources / "en.lproj/Game.strings", "\"Known\" = \"caf\xC3\xA9\";\n\"Empty\" = \"\";\n");
    COskelStrings strings;
    strings.SetLanguage("en");
    EXPECT_EQ(strings.GetGameStringPtrUTF8("Unknown"), nullptr);
    EXPECT_EQ(strings.GetGameStringPtrUTF8("Empty"), nullptr);
    EXPECT_EQ(strings.GetGameStringPtrUTF8(nullptr), nullptr);
    const char* first = strings.GetGameStringPtrUTF8("Known");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "caf\xC3\xA9");
    EXPECT_EQ(strings.GetGameStringPtrUTF8("Known"), first);

    const auto* wide = reinterpret_cast<const char16_t*>(strings.GetGameStringPtr("Known", kCFStringEncodingUTF16LE));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9");
    const char* latin = strings.GetGameStringPtr("Known", kCFStringEncodingISOLatin1);
    ASSERT_NE(latin, nullptr);
    EXPECT_STREQ(latin, "caf\xE9");
    EXPECT_EQ(strings.GetGameStringPtrUTF8("Known"), first);
}

TEST_F(StringsTest, LookUpsFromManyThreadsWhileSubstitutionsChange) {
    std::string file;
    for (int i = 0; i < 200; ++i) file += "\"Key" + std::to_string(i) + "\" = \"Text #{n} " + std::to_string(i) + "\";\n";
    WriteFile(mResources / "en.lproj/Game.strings", file);
    COskelStrings strings;
    strings.SetLanguage("en");
    std::vector<const char*> pointers(200, nullptr);
    for (int i = 0; i < 200; ++i) pointers[i] = strings.GetGameStringPtrUTF8(("Key" + std::to_string(i)).c_str());
    std::atomic<bool> wrong{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                const int i = (round * 7 + t) % 200;
                const std::string key = "Key" + std::to_string(i);
                const std::string text = strings.GetString(NString(key)).GetString();
                if (text.rfind("Text ", 0) != 0 || !text.ends_with(" " + std::to_string(i))) wrong = true;
                if (strings.GetGameStringPtrUTF8(key.c_str()) != pointers[i]) wrong = true;
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        strings.AddSubstitution("n", NString(std::to_string(round)), true);
        if (round % 3 == 0) strings.RemoveSubstitution("n");
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(wrong);
}

}  // namespace
