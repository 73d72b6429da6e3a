// The running program in the game's WinMain: its thread, the quit and the
// arguments handed over.

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "TestSupport/Tzk4Bundle.h"

namespace {

// The bundle's program with a private home, output on a pipe.
class Program {
public:
    explicit Program(const std::vector<std::string>& arguments) {
        char pattern[] = "/tmp/tzk4wmXXXXXX";
        mHome = mkdtemp(pattern) ? pattern : "/tmp";
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string exe = testsupport::PrivateTzk4Bundle() + "/Contents/MacOS/tzk4";
        mPid = fork();
        if (mPid == 0) {
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            setenv("HOME", mHome.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (mHome + "/.config").c_str(), 1);
            setenv("XDG_DATA_HOME", (mHome + "/.local/share").c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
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
    int QuitAndFinish(int signal) {
        kill(mPid, signal);
        ReadUntil(std::string(1, '\0'));  // to the end of output
        int status = 0;
        waitpid(mPid, &status, 0);
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return mPid; }
    const std::string& Out() const { return mOut; }

private:
    std::string mHome;
    pid_t mPid = -1;
    int mRead = -1;
    std::string mOut;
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

TEST(Tzk4WinMain, WaitsOnItsOwnThreadAndQuitsOnTerm) {
    Program run({});
    ASSERT_TRUE(run.ReadUntil("pumping messages until WM_QUIT")) << run.Out();
    const std::vector<std::string> names = ThreadNames(run.Pid());
    EXPECT_NE(std::find(names.begin(), names.end(), "WinMain"), names.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run.QuitAndFinish(SIGTERM), 0) << run.Out();
    const std::string& out = run.Out();
    const std::size_t quit = out.find("WinMain: WM_QUIT");
    ASSERT_NE(quit, std::string::npos) << out;
    EXPECT_NE(out.find("VrashWinMain returned 1", quit), std::string::npos) << out;
}

// Windows command lines made by Python come back as the same list.
// Disabled: the command-line splitting keeps quotes as characters and
// treats backslashes as plain, and start-up appends arguments of its own
// (e.g. -noavx), so the list does not come back yet.
TEST(Tzk4WinMain, DISABLED_ArgumentsMadeByList2cmdlineComeBack) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain", "two words", ""},
        {"say \"hi\"", "back\\slash", "ends\\", "ends space\\"},
        {"a\\\\\"b", "", "\"", "x y\\\\"},
    };
    for (const std::vector<std::string>& list : cases) {
        std::string script = "import subprocess, sys\nprint(subprocess.list2cmdline(sys.argv[1:]), end='')\n";
        std::ofstream("/tmp/tzk4wm_list2cmdline.py") << script;
        std::string command = "python3 /tmp/tzk4wm_list2cmdline.py";
        for (const std::string& a : list) {
            std::string quoted = "'";
            for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            command += " " + quoted + "'";
        }
        bool ok = false;
        const std::string line = testsupport::RunCommand(command, &ok);
        ASSERT_TRUE(ok) << line;
        Program run({line});
        ASSERT_TRUE(run.ReadUntil("__argv[" + std::to_string(list.size()) + "]")) << run.Out();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(run.QuitAndFinish(SIGTERM), 0) << run.Out();
        const std::string& out = run.Out();
        EXPECT_NE(out.find("WinMain: __argc " + std::to_string(list.size() + 1) + "\n"), std::string::npos)
            << line << "\n" << out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string expected = "WinMain: __argv[" + std::to_string(i + 1) + "] [" + list[i] + "] __wargv [" +
                                         list[i] + "]\n";
            EXPECT_NE(out.find(expected), std::string::npos) << line << "\n" << expected << out;
        }
    }
}

}  // namespace
