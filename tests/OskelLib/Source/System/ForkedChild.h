#pragma once
// Runs a body in a forked child whose standard output is captured; for
// behaviour that ends the process.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// A forked child holds copies of its parent's other threads' memory without
// the threads, whose stacks and thread-locals kept it reachable: the leak
// check at the child's exit would report it all. Forked children skip it.
inline bool gInForkedChild = false;
extern "C" inline __attribute__((used)) int __lsan_is_turned_off() { return gInForkedChild ? 1 : 0; }

struct ForkedChildResult {
    bool exited = false;   // ended through exit/_Exit (not a signal)
    int status = -1;       // its exit status
    std::string output;    // what it wrote to standard output
};

inline ForkedChildResult RunInForkedChild(const std::function<void()>& body) {
    ForkedChildResult result;
    std::fflush(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return result;
    const pid_t child = fork();
    if (child < 0) return result;
    if (child == 0) {
        gInForkedChild = true;
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        body();
        std::fflush(nullptr);
        _exit(99);  // the body was meant to end the process itself
    }
    close(pipeEnds[1]);
    char buffer[512];
    ssize_t count;
    while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
        if (count > 0) result.output.append(buffer, static_cast<std::size_t>(count));
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}
