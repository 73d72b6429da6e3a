#pragma once
// Starts the bundle's executable as a child with a private home, its output on
// a pipe; optionally with the floor library preloaded, which makes main
// return at once (the process floor).

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct PrivateHome {
    std::string path;
    PrivateHome() {
        char pattern[] = "/tmp/bundlelaunchXXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~PrivateHome() {
        if (path != "/tmp") std::system(("rm -rf '" + path + "'").c_str());
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;
};

// One home per benchmark executable: every start after the first finds its
// registry and folders in place.
inline const PrivateHome& BundleHome() {
    static PrivateHome home;
    return home;
}

struct Spawned {
    pid_t pid = -1;
    int out = -1;
};

inline Spawned SpawnBundle(const std::string& executable, const std::vector<std::string>& arguments,
                           const char* floorLibrary) {
    int fds[2];
    Spawned child;
    if (pipe(fds) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string& home = BundleHome().path;
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                    "XDG_DATA_HOME=" + home + "/.local/share", "PATH=/usr/bin:/bin"};
    if (floorLibrary) env.push_back(std::string("LD_PRELOAD=") + floorLibrary);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = {executable};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.out = fds[0];
    return child;
}

// Reads until `text` has come (or the end); the text read.
inline std::string ReadUntil(int fd, const char* text, std::string out = std::string()) {
    char buffer[8192];
    while (!text || out.find(text) == std::string::npos) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

inline void Reap(Spawned& child) {
    ReadUntil(child.out, nullptr);
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
}

}  // namespace bench
