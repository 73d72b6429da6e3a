#include "System/SystemServices.h"

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::system {

bool RunProgramForOutput(const std::vector<std::string>& arguments, std::string& output, int* status) {
    output.clear();
    if (status) *status = -1;
    if (arguments.empty() || arguments[0].empty()) return false;

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The child gets standard input, output and error, nothing else of ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    pid_t child = -1;
    int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }

    char buffer[16384];
    for (;;) {
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);

    int waitStatus = 0;
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    if (status) *status = waitStatus;
    return true;
}

std::unique_ptr<SystemLibrary> SystemLibrary::Open(std::string_view frameworkName) {
    if (frameworkName == "System.framework") return std::unique_ptr<SystemLibrary>(new SystemLibrary(nullptr));
    return nullptr;
}

// Like a framework, a library once loaded stays loaded: addresses handed out
// must outlive the object.
SystemLibrary::~SystemLibrary() = default;

void* SystemLibrary::Find(const char* name) const {
    if (!name || !*name) return nullptr;
    return dlsym(mHandle ? mHandle : RTLD_DEFAULT, name);
}

}  // namespace platform::system
