// Resolving virtual Windows paths to system paths: the virtual file system's
// tree walk and full-path assembly against a peer that keeps the same
// mappings in a std::map keyed by lower-cased virtual folder and tries the
// path's prefixes from the longest down. Both produce the same POSIX text.
// Two sizes: 12 mappings (a description's usual size) and 300 (siblings
// are scanned in order, so wide folders cost the walk), and a tree of about
// 10,000 nodes (both trees counted) with the heap allocations per resolution
// (only the result string may allocate). Prints the ratios after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VFS/COskelVFS.h"
#include "VFS/COskelVFSXMLBuilder.h"
#include "AllocationCounter.h"

namespace {

struct Set {
    std::unique_ptr<COskelVFS> vfs;
    std::map<std::string, std::string> peer;
    std::vector<std::string> paths;
    std::vector<NString> virtualPaths;  // the same, as the file system takes them
};
Set gSets[3];  // 12, 300 and 3,330 mappings (the last about 10,000 nodes)

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Prepare(Set& set, int perDrive) {
    std::string xml = "<vfs version=\"1.0\">";
    for (int drive = 0; drive < 3; ++drive) {
        for (int folder = 0; folder < perDrive; ++folder) {
            const std::string v = std::string(1, static_cast<char>('C' + drive)) + ":\\Program Files\\Vendor" +
                                  std::to_string(folder) + "\\Game Data";
            const std::string s = "/Volumes/Disk" + std::to_string(drive) + "/Library/Folder" + std::to_string(folder);
            xml += "<file src=\"" + v + "\" dst=\"" + s + "\"/>";
            set.peer[Lower(v)] = s;
            set.paths.push_back(v + "\\Textures\\Cars\\Car" + std::to_string(folder) + ".tga");
            set.virtualPaths.emplace_back(set.paths.back());
        }
    }
    xml += "</vfs>";
    COskelVFSXMLBuilder builder;
    if (builder.LoadText(NString(xml), {}) != 0) std::abort();
    set.vfs.reset(COskelVFS::Create(builder));
}

std::string PeerResolve(const Set& set, const std::string& path) {
    const std::string lower = Lower(path);
    std::size_t cut = lower.size();
    for (;;) {
        auto found = set.peer.find(lower.substr(0, cut));
        if (found != set.peer.end()) {
            std::string out = found->second;
            for (std::size_t i = cut; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
            return out;
        }
        cut = lower.rfind('\\', cut - 1);
        if (cut == std::string::npos || cut == 0) return std::string();
    }
}

// The two result strings (the virtual file's sub-path and the system path)
// are the only allocations.
NString VFSResolve(const Set& set, const NString& path) {
    const VFile file = set.vfs->GetFile(path);
    return set.vfs->SystemPathOf(file.GetNode(), file.GetSubpath());
}

void Peer(benchmark::State& state) {
    const Set& set = gSets[state.range(0)];
    std::size_t i = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) benchmark::DoNotOptimize(PeerResolve(set, set.paths[i++ % set.paths.size()]));
    gCounting = false;
    state.SetItemsProcessed(state.iterations());
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/resolution"] = static_cast<double>(gAllocations) / static_cast<double>(state.iterations());
#endif
}

void VFS(benchmark::State& state) {
    const Set& set = gSets[state.range(0)];
    std::size_t i = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) benchmark::DoNotOptimize(VFSResolve(set, set.virtualPaths[i++ % set.virtualPaths.size()]));
    gCounting = false;
    state.SetItemsProcessed(state.iterations());
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/resolution"] = static_cast<double>(gAllocations) / static_cast<double>(state.iterations());
#endif
}

// The flat walk alone, which resolution builds on: it must not allocate.
void Walk(benchmark::State& state) {
    const Set& set = gSets[state.range(0)];
    const OskelVFS_VFilesystem_t* trees = set.vfs->GetFileSystem();
    std::size_t i = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        const OskelVFS_VFile_t* node = nullptr;
        const char* rest = nullptr;
        OskelVFS_GetVirtFile(trees, set.paths[i++ % set.paths.size()].c_str(), &node, &rest);
        benchmark::DoNotOptimize(node);
        benchmark::DoNotOptimize(rest);
    }
    gCounting = false;
    state.SetItemsProcessed(state.iterations());
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/resolution"] = static_cast<double>(gAllocations) / static_cast<double>(state.iterations());
#endif
}

// Argument 0: 12 mappings, 1: 300, 2: 3,330 (about 10,000 nodes).
BENCHMARK(Peer)->Name("map-of-prefixes/resolve")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(VFS)->Name("COskelVFS/resolve")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Walk)->Name("OskelVFS_GetVirtFile/walk")->Arg(0)->Arg(1)->Arg(2);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) mRates[run.benchmark_name()] = found->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char* sizes[] = {"12 mappings", "300 mappings", "3,330 mappings (10,000 nodes)"};
        for (int arg = 0; arg < 3; ++arg) {
            const std::string suffix = std::string("/") += std::to_string(arg);
            const double a = mRates[std::string("COskelVFS/resolve") += suffix];
            const double b = mRates[std::string("map-of-prefixes/resolve") += suffix];
            if (a > 0 && b > 0)
                std::printf("resolutions per second with %s, COskelVFS / peer: %.0f / %.0f = %.2f\n", sizes[arg], a, b,
                            a / b);
        }
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    Prepare(gSets[0], 4);
    Prepare(gSets[1], 100);
    // Per drive: 1,110 mappings of two virtual and one system node each, so
    // 9 * 1,110 + 13 = 10,003 nodes in both trees.
    Prepare(gSets[2], 1110);
    // Both sides must agree before they are timed.
    for (const Set& set : gSets)
        for (std::size_t i = 0; i < set.paths.size(); ++i)
            if (PeerResolve(set, set.paths[i]) != VFSResolve(set, set.virtualPaths[i]).GetString()) {
                std::fprintf(stderr, "mismatch for %s: %s / %s\n", set.paths[i].c_str(),
                             PeerResolve(set, set.paths[i]).c_str(), VFSResolve(set, set.virtualPaths[i]).GetUTF8());
                return 1;
            }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (Set& set : gSets) set.vfs.reset();
    return 0;
}
