#include "Application/COskelCmdLineArgsChecker.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Debugging/OskelLog.h"
#include "Dizi/NCommandLine.h"
#include "Files/TovrashRegistry.h"
#include "TestSupport/Tools.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/WinReg.h"

namespace fs = std::filesystem;

namespace {

// Reads every value of the flushed registry file with Python's own XML
// parser: one line per value, "<key path>|<name>|<type>|<text>".
const char kPythonReader[] = R"PY(
import sys, struct, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def walk(node, path):
    for child in node:
        if child.tag == 'key':
            walk(child, path + [child.get('name')])
        elif child.tag == 'value':
            print('\\'.join(path) + '|' + child.get('name') + '|' + (child.get('type') or '') + '|' + (child.text or '').strip())
walk(root, [])
)PY";

class CmdLineArgsTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/setregXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Test/registry.xml", (mHome / "legacy").c_str());
        mSavedArguments = NCommandLine::Get()->GetArguments();
    }
    void TearDown() override {
        NCommandLine::Get()->SetArguments(mSavedArguments);
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        fs::remove_all(mHome);
    }

    std::string RegistryFile() const {
        for (const auto& entry : fs::recursive_directory_iterator(mHome / "share"))
            if (entry.path().filename() == "registry.xml") return entry.path().string();
        return {};
    }

    // Every value under HKEY_CURRENT_USER as Python read it.
    std::map<std::string, std::string> PythonValues() {
        EXPECT_EQ(Tovrash::RegFlushKey(nullptr), 0);
        const fs::path script = mHome / "read.py";
        std::ofstream(script) << kPythonReader;
        bool ok = false;
        std::istringstream lines(testsupport::RunCommand("python3 '" + script.string() + "' '" + RegistryFile() + "'", &ok));
        EXPECT_TRUE(ok) << "python3 could not read " << RegistryFile();
        std::map<std::string, std::string> values;
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t bar = line.find('|');
            const std::size_t second = line.find('|', bar + 1);
            values[line.substr(0, second)] = line.substr(second + 1);
        }
        return values;
    }

    fs::path mHome;
    std::string mOld;
    std::vector<NString> mSavedArguments;
};

TEST_F(CmdLineArgsTest, SetregOnTheProcessCommandLineReachesTheRegistryAndLeavesTheCommandLine) {
    const std::vector<std::string> argv = {
        "/app/tzk4",
        "-windowed",
        R"(-setreg_key="Software\Test"name="Decimal"value="1234")",
        R"(-setreg_key="Software\Test"type="integer"name="Hex"value="0x1F")",
        R"(-setreg_key="Software\Test"name="Negative"value="-2")",
        R"(-setreg_type="double"key="Software\Test"name="Scale"value="1.25")",
        R"(-setreg_key="Software\Test"name="Title"type="string"value="Hello")",
        R"(-setreg_key="Software\Test"name="Blob"type="data"value="0A0B")",
        R"(-setreg_key="d3d"name="Width"value="1920")",
        "-fps",
    };
    std::vector<const char*> raw;
    for (const auto& a : argv) raw.push_back(a.c_str());
    NCommandLine::Get()->SetArguments(int(raw.size()), raw.data());
    ASSERT_TRUE(COskelCmdLineArgsChecker::ApplyAndRemoveProcessArguments());

    // The Windows command line no longer holds them.
    const char16_t* wide = Tovrash::GetCommandLineW();
    std::string narrow;
    for (const char16_t* c = wide; *c; ++c) narrow += char(*c);
    EXPECT_EQ(narrow.find("setreg"), std::string::npos) << narrow;
    EXPECT_NE(narrow.find("-windowed -fps"), std::string::npos) << narrow;

    // Python decodes the stored values on its own.
    const std::map<std::string, std::string> values = PythonValues();
    ASSERT_FALSE(values.empty()) << "no values in " << RegistryFile();
    std::ostringstream all;
    for (const auto& [k, v] : values) all << k << " = " << v << "\n";
    SCOPED_TRACE(all.str());
    const fs::path decoder = mHome / "decode.py";
    // The store tags each value: integers as decimal text, binary values
    // (doubles among them) as hexadecimal bytes.
    std::ofstream(decoder) << R"PY(
import sys, struct
kind, stored = sys.argv[1], sys.argv[2]
tag, _, text = stored.partition('|')
if kind == 'dword' and tag == 'integer':
    print(int(text) & 0xFFFFFFFF)
elif kind == 'double' and tag == 'binary':
    print(repr(struct.unpack('<d', bytes.fromhex(text))[0]))
elif kind == 'bytes' and tag == 'binary':
    print(' '.join(str(b) for b in bytes.fromhex(text)))
else:
    print('unexpected ' + stored)
)PY";
    auto decode = [&](const char* kind, const std::string& entry) {
        std::string out = testsupport::RunCommand("python3 '" + decoder.string() + "' " + kind + " '" + entry + "'");
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    const std::string user = "HKEY_CURRENT_USER\\Software\\Test|";
    ASSERT_TRUE(values.count(user + "Decimal"));
    EXPECT_EQ(decode("dword", values.at(user + "Decimal")), "1234");
    EXPECT_EQ(decode("dword", values.at(user + "Hex")), "31");
    EXPECT_EQ(decode("dword", values.at(user + "Negative")), "4294967294");
    EXPECT_EQ(decode("double", values.at(user + "Scale")), "1.25");
    EXPECT_NE(values.at(user + "Title").find("Hello"), std::string::npos);
    EXPECT_EQ(decode("bytes", values.at(user + "Blob")), "10 11");
    const std::string d3d = "HKEY_CURRENT_USER\\Software\\Zulcraft\\Direct3D\\Config|Width";
    ASSERT_TRUE(values.count(d3d));
    EXPECT_EQ(decode("dword", values.at(d3d)), "1920");
}

