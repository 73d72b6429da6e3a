// The running program in the game's entry: the "WinMain" thread, the game
// log and its header, the arguments as the game sees them, the start-up
// sequence, the frame loop and the quit.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "TestSupport/Tzk4Bundle.h"

namespace {

// The bundle's program (or a launcher given before it) with a private home,
// output on a pipe.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
            const std::vector<std::string>& launcher = {}) {
        char pattern[] = "/tmp/tzk4wmXXXXXX";
        mHome = mkdtemp(pattern) ? pattern : "/tmp";
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string exe = testsupport::PrivateTzk4Bundle() + "/Contents/MacOS/tzk4";
        mStart = std::time(nullptr);
        mPid = fork();
        if (mPid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            setenv("HOME", mHome.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (mHome + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (mHome + "/.local/share").c_str(), 1);
            for (const std::string& pair : environment) putenv(const_cast<char*>(pair.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : launcher) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        mRead = fds[0];
    }
    ~Program() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mRead >= 0) close(mRead);
        std::system(("rm -rf '" + mHome + "'").c_str());
    }
    bool ReadUntil(const std::string& text) {
        while (mOut.find(text) == std::string::npos) {
            char buffer[4096];
            const ssize_t n = read(mRead, buffer, sizeof buffer);
            if (n <= 0) return false;
            mOut.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // Reads to the end of the output (sending `signal` first unless 0) and
    // returns the exit status, -1 for a signal.
    int Finish(int signal = 0) {
        if (signal) kill(mPid, signal);
        ReadUntil(std::string(1, '\0'));
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        mEnd = std::time(nullptr);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return mPid; }
    const std::string& Out() const { return mOut; }
    std::time_t Start() const { return mStart; }
    std::time_t End() const { return mEnd; }
    std::string LogFolder() const { return mHome + "/.local/share/Oskel/Strevanta/VFS/Storage/logs"; }

    // File names in the game's log folder.
    std::vector<std::string> GameLogs() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(LogFolder().c_str())) {
            while (dirent* entry = readdir(dir))
                if (std::string(entry->d_name).rfind("Strevanta_", 0) == 0) names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    std::string GameLog() const {
        const std::vector<std::string> names = GameLogs();
        if (names.empty()) return std::string();
        std::ifstream in(LogFolder() + "/" + names.front(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string mHome;
    pid_t mPid = -1;
    int mRead = -1;
    std::string mOut;
    std::time_t mStart = 0;
    std::time_t mEnd = 0;
};

std::vector<std::string> ThreadNames(pid_t pid) {
    std::vector<std::string> names;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream comm(tasks + "/" + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

// Python's strftime of the epoch second, in the local time zone.
std::string PythonLocalTime(std::time_t when, const char* format) {
    bool ok = false;
    std::string text = testsupport::RunCommand(
        "python3 -c 'import sys, time; sys.stdout.write(time.strftime(sys.argv[1], time.localtime(int(sys.argv[2]))))' '" +
            std::string(format) + "' " + std::to_string(static_cast<long long>(when)),
        &ok);
    return ok ? text : std::string();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Tzk4WinMain, LogFileNameAndHeaderFollowTheStartTime) {
    Program run({"-noavx", "-logging"});
    ASSERT_TRUE(run.ReadUntil("WinMain thread started")) << run.Out();
    // The game names the log while it starts; wait for its first line.
    std::string log;
    for (int i = 0; i < 100 && log.find("Entered constructor.") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = run.GameLog();
    }
    const std::vector<std::string> names = run.GameLogs();
    run.Finish(SIGTERM);
    ASSERT_EQ(names.size(), 1u) << run.Out();
    // The start may straddle a minute: either minute of the run is right.
    std::vector<std::string> expectedNames, expectedHeaders;
    for (std::time_t when : {run.Start(), run.End()}) {
        expectedNames.push_back(PythonLocalTime(when, "Strevanta_%d_%m_%Y_%H_%M.txt"));
        expectedHeaders.push_back(PythonLocalTime(when, " - %d/%m/%Y %H:%M"));
    }
    EXPECT_NE(std::find(expectedNames.begin(), expectedNames.end(), names.front()), expectedNames.end())
        << names.front();
    const std::vector<std::string> lines = Lines(log);
    ASSERT_FALSE(lines.empty());
    // "Quendarloft Log - " then the program's file name (entry 0 after its last
    // backslash), then the time.
    EXPECT_EQ(lines[0].rfind("Quendarloft Log - tzk4.exe", 0), 0u) << lines[0];
    const std::string tail = lines[0].substr(lines[0].size() >= 19 ? lines[0].size() - 19 : 0);
    EXPECT_NE(std::find(expectedHeaders.begin(), expectedHeaders.end(), tail), expectedHeaders.end()) << lines[0];
    EXPECT_EQ(lines.size() > 1 ? lines[1] : "", "[APP] Entered constructor.");
}

// Without "-logging" the game writes no log at all.
TEST(Tzk4WinMain, NoLogWithoutTheSwitch) {
    Program run({"-noavx"});
    ASSERT_TRUE(run.ReadUntil("WinMain thread started")) << run.Out();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.Finish(SIGTERM);
    EXPECT_TRUE(run.GameLogs().empty()) << run.Out();
}

// Arguments outside ASCII, handed over by a Python launcher, reach the game's
// argument record whole in the emulation's multi-byte code page (Windows
// 1252 here), each character the page lacks as one '?': the lobby switch logs
// its argument as received, byte for byte as Python encodes it.
TEST(Tzk4WinMain, NonAsciiArgumentsArriveWhole) {
    const std::string lobby = "Zo\xc3\xab-caf\xc3\xa9-\xc3\x9f-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x8f\x81-end";  // Zoë-café-ß-日本-🏁-end
    const std::string script =
        "import os, sys\n"
        "os.execv(sys.argv[1], sys.argv[1:])\n";
    std::ofstream("/tmp/tzk4wm_launch.py") << script;
    Program run({"-noavx", "-logging", "+connect_lobby", lobby}, {}, {"python3", "/tmp/tzk4wm_launch.py"});
    ASSERT_TRUE(run.ReadUntil("WinMain thread started")) << run.Out();
    std::string log;
    for (int i = 0; i < 100 && log.find("[APP] Initialising ZNDX") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        log = run.GameLog();
    }
    run.Finish(SIGTERM);
    bool ok = false;
    const std::string expected = testsupport::RunCommand(
        "python3 -c 'import sys; sys.stdout.buffer.write(sys.argv[1].encode(\"cp1252\", \"replace\"))' '" + lobby + "'",
        &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(expected, "Zo\xeb-caf\xe9-\xdf-??-?-end");
    EXPECT_NE(log.find("[ARG] Launched From Steam Invite to lobby " + expected + ".\n"), std::string::npos) << log;
}

// The whole road: start-up logs the application's steps in their order (the
// golden file), the game turns frames on the "WinMain" thread, and a quit
// after a number of frames ends the process through the exit stage with
// status 0.
TEST(Tzk4WinMain, StartsTurnsFramesAndQuitsCleanly) {
    Program run({"-noavx", "-logging"}, {"TZK4_QUIT_AFTER_FRAMES=120"});
    ASSERT_TRUE(run.ReadUntil("frames: first frame")) << run.Out() << run.GameLog();
    const std::vector<std::string> threads = ThreadNames(run.Pid());
    EXPECT_NE(std::find(threads.begin(), threads.end(), "WinMain"), threads.end());
    EXPECT_NE(std::find(threads.begin(), threads.end(), "Update Task"), threads.end());
    EXPECT_EQ(run.Finish(), 0) << run.Out();
    const std::string& out = run.Out();
    const std::vector<std::string> order = {"frames: first frame", "quit: TZK4_QUIT_AFTER_FRAMES reached after 120",
                                            "quit: signal 15", "frames: ", "exit status 0"};
    std::size_t at = 0;
    for (const std::string& line : order) {
        const std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found + line.size();
    }
    // At least the frames asked for ran before the exit stage ended the process.
    const std::size_t runLine = out.find("frames: ", out.find("quit: signal 15"));
    ASSERT_NE(runLine, std::string::npos);
    EXPECT_GE(std::stoul(out.substr(runLine + 8)), 120u) << out;

    std::vector<std::string> appLines;
    for (const std::string& line : Lines(run.GameLog()))
        if (line.rfind("[APP] ", 0) == 0) appLines.push_back(line.substr(6));
    std::ifstream golden(std::string(TZ_SOURCE_DIR) + "/tests/shell/Source/Main/tzk4_constructor_app_lines.txt");
    std::vector<std::string> expected;
    for (std::string line; std::getline(golden, line);) expected.push_back(line);
    ASSERT_FALSE(expected.empty());
    const auto first = std::find(appLines.begin(), appLines.end(), expected.front());
    const auto last = std::find(appLines.begin(), appLines.end(), expected.back());
    ASSERT_TRUE(first != appLines.end() && last != appLines.end()) << run.GameLog();
    EXPECT_EQ(std::vector<std::string>(first, last + 1), expected) << run.GameLog();
    // The exit stage's wind-down ends the log.
    const std::vector<std::string> logLines = Lines(run.GameLog());
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "[SYSTEM] Shutting down application.") << run.GameLog();
}

// A broken memory map in the data (a copy of the bundle's data, in the folder
// "StrevantaData" of OSKEL_RUNTIME_DATA_FOLDER, the bundle without its own)
// ends the start with its "ASSERT: " line and status 1. The game reads the
// map from the packed disc archive, which overlays the loose files: Python
// finds the map's deflated copy in the archive's volume (the stream that
// inflates to the loose file) and breaks it there.
TEST(Tzk4WinMain, BrokenMemoryMapEndsTheStartWithStatus1) {
    char pattern[4096];
    std::snprintf(pattern, sizeof pattern, "%s/tzk4-nodata-XXXXXX", TZ_BUILD_DIR);
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string bundle = testsupport::PrivateTzk4Bundle();
    ASSERT_EQ(std::system(("cp -al '" + bundle + "' '" + folder + "/tzk4.app' && rm -rf '" + folder +
                           "/tzk4.app/Contents/Resources/Data' && mkdir '" + folder + "/runtime' && cp -r '" + bundle +
                           "/Contents/Resources/Data' '" + folder + "/runtime/StrevantaData'")
                              .c_str()),
              0);
    bool ok = false;
    const std::string found = testsupport::RunCommand(
        "python3 - '" + folder + "/runtime/StrevantaData' <<'PYTHON'\n"
        "import sys, zlib\n"
        "root = sys.argv[1]\n"
        "volume = bytearray(open(root + '/disc_000.vol', 'rb').read())\n"
        "wanted = open(root + '/system/applicationmemorymap64.xml', 'rb').read()\n"
        "for at in range(len(volume)):\n"
        "    stream = zlib.decompressobj(-15)\n"
        "    try:\n"
        "        if stream.decompress(bytes(volume[at:at + 65536])) == wanted and stream.eof:\n"
        "            size = len(volume) - at - len(stream.unused_data)\n"
        "            volume[at + size // 2] ^= 0xFF\n"
        "            open(root + '/disc_000.vol', 'wb').write(volume)\n"
        "            print('broken at', at + size // 2)\n"
        "            break\n"
        "    except zlib.error:\n"
        "        pass\n"
        "PYTHON",
        &ok);
    ASSERT_TRUE(ok && found.rfind("broken at", 0) == 0) << found;

    const std::string exe = folder + "/tzk4.app/Contents/MacOS/tzk4";
    int status = -1;
    const std::string out = testsupport::RunTzk4UntilQuit(
        "env OSKEL_RUNTIME_DATA_FOLDER='" + folder + "/runtime' HOME='" + folder + "/home' XDG_CONFIG_HOME='" + folder +
            "/home/.config' XDG_DATA_HOME='" + folder + "/home/.local/share' '" + exe + "' -noavx -logging",
        status);
    const std::string log =
        testsupport::RunCommand("cat '" + folder + "'/home/.local/share/Oskel/Strevanta/VFS/Storage/logs/Strevanta_*", &ok);
    std::system(("rm -rf '" + folder + "'").c_str());
    EXPECT_NE(out.find("data root: " + folder + "/runtime/StrevantaData (from OSKEL_RUNTIME_DATA_FOLDER)"), std::string::npos)
        << out;
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(log.find("[APP] ASSERT: Failed to set up memory maps\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Finished constructor."), std::string::npos) << log;
}

}  // namespace
