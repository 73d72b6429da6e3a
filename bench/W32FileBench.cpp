// The Win32 file functions against their peers, in one run:
// - ReadFile of 4 KiB pieces against CFile::ReadData on the same file (the
//   Win32 layer adds no buffering and no copy: the ratio should be near 1);
// - FindNextFileW against copying one 592-byte record (after FindFirstFileW
//   the search touches no file system);
// - FindFirstFileW over a folder of 200 files against listing it with
//   opendir/readdir and one stat per entry.
// Ratios (emulation / peer) follow the table.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "VFS/COskelVFS.h"

#include "BenchVFS.h"

using namespace Tovrash;

namespace {

std::string gFolder;

void MountFolder() { benchvfs::MountFolder(gFolder); }

constexpr long long kFileSize = 1 << 20;
constexpr DWORD kPiece = 4096;

void Win32ReadFile(benchmark::State& state) {
    HANDLE h = CreateFileW(u"C:\\Bench\\data.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        DWORD read = 0;
        if (!ReadFile(h, buffer.data(), kPiece, &read, nullptr) || read == 0) {
            SetFilePointer(h, 0, nullptr, FILE_BEGIN);
            continue;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    CloseHandle(h);
}

void CFileReadData(benchmark::State& state) {
    CFile file(CString((gFolder + "/data.bin").c_str()), kCFURLPOSIXPathStyle);
    file.Open(kCFilePermRead, false);
    std::vector<char> buffer(kPiece);
    for (auto _ : state) {
        long long count = kPiece;
        if (file.ReadData(buffer.data(), &count, 0, kCFilePosFromMark) != 0 || count == 0) {
            file.SetPosition(0, kCFilePosFromStart);
            continue;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    file.Close();
}

// Searches are made before the timed loop (one per 201 steps), so that only
// the steps are measured.
constexpr int kSearches = 100;
constexpr int kStepsPerSearch = 201;  // "..", then 200 files after "."

void Win32FindNextFile(benchmark::State& state) {
    WIN32_FIND_DATAW data;
    std::vector<HANDLE> searches;
    for (int i = 0; i < kSearches; ++i) searches.push_back(FindFirstFileW(u"C:\\Bench\\many\\*", &data));
    std::size_t current = 0;
    for (auto _ : state) {
        while (!FindNextFileW(searches[current], &data)) current = (current + 1) % searches.size();
        benchmark::DoNotOptimize(&data);
    }
    for (HANDLE search : searches) FindClose(search);
}

void CopyRecord(benchmark::State& state) {
    std::vector<WIN32_FIND_DATAW> entries(202);
    WIN32_FIND_DATAW data;
    std::size_t next = 0;
    for (auto _ : state) {
        std::memcpy(&data, &entries[next], sizeof data);
        next = next + 1 == entries.size() ? 0 : next + 1;
        benchmark::DoNotOptimize(&data);
    }
}

void Win32FindFirstFile(benchmark::State& state) {
    for (auto _ : state) {
        WIN32_FIND_DATAW data;
        HANDLE search = FindFirstFileW(u"C:\\Bench\\many\\*", &data);
        FindClose(search);
    }
}

void ReaddirAndStat(benchmark::State& state) {
    const std::string folder = gFolder + "/many";
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            struct stat info;
            const std::string path = folder + "/" + entry->d_name;
            stat(path.c_str(), &info);
            names.push_back(entry->d_name);
            benchmark::DoNotOptimize(&info);
        }
        closedir(dir);
        benchmark::DoNotOptimize(names.data());
    }
}

BENCHMARK(Win32ReadFile)->Name("read-4KiB/ReadFile");
BENCHMARK(CFileReadData)->Name("read-4KiB/CFile::ReadData");
BENCHMARK(Win32FindNextFile)->Name("next-entry/FindNextFileW")->Iterations(kSearches * kStepsPerSearch);
BENCHMARK(CopyRecord)->Name("next-entry/memcpy-592")->Iterations(kSearches * kStepsPerSearch);
BENCHMARK(Win32FindFirstFile)->Name("search-200/FindFirstFileW");
BENCHMARK(ReaddirAndStat)->Name("search-200/readdir+stat");

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime per operation, emulation / peer\n");
        Ratio("read-4KiB/ReadFile", "read-4KiB/CFile::ReadData");
        Ratio("next-entry/FindNextFileW/iterations:20100", "next-entry/memcpy-592/iterations:20100");
        Ratio("search-200/FindFirstFileW", "search-200/readdir+stat");
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const double a = mTimes[ours], b = mTimes[peer];
        if (a > 0 && b > 0) std::printf("  %-30s %10.1f / %10.1f = %.2f\n", ours.c_str(), a, b, a / b);
    }
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/w32filebenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gFolder = pattern;
    {
        std::ofstream data(gFolder + "/data.bin", std::ios::binary);
        data << std::string(kFileSize, 'x');
    }
    mkdir((gFolder + "/many").c_str(), 0755);
    for (int i = 0; i < 200; ++i) std::ofstream(gFolder + "/many/file" + std::to_string(i) + ".dat") << i;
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
