#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "Application/COskelInfo.h"
#include "TestSupport/Tools.h"

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/oskelinfoXXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
    }
};

// A document written by Python's json module.
std::string PythonJson(const std::string& expression) {
    bool ok = false;
    const std::string text =
        testsupport::RunCommand("python3 - <<'PYEOF'\nimport json\nprint(json.dumps(" + expression + "))\nPYEOF\n", &ok);
    EXPECT_TRUE(ok) << expression;
    return text;
}

// Property lists written by Python's plistlib.
void WriteOlderSources(const TempFolder& folder) {
    const std::string script =
        "import plistlib, sys\n"
        "d = sys.argv[1]\n"
        "plistlib.dump({'Documentation': [{'DocumentName': 'FAQ'}, {'DocumentName': 'Manual'}]},"
        " open(d + '/Documentation.plist', 'wb'))\n"
        "plistlib.dump([{'Title': 'Text and Audio', 'Languages': ['en', 'fr']},"
        " {'Title': 'Text only', 'Languages': ['de']}, {'Title': 'Text only', 'Languages': ['it']}],"
        " open(d + '/LanguageSupport.plist', 'wb'))\n";
    std::ofstream(folder.path + "/make.py") << script;
    bool ok = false;
    testsupport::RunCommand("python3 '" + folder.path + "/make.py' '" + folder.path + "'", &ok);
    ASSERT_TRUE(ok);
    folder.Write("BuildTag.txt", "4711\n2026-12-01\nbuilder\n");
}

}  // namespace

TEST(COskelInfo, ReadsTypedValuesOfADocumentFromPythonJson) {
    TempFolder folder;
    folder.Write("BuildTag.txt", "1\n2\n3\n");
    const std::string document = PythonJson(
        "{'InfoPlist': {'ProductName': 'tzk4', 'AppID': 123, 'DevName': 'TZK', 'VersionShort': '1.2'},"
        " 'BuildTag': {}, 'Documentation': {'UseRemoteDocs': 'true', 'AccessID': 'abc',"
        " 'Documents': {'readme': {'DocumentName': 'Read Me'}, 'faq': {'DocumentName': 'FAQ'}}},"
        " 'LanguageSupport': {'Text only': ['fr'], 'Text and Audio': ['en', 'en_GB']},"
        " 'Features': {'UseOskelUIAlerts': 'TRUE', 'A': True, 'B': False, 'C': 'true', 'D': 1}}");
    const auto info = COskelInfo::CreateForTesting(NString(document), NString(folder.path));
    EXPECT_STREQ(info->GetSourceDescription(), "OskelInfo.json");
    EXPECT_EQ(info->GetProductFileSystemName(), NString("tzk4"));
    EXPECT_EQ(info->GetDevName(), NString("TZK"));
    EXPECT_EQ(info->GetVersionShort(), NString("1.2"));
    EXPECT_EQ(info->GetAppID(), NString());  // a number, not a string
    // A present section, even empty, wins over "BuildTag.txt".
    EXPECT_EQ(info->GetDataRevision(), NString());
    EXPECT_EQ(info->GetUser(), NString());
    EXPECT_TRUE(info->GetUseRemoteDocs());
    EXPECT_EQ(info->GetURLAccessID(NString("AccessID")), NString("abc"));
    ASSERT_EQ(info->GetDocumentationIDs().size(), 2u);
    EXPECT_EQ(info->GetDocumentName(NString("readme")), NString("Read Me"));
    EXPECT_EQ(info->GetDocumentName(NString("manual")), NString());
    ASSERT_EQ(info->GetLanguageSupportTitles().size(), 2u);
    const auto languages = info->GetLanguageSupportArray(NString("Text and Audio"));
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[1], NString("en_GB"));
    EXPECT_TRUE(info->GetLanguageSupportArray(NString("Nothing")).empty());
    const struct {
        const char* name;
        bool on;
    } features[] = {{"UseOskelUIAlerts", false}, {"A", true}, {"B", false}, {"C", true}, {"D", false}, {"E", false}};
    for (const auto& feature : features) EXPECT_EQ(info->GetFeature(NString(feature.name)), feature.on) << feature.name;
}

TEST(COskelInfo, DataRevisionByType) {
    const struct {
        const char* expression;
        const char* revision;
    } cases[] = {{"12345", "12345"}, {"'r12345'", "r12345"}, {"True", ""}, {"-9000000000", "-9000000000"},
                 {"1.5", ""}};
    for (const auto& c : cases) {
        const std::string document = PythonJson(std::string("{'BuildTag': {'DataRevision': ") + c.expression + "}}");
        const auto info = COskelInfo::CreateForTesting(NString(document), NString());
        EXPECT_EQ(info->GetDataRevision(), NString(c.revision)) << c.expression;
    }
}

TEST(COskelInfo, OlderSourcesFromPlistlibWhenTheDocumentIsMissingOrUnusable) {
    TempFolder folder;
    WriteOlderSources(folder);
    // No document; not JSON; JSON that is no object: the same older sources.
    for (const char* document : {"", "{not json", "[1, 2]"}) {
        const auto info = COskelInfo::CreateForTesting(NString(document), NString(folder.path));
        EXPECT_STREQ(info->GetSourceDescription(), "older sources") << document;
        EXPECT_EQ(info->GetDataRevision(), NString("4711"));
        EXPECT_EQ(info->GetDate(), NString("2026-12-01"));
        EXPECT_EQ(info->GetUser(), NString("builder"));
        EXPECT_FALSE(info->GetUseRemoteDocs());
        // Two documents listed: "faq" and "manual"; no "readme".
        EXPECT_EQ(info->GetDocumentName(NString("faq")), NString("FAQ"));
        EXPECT_EQ(info->GetDocumentName(NString("manual")), NString("Manual"));
        EXPECT_EQ(info->GetDocumentationIDs().size(), 2u);
        // The later "Text only" entry replaces the earlier one.
        EXPECT_EQ(info->GetLanguageSupportTitles().size(), 2u);
        const auto textOnly = info->GetLanguageSupportArray(NString("Text only"));
        ASSERT_EQ(textOnly.size(), 1u);
        EXPECT_EQ(textOnly[0], NString("it"));
        EXPECT_FALSE(info->GetFeature(NString("UseOskelUIAlerts")));
    }
}

TEST(COskelInfo, ShortOrMissingOlderSourcesGiveEmptyValues) {
    TempFolder folder;
    folder.Write("BuildTag.txt", "77");  // one line, no newline
    folder.Write("LanguageSupport.plist", "not a property list");
    const auto info = COskelInfo::CreateForTesting(NString(), NString(folder.path));
    EXPECT_EQ(info->GetDataRevision(), NString("77"));
    EXPECT_EQ(info->GetDate(), NString());
    EXPECT_EQ(info->GetUser(), NString());
    EXPECT_TRUE(info->GetLanguageSupportTitles().empty());
    EXPECT_TRUE(info->GetDocumentationIDs().empty());
}
