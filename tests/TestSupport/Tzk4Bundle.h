#pragma once
// A private copy of the built bundle for one test process. Only one process
// runs a given bundle at a time, so tests that start the program in parallel
// each start their own copy (hard links in the build tree, removed at exit).

#include <cstdio>
#include <cstdlib>
#include <string>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

inline std::string PrivateTzk4Bundle() {
    static const std::string sBundle = [] {
        char pattern[4096];
        std::snprintf(pattern, sizeof pattern, "%s/tzk4-copy-XXXXXX", TZ_BUILD_DIR);
        if (!mkdtemp(pattern)) return std::string(TZ_BUILD_DIR) + "/tzk4.app";
        static std::string sFolder = pattern;
        const std::string bundle = sFolder + "/tzk4.app";
        if (std::system(("cp -al '" TZ_BUILD_DIR "/tzk4.app' '" + bundle + "'").c_str()) != 0)
            return std::string(TZ_BUILD_DIR) + "/tzk4.app";
        std::atexit([] { std::system(("rm -rf '" + sFolder + "'").c_str()); });
        return bundle;
    }();
    return sBundle;
}

// Once start-up has handed over to the game's WinMain, the game turns frames
// until a quit. Sends SIGINT to `pid` when `output` shows that point (the
// porting layer's "frames: first frame" line); true when it did.
inline bool QuitWhenWaiting(pid_t pid, const std::string& output, bool& sent) {
    if (sent || output.find("frames: first frame") == std::string::npos) return false;
    kill(pid, SIGINT);
    sent = true;
    return true;
}

// Runs `command` with sh (output and errors captured), quitting the program
// with SIGINT once it waits in WinMain; the output and the exit status
// (-1 for a signal).
inline std::string RunTzk4UntilQuit(const std::string& command, int& status) {
    int fds[2];
    status = -1;
    if (pipe(fds) != 0) return std::string();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    bool sent = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        QuitWhenWaiting(pid, out, sent);
    }
    close(fds[0]);
    int wait = 0;
    waitpid(pid, &wait, 0);
    status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    return out;
}

}  // namespace testsupport
