#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TestSupport/Tzk4Bundle.h"

namespace {

// A private copy: one copy of a bundle runs at a time, and tests run in parallel.
const std::string& Bundle() {
    static const std::string sBundle = testsupport::PrivateTzk4Bundle();
    return sBundle;
}

struct StartResult {
    std::string out;
    int status = -1;
};

// A private home (preferences, registry) for one or more starts.
class PrivateHome {
public:
    PrivateHome() {
        char pattern[] = "/tmp/tzk4macXXXXXX";
        mPath = mkdtemp(pattern) ? pattern : "";
    }
    ~PrivateHome() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    const std::string& Path() const { return mPath; }
    std::string Preferences() const { return mPath + "/.local/share/Oskel/Strevanta/Preferences Data"; }

    StartResult Start(const std::string& bundle, const std::string& environment = "") const {
        const std::string command = "env HOME='" + mPath + "' XDG_CONFIG_HOME='" + mPath + "/.config' XDG_DATA_HOME='" +
                                    mPath + "/.local/share' " + environment + " '" + bundle +
                                    "/Contents/MacOS/tzk4'";
        StartResult run;
        run.out = testsupport::RunTzk4UntilQuit(command, run.status);
        return run;
    }

private:
    std::string mPath;
};

// A copy of the bundle in the home whose files a test may change; the
// executable is linked, not copied, where the file system allows.
std::string CopyBundle(const PrivateHome& home) {
    const std::string copy = home.Path() + "/copy/tzk4.app";
    const std::string build = "mkdir -p '" + copy + "/Contents/MacOS' && cp -a '" + Bundle() +
                              "/Contents/Resources' '" + Bundle() + "/Contents/Info.plist' '" + copy +
                              "/Contents/' && (ln '" + Bundle() + "/Contents/MacOS/tzk4' '" + copy +
                              "/Contents/MacOS/tzk4' 2>/dev/null || cp '" + Bundle() + "/Contents/MacOS/tzk4' '" + copy +
                              "/Contents/MacOS/tzk4')";
    return std::system(build.c_str()) == 0 ? copy : std::string();
}

std::string Python(const std::string& script) {
    const std::string command = "python3 -c '" + script + "' 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace

// The Mac game object's four steps are logged in the porting log's line form,
// in chain order, before start-up ends; the region step's Windows language
// id is in the registry as Python reads it.
TEST(Tzk4Bundle, LogsTheMacGameStepsInOrder) {
    PrivateHome home;
    const StartResult run = home.Start(Bundle());
    EXPECT_EQ(run.status, 0) << run.out;
    std::size_t at = 0;
    for (const char* step : {"StartInitialiseSelf", "InitialiseToolbox", "InitialisePreferences", "InitialiseRegion"}) {
        const std::regex line(std::string(R"(\[\d\d:\d\d:\d\d:\d{6}\] \S+ I: CMacGame\w*\.cpp:\d+, )") + step +
                              " 0\n");
        std::smatch match;
        const std::string rest = run.out.substr(at);
        ASSERT_TRUE(std::regex_search(rest, match, line)) << step << "\n" << run.out;
        at += match.position(0) + match.length(0);
    }
    EXPECT_NE(run.out.find("start-up ends after FinishInitialiseSelf", at), std::string::npos) << run.out;

    // "WinLANGID": two bytes naming the game's language (English here).
    const std::string script =
        "import xml.etree.ElementTree as E,locale,struct\n"
        "t=E.parse(\"" + home.Preferences() + "\")\n"
        "v=t.find(\".//key[@name=\\\"Tovrash\\\"]/key[@name=\\\"Config\\\"]/value[@name=\\\"WinLANGID\\\"]\")\n"
        "b=bytes.fromhex(v.text)\n"
        "print(v.get(\"type\"),len(b),locale.windows_locale[struct.unpack(\"<H\",b)[0]])\n";
    EXPECT_EQ(Python(script), "binary 2 en_US\n");
}

// With the user's languages French by locale but German then English by
// LANGUAGE, and no German localisation in the bundle, the game runs in
// English and says so in the registry.
TEST(Tzk4Bundle, LanguageFollowsTheUsersListAmongBundleLocalisations) {
    struct stat info {};
    ASSERT_NE(stat((Bundle() + "/Contents/Resources/de.lproj").c_str(), &info), 0);
    PrivateHome home;
    const StartResult run = home.Start(Bundle(), "LANG=fr_FR.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE=de:en");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("language: en,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("InitialiseRegion 0"), std::string::npos) << run.out;
    const std::string script =
        "import xml.etree.ElementTree as E,struct\n"
        "t=E.parse(\"" + home.Preferences() + "\")\n"
        "v=t.find(\".//key[@name=\\\"Tovrash\\\"]/key[@name=\\\"Config\\\"]/value[@name=\\\"WinLANGID\\\"]\")\n"
        "print(hex(struct.unpack(\"<H\",bytes.fromhex(v.text))[0]))\n";
    EXPECT_EQ(Python(script), "0x409\n");
}

// Without "OskelRegistryPath" the preferences folder cannot be used: the
// alert names the folder it wanted, the first step answers -43, the chain
// stops there and nothing is written.
TEST(Tzk4Bundle, MissingRegistryPathStopsWithPreferencesAlert) {
    PrivateHome home;
    const std::string copy = CopyBundle(home);
    ASSERT_FALSE(copy.empty());
    const std::string edit = "import plistlib\n"
                             "p=\"" + copy + "/Contents/Info.plist\"\n"
                             "d=plistlib.load(open(p,\"rb\"))\n"
                             "del d[\"OskelRegistryPath\"]\n"
                             "plistlib.dump(d,open(p,\"wb\"))\n"
                             "print(\"ok\")\n";
    ASSERT_EQ(Python(edit), "ok\n");

    const StartResult run = home.Start(copy);
    EXPECT_NE(run.out.find("StartInitialiseSelf -43"), std::string::npos) << run.out;
    // The application-support folder followed by the (missing) registry path.
    const std::string folder = home.Path() + "/.local/share/";
    EXPECT_NE(run.out.find("Alert (critical)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"" + folder + "\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("InitialiseToolbox"), std::string::npos) << run.out;
    struct stat info {};
    EXPECT_NE(stat((home.Path() + "/.local/share/Oskel").c_str(), &info), 0) << run.out;
}

// A second start keeps what the game left in "VFS/Local" and "VFS/User",
// and the preferences folder's "Application" links to the bundle.
TEST(Tzk4Bundle, SecondStartKeepsLocalAndUserFiles) {
    PrivateHome home;
    ASSERT_EQ(home.Start(Bundle()).status, 0);
    const std::string vfs = home.Path() + "/.local/share/Oskel/Strevanta/VFS";
    std::ofstream(vfs + "/Local/settings.ini") << "local";
    std::ofstream(vfs + "/User/AppData/Roaming/profile.sav") << "user";
    const StartResult run = home.Start(Bundle());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("InitialiseRegion 0"), std::string::npos) << run.out;
    std::ifstream local(vfs + "/Local/settings.ini"), user(vfs + "/User/AppData/Roaming/profile.sav");
    std::string text;
    EXPECT_TRUE(std::getline(local, text) && text == "local");
    EXPECT_TRUE(std::getline(user, text) && text == "user");

    char target[4096] = {};
    const std::string application = home.Path() + "/.local/share/Oskel/Strevanta/Application";
    const ssize_t length = readlink(application.c_str(), target, sizeof target - 1);
    ASSERT_GT(length, 0) << application;
    char resolved[4096] = {}, bundle[4096] = {};
    ASSERT_NE(realpath(target, resolved), nullptr) << target;
    ASSERT_NE(realpath(Bundle().c_str(), bundle), nullptr);
    EXPECT_STREQ(resolved, bundle);
}

// A virtual file system that cannot be built stops the chain at the toolbox
// step with the description's error: no later step runs and nothing is made
// under "VFS".
TEST(Tzk4Bundle, BrokenVFSDescriptionStopsAtTheToolboxStep) {
    PrivateHome home;
    const std::string copy = CopyBundle(home);
    ASSERT_FALSE(copy.empty());
    std::ofstream(copy + "/Contents/Resources/vfs-config.xml") << "<vfs";
    const StartResult run = home.Start(copy);
    EXPECT_NE(run.out.find("StartInitialiseSelf 0"), std::string::npos) << run.out;
    const std::regex toolbox(R"(InitialiseToolbox (-?\d+)\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.out, match, toolbox)) << run.out;
    EXPECT_NE(match[1].str(), "0") << run.out;
    EXPECT_EQ(run.out.find("InitialisePreferences"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("start-up ends after FinishInitialiseSelf"), std::string::npos) << run.out;
    struct stat info {};
    EXPECT_NE(stat((home.Path() + "/.local/share/Oskel/Strevanta/VFS").c_str(), &info), 0) << run.out;
}

// A bundle without its main menu list, or whose application menu lacks the
// About, Hide and Quit items, logs a clear error and still starts.
TEST(Tzk4Bundle, BrokenMainMenuIsReportedAndStartUpGoesOn) {
    struct Case {
        const char* name;
        const char* python;  // writes the list, or removes it
        const char* error;
    } cases[] = {
        {"missing", "import os,sys; os.remove(sys.argv[1])", "menu bar: no main menu list at "},
        {"no items",
         "import plistlib,sys; plistlib.dump({\"Items\":[{\"Title\":\"App\",\"Items\":[]},{\"Title\":\"Help\"}]},"
         " open(sys.argv[1],\"wb\"))",
         "the application menu has no \"About OskelGame\" item"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateHome home;
        const std::string copy = CopyBundle(home);
        ASSERT_FALSE(copy.empty());
        const std::string list = copy + "/Contents/Resources/MainMenu.plist";
        ASSERT_EQ(std::system(("python3 -c '" + std::string(c.python) + "' '" + list + "'").c_str()), 0);
        const StartResult run = home.Start(copy);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("InitialiseToolbox 0"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("exit status 0"), std::string::npos) << run.out;
    }
}
