// The emulated command line: how it is built from the process arguments and
// how CommandLineToArgv splits it.

#include "System/TovrashCommandLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Dizi/NCommandLine.h"
#include "TestSupport/Tools.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/WinBase.h"

using namespace Tovrash;

namespace {

CString Utf8(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = NCommandLine::Get()->GetArguments();
        CommandLineSources sources;
        sources.executablePath = [] { return Utf8("C:\\Games\\Race\\race.exe"); };
        sources.extraCommandLineEnabled = [this] { return mExtraEnabled; };
        sources.extraCommandLine = [this] { return Utf8(mExtra.c_str()); };
        SetCommandLineSources(sources);
    }
    void TearDown() override {
        NCommandLine::Get()->SetArguments(mSaved);
        SetCommandLineSources({});
    }

    static void SetArguments(std::vector<NString> arguments) { NCommandLine::Get()->SetArguments(arguments); }

    // The text the shell's added arguments (from earlier tests in this
    // process) leave at the end.
    static std::string WithAdded(std::string text) {
        NString added = GetGlobalArguments();
        if (!added.IsEmpty()) text += " " + added.GetString();
        return text;
    }

    template <typename Char>
    static std::vector<std::basic_string<Char>> Split(const Char* text) {
        int count = -1;
        Char** vector = nullptr;
        if constexpr (sizeof(Char) == 1) vector = CommandLineToArgvA(text, &count);
        else vector = CommandLineToArgvW(text, &count);
        std::vector<std::basic_string<Char>> out;
        if (!vector) return out;
        for (int i = 0; i < count; ++i) out.emplace_back(vector[i]);
        LocalFree(vector);
        return out;
    }

    bool mExtraEnabled = false;
    std::string mExtra;
    std::vector<NString> mSaved;
};

const std::string kExe = "\"C:\\Games\\Race\\race.exe\"";

}  // namespace

TEST_F(CommandLineTest, WithoutArgumentsOnlyTheQuotedExecutable) {
    SetArguments({"/opt/race/race"});
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe));
    EXPECT_EQ(std::u16string(GetCommandLineW()), Utf8(WithAdded(kExe).c_str()).GetUTF16());
    SetArguments({});
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe));
}

TEST_F(CommandLineTest, SystemArgumentsAreRemoved) {
    SetArguments({"/opt/race/race", "-windowed", "-psn_0_12345", "-NSDocumentRevisionsDebugMode", "YES", "-x"});
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe + " -windowed -x"));
    // Only "YES" goes with the switch; empty arguments are left out.
    SetArguments({"/opt/race/race", "-NSDocumentRevisionsDebugMode", "NO", "", "-y"});
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe + " NO -y"));

    std::vector<NString> list = {"-psn", "-NSDocumentRevisionsDebugMode", "-NSDocumentRevisionsDebugMode", "YES"};
    FilterVrashNativeArgs(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(CommandLineTest, ExtraCommandLineFromTheRegistry) {
    SetArguments({"/opt/race/race"});
    mExtra = "-logging";
    mExtraEnabled = false;
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe));
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("logging")));
    mExtraEnabled = true;
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe) + " -logging");
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("logging")));
    mExtra = "";
    EXPECT_EQ(std::string(GetCommandLineA()), WithAdded(kExe));
}

TEST_F(CommandLineTest, OptionTest) {
    SetArguments({"/opt/race/race", "-demo", "--fast", "nodemo2x", "-a.b", "-c++"});
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("-demo")));
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("demo")));
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("fast")));
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("---fast")));
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("fas")));
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("race")));  // the executable's path counts too
    // The name is taken literally: "." is no wildcard and "+" no repetition.
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("a.b")));
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("a?b")));
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("axb")));
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("c+")));  // no word boundary between two "+"
    SetArguments({"/opt/race/race", "-c++x"});
    EXPECT_FALSE(HasVrashCommandLineArgument(Utf8("c(")));
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("c++")));
    // A longer word that ends in the name, before a space.
    SetArguments({"/opt/race/race", "-nodemo", "-z"});
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("demo")));
    EXPECT_EQ(std::string(GetTrimmedArgument(Utf8("--x-y")).GetUTF8()), "x-y");
}

TEST_F(CommandLineTest, AddedArgumentsRebuildTheCommandLine) {
    SetArguments({"/opt/race/race"});
    std::u16string before(GetCommandLineW());
    AddVrashCommandLineArgument(Utf8(""));
    EXPECT_EQ(std::u16string(GetCommandLineW()), before);
    AddVrashCommandLineArgument(Utf8("-safe"));
    std::u16string after(GetCommandLineW());
    ASSERT_GE(after.size(), 6u);
    EXPECT_EQ(after.substr(after.size() - 6), u" -safe");
    EXPECT_TRUE(HasVrashCommandLineArgument(Utf8("safe")));
}