TEST_F(CmdLineArgsTest, BadFormsWriteNothingButAreStillRemoved) {
    const std::vector<std::string> bad = {
        R"(-setreg_key="Software\Bad"name="Open"value="12)",            // missing closing quote
        R"(-setreg_key="Software\Bad"name="Big"value="4294967296")",   // beyond 32 bits
        R"(-setreg_key="Software\Bad"name="BigHex"type="integer"value="0x100000000")",
        R"(-setreg_key="Software\Bad"name="Odd"type="data"value="0A0B0")",
        R"(-setreg_key="Software\Bad"name="NotHex"type="data"value="0G")",
        R"(-setreg_key="Software\Bad"name="Kind"type="float"value="1.5")",
        R"(-setreg_key="Software\Bad"name="Abc"value="abc")",          // no type and not an integer
        R"(-setreg_key="Software\Bad"name="Nan"type="double"value="nan")",
        R"(-setreg_key="Software\Bad"name="Junk"type="integer"value="12zz")",
        R"(-setreg_key="Software\Bad"value="1")",                      // no name
        R"(-setreg_name="NoKey"value="1")",                             // no game object: no application key
    };
    COskelLog* log = COskelLog::GetDebugLog();
    const unsigned outputs = log->GetLogOutputs();
    log->SetLogOutputs(kLogOutputStdout);
    for (const std::string& argument : bad) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(COskelCmdLineArgsChecker::ApplyOskelCmdLineArg(argument)) << argument;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("nothing written"), std::string::npos) << argument << " logged: " << out;
    }
    log->SetLogOutputs(outputs);
    unsigned out = 0;
    for (const char* name : {"Open", "Big", "BigHex", "Junk"})
        EXPECT_FALSE(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Bad", name, out)) << name;
    std::string text = "-a";
    for (const std::string& argument : bad) text += "  " + argument;
    text += " -b";
    EXPECT_TRUE(COskelCmdLineArgsChecker::ApplyOskelArguments(text));
    EXPECT_EQ(COskelCmdLineArgsChecker::RemoveOskelArguments(text), "-a -b");
    EXPECT_FALSE(COskelCmdLineArgsChecker::ApplyOskelArguments(std::string("-a -b")));
    EXPECT_FALSE(COskelCmdLineArgsChecker::ApplyOskelCmdLineArg("-setre_name=\"x\"value=\"1\""));
}

TEST(CmdLineRelaunch, OnlyAChangedRelaunchArgumentNeedsARelaunch) {
    COskelCmdLineArgsChecker checker;
    checker.SetRelaunchArguments({"-opengl", "-dx9"});
    checker.SetInitialCmdLineSettings(false, "-opengl");
    EXPECT_FALSE(checker.ChangesNeedRelaunch(false, std::string("-dx9 -x")));  // disabled before and after
    EXPECT_TRUE(checker.ChangesNeedRelaunch(true, std::string("-opengl")));     // enabling one with a relaunch argument
    EXPECT_FALSE(checker.ChangesNeedRelaunch(true, std::string("-windowed")));  // enabling one without
    checker.SetInitialCmdLineSettings(true, "-opengl  -x");
    EXPECT_FALSE(checker.ChangesNeedRelaunch(true, std::string("-opengl -x")));  // the same list
    EXPECT_FALSE(checker.ChangesNeedRelaunch(true, std::string("-x -opengl")));  // reordered, same presence
    EXPECT_TRUE(checker.ChangesNeedRelaunch(true, std::string("-x")));
    EXPECT_TRUE(checker.ChangesNeedRelaunch(false, std::string("-opengl -x")));
}

}  // namespace
