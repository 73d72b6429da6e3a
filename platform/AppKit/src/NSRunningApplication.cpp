#include "AppKit/NSRunningApplication.h"

#include <dirent.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "AppKitMainLoop.h"

extern char** environ;

namespace {

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExecutableOf(int pid) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, PATH_MAX);
    if (length <= 0) return std::string();
    std::string path(buffer, static_cast<std::size_t>(length));
    // A rebuilt executable is still the same program.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

// The text of the Info.plist string under `key`; empty when missing.
std::string PlistString(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string plist = text.str();
    const auto at = plist.find("<key>" + key + "</key>");
    if (at == std::string::npos) return std::string();
    const auto open = plist.find("<string>", at);
    const auto close = plist.find("</string>", open);
    if (open == std::string::npos || close == std::string::npos) return std::string();
    return plist.substr(open + 8, close - open - 8);
}

// Abstract socket address of a bundle for this user.
sockaddr_un ActivationAddress(const std::string& bundlePath, socklen_t* length) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bundlePath) hash = (hash ^ c) * 1099511628211ull;
    char name[96];
    const int n = std::snprintf(name, sizeof name, "tzk4-activate-%u-%016llx", static_cast<unsigned>(getuid()),
                                static_cast<unsigned long long>(hash));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, static_cast<std::size_t>(n));
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(n));
    return address;
}

}  // namespace

NSRunningApplication NSRunningApplication::withProcessIdentifier(int pid) {
    NSRunningApplication application;
    const std::string executable = ExecutableOf(pid);
    if (executable.empty()) return application;
    const std::string real = RealPath(executable);
    application.mExecutable = real.empty() ? executable : real;
    const std::string macOS = Parent(application.mExecutable);
    const std::string contents = Parent(macOS);
    if (LastComponent(macOS) == "MacOS" && LastComponent(contents) == "Contents") {
        application.mBundlePath = Parent(contents);
        application.mIdentifier = PlistString(contents + "/Info.plist", "CFBundleIdentifier");
    } else {
        application.mBundlePath = macOS;
    }
    application.mPid = pid;
    return application;
}

NSRunningApplication NSRunningApplication::currentApplication() {
    return withProcessIdentifier(static_cast<int>(getpid()));
}

std::vector<NSRunningApplication> NSRunningApplication::runningApplicationsWithBundleIdentifier(
    const std::string& identifier) {
    std::vector<NSRunningApplication> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    const uid_t user = getuid();
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        struct stat info {};
        if (stat((std::string("/proc/") + entry->d_name).c_str(), &info) != 0 || info.st_uid != user) continue;
        // A process that has ended but not been waited for runs nothing.
        std::ifstream status(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(status, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X'))
            continue;
        NSRunningApplication application = withProcessIdentifier(static_cast<int>(pid));
        if (application.isValid() && !identifier.empty() && application.mIdentifier == identifier)
            found.push_back(application);
    }
    closedir(proc);
    std::sort(found.begin(), found.end(),
              [](const NSRunningApplication& a, const NSRunningApplication& b) { return a.mPid < b.mPid; });
    return found;
}

bool NSRunningApplication::activateWithOptions(unsigned) const {
    if (!isValid()) return false;
    // Non-blocking: a copy whose loop does not run (stuck in its start-up)
    // and whose listening queue is full answers "not activated" at once
    // instead of holding this process in connect for ever.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = ActivationAddress(mBundlePath, &length);
    bool sent = false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        const std::string request = "activate " + std::to_string(getpid()) + "\n";
        sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    }
    close(fd);
    return sent;
}

bool NSRunningApplication::listenForActivation(std::function<void()> activated) {
    static int sListening = -1;
    if (sListening >= 0) return true;
    const NSRunningApplication self = currentApplication();
    if (!self.isValid()) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    socklen_t length = 0;
    const sockaddr_un address = ActivationAddress(self.mBundlePath, &length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return false;
    }
    sListening = fd;
    appkit::WatchDescriptor(fd, [fd, activated] {
        for (;;) {
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            close(client);
            if (activated) activated();
        }
    });
    return true;
}

bool NSTask::launch() {
    if (mPath.empty() || mPid > 0) return false;
    std::vector<std::string> arguments = mArguments;
    if (arguments.empty()) arguments.push_back(mPath);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child starts with no signal blocked and the default actions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, mPath.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return false;
    mPid = pid;
    return true;
}

int NSTask::waitUntilExit() {
    if (mPid <= 0) return -1;
    int status = 0;
    if (waitpid(mPid, &status, 0) != mPid) return -1;
    mPid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
