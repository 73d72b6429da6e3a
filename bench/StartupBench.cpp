// Wall time from posix_spawn of the bundle's executable to the end of the
// game's first frame (the porting layer's "frames: first frame" line), against
// spawning the same executable with a main that returns at once: launch to
// main. Each start uses the same private home.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchRatios.h"

namespace {

const std::string kExecutable = std::string(TZ_BUILD_DIR) + "/tzk4.app/Contents/MacOS/tzk4";

struct Home {
    std::string path;
    Home() {
        char pattern[] = "/tmp/startupbenchXXXXXX";
        path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~Home() { std::system(("rm -rf '" + path + "'").c_str()); }
};

const Home& PrivateHome() {
    static Home home;
    return home;
}

struct Spawned {
    pid_t pid = -1;
    int out = -1;
};

Spawned Spawn(bool floor) {
    int fds[2];
    Spawned child;
    if (pipe(fds) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string& home = PrivateHome().path;
    std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                    "XDG_DATA_HOME=" + home + "/.local/share", "PATH=/usr/bin:/bin"};
    if (floor) env.push_back(std::string("LD_PRELOAD=") + TZ_STARTUP_FLOOR);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = kExecutable;
    std::string noavx = "-noavx";
    char* argv[] = {exe.data(), noavx.data(), nullptr};
    if (posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    child.out = fds[0];
    return child;
}

// Reads until `text` has come (or the end); the text read.
std::string ReadUntil(int fd, const char* text, std::string out = std::string()) {
    char buffer[8192];
    while (!text || out.find(text) == std::string::npos) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

void Reap(Spawned& child) {
    ReadUntil(child.out, nullptr);
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(false);
        const std::string out = ReadUntil(child.out, "frames: first frame");
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        kill(child.pid, SIGTERM);
        Reap(child);
        if (out.find("frames: first frame") == std::string::npos) {
            state.SkipWithError("the game turned no frame");
            break;
        }
    }
}
BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_LaunchToMain(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        Spawned child = Spawn(true);
        Reap(child);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}
BENCHMARK(BM_LaunchToMain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double frame = times["BM_LaunchToFirstFrame/min_time:3.000/manual_time"];
        const double floor = times["BM_LaunchToMain/min_time:3.000/manual_time"];
        if (frame > 0 && floor > 0)
            std::printf("  launch to first frame %.1f ms, launch to main %.1f ms, ratio %.2f\n", frame, floor,
                        frame / floor);
    });
}
