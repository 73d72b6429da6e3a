// Listing a full folder through the Win32 search against the system's own
// listing, in one run: FindFirstFileW and FindNextFileW over a folder of
// 32,767 entries (the most a search takes, "." and ".." counted) against
// readdir plus a sort of the names in code-point order, with and without a
// stat per entry (the search describes every entry). Ratios follow the table.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "VFS/COskelVFS.h"

#include "BenchVFS.h"

using namespace Tovrash;

namespace {

constexpr int kEntries = 32767;  // with "." and ".."

std::string gFolder;

void MountFolder() { benchvfs::MountFolder(gFolder); }

void Win32Listing(benchmark::State& state) {
    for (auto _ : state) {
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(u"C:\\Bench\\all\\*", &data);
        if (search == INVALID_HANDLE_VALUE) {
            state.SkipWithError("FindFirstFileW failed");
            break;
        }
        long long count = 1;
        while (FindNextFileW(search, &data)) ++count;
        FindClose(search);
        if (count != kEntries) {
            state.SkipWithError("wrong entry count");
            break;
        }
        benchmark::DoNotOptimize(count);
    }
}

// UTF-8 byte order is code-point order.
void ReaddirAndSort(benchmark::State& state, bool withStat) {
    const std::string folder = gFolder + "/all";
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            if (withStat) {
                struct stat info;
                fstatat(dirfd(dir), entry->d_name, &info, 0);
                benchmark::DoNotOptimize(&info);
            }
            names.emplace_back(entry->d_name);
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}

BENCHMARK(Win32Listing)->Name("list-32767/FindFirstFileW+FindNextFileW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReaddirAndSort, plain, false)->Name("list-32767/readdir+sort")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReaddirAndSort, stat, true)->Name("list-32767/readdir+stat+sort")->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime per listing, emulation / peer\n");
        Ratio("list-32767/FindFirstFileW+FindNextFileW", "list-32767/readdir+sort");
        Ratio("list-32767/FindFirstFileW+FindNextFileW", "list-32767/readdir+stat+sort");
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const double a = mTimes[ours], b = mTimes[peer];
        if (a > 0 && b > 0) std::printf("  %-30s %10.2f / %10.2f = %.2f\n", peer.c_str(), a, b, a / b);
    }
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/w32listbenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gFolder = pattern;
    mkdir((gFolder + "/all").c_str(), 0755);
    // Mixed names, some beyond the basic plane.
    const char* const marks[] = {"", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"};
    for (int i = 0; i < kEntries - 2; ++i) {
        const std::string name = gFolder + "/all/" + (i % 2 ? "F" : "f") + marks[i % 4] + std::to_string(i);
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) return 1;
        ::close(fd);
    }
    MountFolder();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    COskelVFS* vfs = COskelVFS::Get();
    COskelVFS::Set(nullptr);
    delete vfs;
    std::system(("rm -rf " + gFolder).c_str());
    return 0;
}
