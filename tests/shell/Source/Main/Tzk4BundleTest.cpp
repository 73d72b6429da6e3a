// The bundle as a process: a private home, the porting log on standard
// output, the registry read back by Python.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "TestSupport/Tzk4Bundle.h"

extern char** environ;

namespace {

// Each test process starts its own copy: one copy of a bundle runs at a time.
const std::string& Bundle() {
    static const std::string sBundle = testsupport::PrivateTzk4Bundle();
    return sBundle;
}

// One start of a bundle's executable with its output on a pipe.
class Start {
public:
    Start(const std::string& bundle, const std::string& home, std::vector<std::string> arguments = {},
          std::vector<std::string> environment = {}) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // A small pipe: a start whose output is not read stops at its next lines.
        fcntl(fds[0], F_SETPIPE_SZ, 4096);
        mRead = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string exe = bundle + "/Contents/MacOS/tzk4";
        std::vector<std::string> args = {exe};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                        "XDG_DATA_HOME=" + home + "/.local/share", "PATH=/usr/bin:/bin"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("ASAN_", 0) == 0 || entry.rfind("UBSAN_", 0) == 0 || entry.rfind("TSAN_", 0) == 0)
                env.push_back(entry);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&mPid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
    }
    ~Start() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mRead >= 0) close(mRead);
    }

    // Reads until a line holding `text` has come; false at the end of output.
    bool ReadUntil(const std::string& text) {
        while (mOut.find(text) == std::string::npos) {
            char buffer[4096];
            const ssize_t n = read(mRead, buffer, sizeof buffer);
            if (n <= 0) return false;
            mOut.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads everything and waits for the end, quitting the program with
    // SIGINT once it waits in WinMain; the exit status (-1 for a signal).
    int Finish() {
        bool sent = testsupport::QuitWhenWaiting(mPid, mOut, mQuitSent);
        (void)sent;
        for (;;) {
            char buffer[4096];
            const ssize_t n = read(mRead, buffer, sizeof buffer);
            if (n <= 0) break;
            mOut.append(buffer, static_cast<std::size_t>(n));
            testsupport::QuitWhenWaiting(mPid, mOut, mQuitSent);
        }
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A signal sent here is the quit: Finish sends no second one (which would
    // end the process at once during the exit stage's wind-down).
    bool Signal(int signal) {
        mQuitSent = true;
        return mPid > 0 && kill(mPid, signal) == 0;
    }
    // Ends the process but leaves it unreaped (a zombie) until destruction.
    void KillWithoutWaiting() { kill(mPid, SIGKILL); }
    void Kill() {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    const std::string& Out() const { return mOut; }

private:
    pid_t mPid = -1;
    int mRead = -1;
    std::string mOut;
    bool mQuitSent = false;
};

class PrivateHome {
public:
    PrivateHome() {
        char pattern[] = "/tmp/tzk4peXXXXXX";
        mPath = mkdtemp(pattern) ? pattern : "";
    }
    ~PrivateHome() { std::system(("rm -rf '" + mPath + "'").c_str()); }
    const std::string& Path() const { return mPath; }
    std::string Preferences() const { return mPath + "/.local/share/Oskel/Strevanta"; }
    std::string Registry() const { return Preferences() + "/Preferences Data"; }

private:
    std::string mPath;
};

// A porting-log line: "[hh:mm:ss:uuuuuu] <thread> I: <file>:<line>, <message>".
std::regex LogLine(const std::string& message) {
    return std::regex(R"(\[\d\d:\d\d:\d\d:\d{6}\] \S+ I: \S+\.cpp:\d+, )" + message + "\n");
}

// Python's reading of the registry file: one "name type value" line per value
// under the application's key, ints as numbers, binary as hexadecimal.
std::string RegistryByPython(const std::string& file, const std::string& key) {
    const std::string script =
        "import sys, xml.etree.ElementTree as ET\n"
        "node = ET.parse(sys.argv[1]).getroot().find(\"key[@name='HKEY_CURRENT_USER']\")\n"
        "for part in sys.argv[2].split('\\\\'):\n"
        "    node = node.find(\"key[@name='%s']\" % part)\n"
        "for value in node.findall('value'):\n"
        "    print(value.get('name'), value.get('type'), value.text)\n";
    std::ofstream("/tmp/tzk4pe_registry.py") << script;
    bool ok = false;
    const std::string out =
        testsupport::RunCommand("python3 /tmp/tzk4pe_registry.py '" + file + "' '" + key + "' 2>&1", &ok);
    EXPECT_TRUE(ok) << out;
    return out;
}

}  // namespace

// The porting log says, in order, how start-up went, up to where it ends.
TEST(Tzk4Bundle, StartsFromBundleAndReportsWhereStartupEnds) {
    PrivateHome home;
    Start run(Bundle(), home.Path(), {"-first", "second"});
    const int status = run.Finish();
    const std::string& out = run.Out();
    EXPECT_EQ(status, 0) << out;
    const std::string exe = Bundle() + "/Contents/MacOS/tzk4";
    const std::vector<std::string> lines = {
        "entry: " + exe + " -first second",
        "single instance: no other copy",
        "game object: CStrevantaGame",
        "Initialise: properties 0",
        "Initialise: debug log 0",
        "Initialise: linkage 0",
        "Initialise: registry 0",
        "Initialise: paths 0",
        "Initialise: localisation 0",
        "Initialise: Steam-shaped settings 0",
        "StartInitialiseSelf 0",
        "data root: \\S+/tzk4\\.app/Contents/Resources/Data \\(from bundle resources\\)",
        "virtual file system: \\d+ root mappings",
        "InitialiseToolbox 0",
        "language: en, WinLANGID 0x0409",
        "InitialiseRegion 0",
        "frames: first frame",
        "exit status 0",
    };
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::smatch match;
        const std::string rest = out.substr(at);
        ASSERT_TRUE(std::regex_search(rest, match, LogLine(line))) << line << "\n" << out;
        at += match.position(0) + match.length(0);
    }
    // The shell does not configure the engine: the game builds its memory
    // maps and workers itself.
    EXPECT_EQ(out.find("memory map"), std::string::npos) << out;
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    // The description's actions ran in the private preferences folder, and
    // "Application" links to the bundle.
    struct stat info {};
    EXPECT_EQ(stat((home.Preferences() + "/VFS/User/AppData/Roaming").c_str(), &info), 0) << out;
    char target[4096] = {};
    ASSERT_GT(readlink((home.Preferences() + "/Application").c_str(), target, sizeof target - 1), 0);
    char bundle[4096];
    ASSERT_NE(realpath(Bundle().c_str(), bundle), nullptr);
    EXPECT_EQ(std::string(target), std::string(bundle));
}

// Every shell default with its type as Python's xml.etree reads the
// registry; xmllint accepts the file.
TEST(Tzk4Bundle, RegistryDefaultsReadByPython) {
    PrivateHome home;
    Start run(Bundle(), home.Path());
    ASSERT_EQ(run.Finish(), 0) << run.Out();
    bool ok = false;
    testsupport::RunCommand("xmllint --noout '" + home.Registry() + "' 2>&1", &ok);
    EXPECT_TRUE(ok);
    const std::string values = RegistryByPython(home.Registry(), "Software\\Oskel\\Strevanta\\Setup");
    for (const char* line :
         {"ShowAssertAlerts integer 0", "QuitClosesWindow integer 0", "GameDestroysWindow integer 0",
          "ConstrainLiveWindowResize integer 1", "LiveWindowResizePercentage integer 25",
          "LiveWindowResizeThreshold integer 3", "MinWindowedWidth integer 400", "MinWindowedHeight integer 300",
          "ShowTheHideDockCheckbox integer 1", "AllowPausing integer 1", "PauseOnSuspend integer 1",
          "PauseTimersOnPause integer 1", "PauseSoundOnPause integer 1", "PauseMoviesOnPause integer 1",
          "PauseiTunes integer 0", "SetiChatAway integer 0", "AddSteamCloudAlias integer 1"})
        EXPECT_NE(values.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << values;
    // An orderly end deletes the crash counter.
    EXPECT_EQ(values.find("CrashCounter"), std::string::npos) << values;
    // The product's binary default is a little-endian double.
    const std::string direct3D = RegistryByPython(home.Registry(), "Software\\Zulcraft\\Direct3D\\Config");
    const std::size_t at = direct3D.find("ShaderWarmerPrelinkLimit binary ");
    ASSERT_NE(at, std::string::npos) << direct3D;
    const std::string hex = direct3D.substr(at + 32, 16);
    EXPECT_EQ(testsupport::RunCommand("python3 -c 'import struct; print(struct.unpack(\"<d\", bytes.fromhex(\"" + hex +
                                      "\"))[0])'"),
              "4.0\n");
}

// The crash counter counts starts since the last orderly end, minus one.
TEST(Tzk4Bundle, CrashCounterCountsKilledRuns) {
    PrivateHome home;
    const std::string key = "Software\\Oskel\\Strevanta\\Setup";
    for (const char* expected : {"CrashCounter integer 0", "CrashCounter integer 1", "CrashCounter integer 2"}) {
        Start run(Bundle(), home.Path());
        // The registry is on disk once this line is out; the rest of the
        // output does not fit the pipe, so the run cannot end before the kill.
        ASSERT_TRUE(run.ReadUntil("Initialise: registry")) << run.Out();
        run.Kill();
        const std::string values = RegistryByPython(home.Registry(), key);
        EXPECT_NE(values.find(std::string(expected) + "\n"), std::string::npos) << expected << "\n" << values;
    }
    Start clean(Bundle(), home.Path());
    ASSERT_EQ(clean.Finish(), 0) << clean.Out();
    EXPECT_EQ(RegistryByPython(home.Registry(), key).find("CrashCounter"), std::string::npos);
}

// A second start of the same bundle does not run the game; a copy of the
// bundle elsewhere does; "-waitrelaunch" waits once for the first to end.
TEST(Tzk4Bundle, OneInstancePerBundle) {
    PrivateHome home;
    Start first(Bundle(), home.Path());
    ASSERT_TRUE(first.ReadUntil("single instance: no other copy")) << first.Out();

    Start second(Bundle(), home.Path());
    EXPECT_EQ(second.Finish(), 0) << second.Out();  // result 1's status is 0 unless set
    EXPECT_TRUE(std::regex_search(second.Out(), LogLine("start routine: result 1, exit status 0"))) << second.Out();
    EXPECT_NE(second.Out().find("single instance: another copy runs"), std::string::npos) << second.Out();
    EXPECT_EQ(second.Out().find("game object:"), std::string::npos) << second.Out();

    // A copy in another folder (hard links, so the build tree holds it).
    char pattern[4096];
    std::snprintf(pattern, sizeof pattern, "%s/tzk4-copy-XXXXXX", TZ_BUILD_DIR);
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string copyFolder = pattern;
    ASSERT_EQ(std::system(("cp -al '" + Bundle() + "' '" + copyFolder + "/tzk4.app'").c_str()), 0);
    {
        PrivateHome otherHome;
        Start copy(copyFolder + "/tzk4.app", otherHome.Path());
        EXPECT_EQ(copy.Finish(), 0) << copy.Out();
        EXPECT_NE(copy.Out().find("frames: first frame"), std::string::npos) << copy.Out();
        EXPECT_NE(copy.Out().find("exit status 0"), std::string::npos) << copy.Out();
    }
    std::system(("rm -rf '" + copyFolder + "'").c_str());

    // Waiting while the first stays: one five-second sleep, then result 1.
    auto begin = std::chrono::steady_clock::now();
    Start refused(Bundle(), home.Path(), {"-waitrelaunch"});
    EXPECT_EQ(refused.Finish(), 0) << refused.Out();
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(waited, 5.0);
    EXPECT_LT(waited, 10.0);  // no second sleep
    EXPECT_NE(refused.Out().find("start routine: result 1"), std::string::npos) << refused.Out();

    // The first ends during the sleep: the waiting start runs the game.
    begin = std::chrono::steady_clock::now();
    Start waiting(Bundle(), home.Path(), {"-waitrelaunch"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(first.Finish(), 0) << first.Out();
    EXPECT_EQ(waiting.Finish(), 0) << waiting.Out();
    // The second start asked the first to come to the front.
    EXPECT_NE(first.Out().find("activation: another copy asked this one to come to the front"), std::string::npos)
        << first.Out();
    waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(waited, 5.0);
    EXPECT_NE(waiting.Out().find("exit status 0"), std::string::npos) << waiting.Out();
    EXPECT_NE(waiting.Out().find("game object: CStrevantaGame"), std::string::npos) << waiting.Out();
}

// What a previous run left in "VFS/Temp" is gone after the start, links
// removed without being followed; "VFS/Local" and "VFS/User" keep theirs.
TEST(Tzk4Bundle, TemporaryFolderIsEmptiedWithoutFollowingLinks) {
    PrivateHome home;
    const std::string vfs = home.Preferences() + "/VFS";
    ASSERT_EQ(std::system(("mkdir -p '" + vfs + "/Temp' '" + vfs + "/Local' '" + vfs + "/User' '" + home.Path() +
                           "/outside/inner'").c_str()), 0);
    std::ofstream(vfs + "/Temp/left.tmp") << "x";
    std::ofstream(vfs + "/Local/mine.txt") << "local";
    std::ofstream(vfs + "/User/mine.txt") << "user";
    std::ofstream(home.Path() + "/outside/inner/keep.txt") << "keep";
    ASSERT_EQ(symlink((home.Path() + "/outside").c_str(), (vfs + "/Temp/outside").c_str()), 0);

    Start run(Bundle(), home.Path());
    ASSERT_EQ(run.Finish(), 0) << run.Out();
    struct stat info {};
    EXPECT_EQ(stat((vfs + "/Temp").c_str(), &info), 0);
    EXPECT_NE(lstat((vfs + "/Temp/left.tmp").c_str(), &info), 0);
    EXPECT_NE(lstat((vfs + "/Temp/outside").c_str(), &info), 0);
    EXPECT_EQ(stat((home.Path() + "/outside/inner/keep.txt").c_str(), &info), 0);
    EXPECT_EQ(stat((vfs + "/Local/mine.txt").c_str(), &info), 0);
    EXPECT_EQ(stat((vfs + "/User/mine.txt").c_str(), &info), 0);
}

// The run procedure starts 0.01 s after launching, the chain logs every step
// with its status, the game turns frames; SIGINT (Ctrl-C), SIGTERM and
// SIGHUP become the quit event, whose shutdown callback the game's exit stage
// answers by ending the process through the emulation (its terminators run)
// with status 0, the crash counter removed from the flushed registry.
TEST(Tzk4Bundle, QuitSignalTakesTheQuitPathAndEndsInOrder) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        PrivateHome home;
        Start run(Bundle(), home.Path());
        ASSERT_TRUE(run.ReadUntil("frames: first frame")) << run.Out();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(run.Signal(signal));
        EXPECT_EQ(run.Finish(), 0) << run.Out();
        const std::string& out = run.Out();
        const std::vector<std::string> lines = {
            "entry: \\S+",
            "run procedure after launching",
            "single instance: no other copy",
            "Initialise: Steam-shaped settings 0",
            "StartInitialiseSelf 0",
            "CheckInitialInstallation not built yet",
            "InitialiseToolbox 0",
            "InitialisePreferences 0",
            "InitOskelNet 0",
            "InitSteam 0",
            "InitialiseRegion 0",
            "CheckSystemRequirements not built yet",
            "CheckForSoftwareUpdate not built yet",
            "LoadGamepadConfigurations not built yet",
            "RegisterSocialNetwork not built yet",
            "DoStartupDialog not built yet",
            "CheckInstallation not built yet",
            "ProcessAvailableDLC not built yet",
            "InitializeExtras not built yet",
            "CopyRequiredDataFilesToPrefs not built yet",
            "ChangePermissionsOfDataFiles not built yet",
            "InitialiseSelf 0",
            "InitialiseDisplay 0",
            "InitialiseInput 0",
            "VrashInitialize",
            "FinishInitialiseSelf 0",
            "ExecuteLegacyPre 0",
            "quit: signal " + std::to_string(signal),
            "quit: WM_QUIT posted to the WinMain thread",
            "quit: service shutdown queued",
            "VrashTerminate: registry flushed",
            "FinishTerminateSelf 0",
            "frames: \\d+ run",
            "exit status 0",
        };
        std::size_t at = 0;
        for (const std::string& line : lines) {
            std::smatch match;
            const std::string rest = out.substr(at);
            ASSERT_TRUE(std::regex_search(rest, match, LogLine(line))) << signal << ": " << line << "\n" << out;
            at += match.position(0) + match.length(0);
        }
        EXPECT_EQ(RegistryByPython(home.Registry(), "Software\\Oskel\\Strevanta\\Setup").find("CrashCounter"),
                  std::string::npos);
    }
}

// A killed copy of the same bundle, not yet reaped, is no running copy.
TEST(Tzk4Bundle, KilledCopyIsNotCounted) {
    PrivateHome home;
    Start first(Bundle(), home.Path());
    ASSERT_TRUE(first.ReadUntil("single instance: no other copy")) << first.Out();
    first.KillWithoutWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Start second(Bundle(), home.Path());
    EXPECT_EQ(second.Finish(), 0) << second.Out();
    EXPECT_NE(second.Out().find("single instance: no other copy"), std::string::npos) << second.Out();
    EXPECT_NE(second.Out().find("exit status 0"), std::string::npos) << second.Out();
}

// A running copy of the bundle elsewhere, listed before the copy of this
// bundle, does not hide it: the second start of this bundle is refused.
TEST(Tzk4Bundle, ACopyElsewhereListedFirstDoesNotHideThisBundlesCopy) {
    char pattern[4096];
    std::snprintf(pattern, sizeof pattern, "%s/tzk4-copy-XXXXXX", TZ_BUILD_DIR);
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string copyFolder = pattern;
    ASSERT_EQ(std::system(("cp -al '" + Bundle() + "' '" + copyFolder + "/tzk4.app'").c_str()), 0);
    {
        PrivateHome otherHome, home;
        Start elsewhere(copyFolder + "/tzk4.app", otherHome.Path());
        ASSERT_TRUE(elsewhere.ReadUntil("single instance: no other copy")) << elsewhere.Out();
        Start first(Bundle(), home.Path());
        ASSERT_TRUE(first.ReadUntil("single instance: no other copy")) << first.Out();
        Start second(Bundle(), home.Path());
        EXPECT_EQ(second.Finish(), 0) << second.Out();
        EXPECT_NE(second.Out().find("single instance: another copy runs"), std::string::npos) << second.Out();
        EXPECT_EQ(second.Out().find("game object:"), std::string::npos) << second.Out();
    }
    std::system(("rm -rf '" + copyFolder + "'").c_str());
}

// "-setreg_" arguments on the real command line reach the registry in the
// first start-up step; a malformed one writes nothing.
TEST(Tzk4Bundle, RegistryArgumentsAreWrittenAtStart) {
    PrivateHome home;
    Start run(Bundle(), home.Path(),
              {R"(-setreg_name="GameOptionsDialogShown"value="1")", R"(-setreg_name="Broken"value="12zz")"});
    EXPECT_EQ(run.Finish(), 0) << run.Out();
    const std::string values = RegistryByPython(home.Registry(), "Software\\Oskel\\Strevanta\\Setup");
    EXPECT_NE(values.find("GameOptionsDialogShown integer 1\n"), std::string::npos) << values;
    EXPECT_EQ(values.find("Broken"), std::string::npos) << values;
}