TEST_F(CommandLineTest, SplittingFollowsTheWindowsRules) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Split("one \"two three\" four"), (V{"one", "\"two three\"", "four"}));
    EXPECT_EQ(Split("a  b"), (V{"a", " b"}));
    EXPECT_EQ(Split("  lead x"), (V{"  lead", "x"}));
    EXPECT_EQ(Split("tab\there back\\slash"), (V{"tab\there", "back\\slash"}));
    EXPECT_EQ(Split("ab\"c d\"e f"), (V{"ab\"c d\"e", "f"}));
    EXPECT_EQ(Split("unterminated \"quote here"), (V{"unterminated", "\"quote here"}));
    EXPECT_EQ(Split("trailing "), (V{"trailing"}));
    EXPECT_EQ(Split(""), (V{kExe}));
    EXPECT_EQ(Split("   "), V{});

    using W = std::vector<std::u16string>;
    EXPECT_EQ(Split(u"x \"y z\" \u00e9"), (W{u"x", u"\"y z\"", u"\u00e9"}));
    EXPECT_EQ(Split(u""), (W{Utf8(kExe.c_str()).GetUTF16()}));

    SetLastError(0);
    int count = 0;
    EXPECT_EQ(CommandLineToArgvW(nullptr, &count), nullptr);
    EXPECT_EQ(GetLastError(), 487u);
    EXPECT_EQ(CommandLineToArgvA("a", nullptr), nullptr);
}

TEST_F(CommandLineTest, ArgumentsWithSpacesAreJoinedUnquoted) {
    SetArguments({"/opt/race/race", "-name", "two words"});
    std::string text(GetCommandLineA());
    EXPECT_EQ(text, WithAdded(kExe + " -name two words"));
    auto split = Split(text.c_str());
    ASSERT_GE(split.size(), 4u);
    EXPECT_EQ(split[2], "two");
    EXPECT_EQ(split[3], "words");
}

// Windows command lines made by Python's subprocess.list2cmdline, handed to
// the process as one argument (as a launcher passes a Windows command line
// on): the splitting keeps double quotes and takes backslashes as plain
// characters, so each list entry comes back as list2cmdline quoted it, as
// long as its quotes pair up. The shell's own arguments (start-up adds
// "-noavx") follow at the end.
TEST_F(CommandLineTest, CommandLinesMadeByList2cmdlineSplitIntoTheirQuotedEntries) {
    const std::string script = R"(import subprocess
cases = [["plain", "two words", ""],
         ['say "hi"', "back\\slash", "ends\\", "ends space\\"],
         ['"quoted"', "x y\\\\", "tab\there"]]
for entries in cases:
    print("L" + subprocess.list2cmdline(entries))
    for entry in entries:
        print("E" + subprocess.list2cmdline([entry]))
    print(".")
)";
    const std::string path = ::testing::TempDir() + "list2cmdline_cases.py";
    std::ofstream(path) << script;
    bool ok = false;
    std::istringstream out(testsupport::RunCommand("python3 '" + path + "'", &ok));
    ASSERT_TRUE(ok);
    std::remove(path.c_str());

    AddVrashCommandLineArgument(Utf8("-noavx"));
    std::vector<std::string> added;
    std::istringstream addedWords(GetGlobalArguments().GetString());
    for (std::string word; addedWords >> word;) added.push_back(word);

    int cases = 0;
    std::string line;
    std::vector<std::string> expected;
    for (std::string text; std::getline(out, text);) {
        if (text.rfind("L", 0) == 0) {
            line = text.substr(1);
            expected = {kExe};
        } else if (text.rfind("E", 0) == 0) {
            expected.push_back(text.substr(1));
        } else if (text == ".") {
            ++cases;
            expected.insert(expected.end(), added.begin(), added.end());
            SetArguments({"/opt/race/race", NString(line.c_str())});
            EXPECT_EQ(Split(GetCommandLineA()), expected) << line;
            std::vector<std::u16string> wide;
            for (const std::string& entry : expected) wide.push_back(Utf8(entry.c_str()).GetUTF16());
            EXPECT_EQ(Split(GetCommandLineW()), wide) << line;
        }
    }
    EXPECT_EQ(cases, 3);
    // An entry whose quotes do not pair up (list2cmdline writes a"b as a\"b)
    // opens a quote that runs on to the end, the shell's arguments included.
    SetArguments({"/opt/race/race", "a\\\"b \"c d\" e"});
    const std::vector<std::string> unpaired = Split(GetCommandLineA());
    ASSERT_EQ(unpaired.size(), 3u);
    EXPECT_EQ(unpaired[1], "a\\\"b \"c");
    EXPECT_EQ(unpaired[2], WithAdded("d\" e"));
}

TEST_F(CommandLineTest, LongCommandLinesAreCut) {
    SetArguments({"/opt/race/race", std::string(10000, 'x')});
    std::string narrow(GetCommandLineA());
    EXPECT_EQ(narrow.size(), 8190u);
    EXPECT_EQ(narrow.substr(0, kExe.size()), kExe);
    std::u16string wide(GetCommandLineW());
    EXPECT_EQ(wide.size(), 4095u);  // 8,190 bytes of UTF-16
}
