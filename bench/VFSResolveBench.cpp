// Resolving virtual Windows paths to system paths: the virtual file system's
// tree walk and full-path assembly against a peer that keeps the same 300
// mappings in a std::map keyed by lower-cased virtual folder and tries the
// path's prefixes from the longest down. Both produce the same POSIX text.
// Prints the ratio after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VFS/COskelVFS.h"
#include "VFS/COskelVFSXMLBuilder.h"

namespace {

std::unique_ptr<COskelVFS> gVFS;
std::map<std::string, std::string> gPeer;
std::vector<std::string> gPaths;

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Prepare() {
    std::string xml = "<vfs version=\"1.0\">";
    for (int drive = 0; drive < 3; ++drive) {
        for (int folder = 0; folder < 100; ++folder) {
            const std::string v = std::string(1, static_cast<char>('C' + drive)) + ":\\Program Files\\Vendor" +
                                  std::to_string(folder) + "\\Game Data";
            const std::string s = "/Volumes/Disk" + std::to_string(drive) + "/Library/Folder" + std::to_string(folder);
            xml += "<file src=\"" + v + "\" dst=\"" + s + "\"/>";
            gPeer[Lower(v)] = s;
            gPaths.push_back(v + "\\Textures\\Cars\\Car" + std::to_string(folder) + ".tga");
        }
    }
    xml += "</vfs>";
    COskelVFSXMLBuilder builder;
    if (builder.LoadText(NString(xml), {}) != 0) std::abort();
    gVFS.reset(COskelVFS::Create(builder));
}

std::string PeerResolve(const std::string& path) {
    const std::string lower = Lower(path);
    std::size_t cut = lower.size();
    for (;;) {
        auto found = gPeer.find(lower.substr(0, cut));
        if (found != gPeer.end()) {
            std::string out = found->second;
            for (std::size_t i = cut; i < path.size(); ++i) out += path[i] == '\\' ? '/' : path[i];
            return out;
        }
        cut = lower.rfind('\\', cut - 1);
        if (cut == std::string::npos || cut == 0) return std::string();
    }
}

std::string VFSResolve(const std::string& path) {
    const VFile file = gVFS->GetFile(NString(path));
    const OskelVFS_VFile_t* node = file.GetNode();
    NString subpath = file.GetSubpath();
    if (!VFile::Backtrack(node, subpath)) return std::string();
    return gVFS->FullpathOf(node->systemLink, subpath).GetString();
}

void Peer(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PeerResolve(gPaths[i++ % gPaths.size()]));
    state.SetItemsProcessed(state.iterations());
}

void VFS(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(VFSResolve(gPaths[i++ % gPaths.size()]));
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Peer)->Name("map-of-prefixes/resolve");
BENCHMARK(VFS)->Name("COskelVFS/resolve");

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
        const double a = mRates["COskelVFS/resolve"], b = mRates["map-of-prefixes/resolve"];
        if (a > 0 && b > 0)
            std::printf("resolutions per second, COskelVFS / peer: %.0f / %.0f = %.2f\n", a, b, a / b);
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    Prepare();
    // Both sides must agree before they are timed.
    for (const std::string& path : gPaths)
        if (PeerResolve(path) != VFSResolve(path)) {
            std::fprintf(stderr, "mismatch for %s: %s / %s\n", path.c_str(), PeerResolve(path).c_str(),
                         VFSResolve(path).c_str());
            return 1;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gVFS.reset();
    return 0;
}
