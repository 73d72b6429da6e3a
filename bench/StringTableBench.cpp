// String-table look-ups per second from 8 threads: COskelStrings::GetString
// and GetGameStringPtrUTF8 against a std::unordered_map under a std::mutex
// holding the same 2,000 entries, already substituted (the peer returns a
// copy, or the text's pointer, as the store does). A quarter of the store's
// texts hold a #{appID} reference. Prints the ratios after the table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Text/COskelStrings.h"

namespace {

const int kEntries = 2000;
std::vector<std::string> gKeys;
// Keys of texts without references: a game text holding a reference names
// another entry and is not what the engine asks for by pointer.
std::vector<std::string> gGameKeys;
COskelStrings* gStrings = nullptr;
std::unordered_map<std::string, std::string> gPeerTable;
std::mutex gPeerLock;

void Prepare(const std::string& folder) {
    std::string file;
    for (int i = 0; i < kEntries; ++i) {
        gKeys.push_back("GenericUI.Label" + std::to_string(i));
        std::string text = "Localised text number " + std::to_string(i) + " for the options page";
        // Every fourth text names the application, as the online pages' texts do.
        if (i % 4 == 0) {
            text += " of #{appID}";
        } else {
            gGameKeys.push_back(gKeys.back());
        }
        file += "\"" + gKeys.back() + "\" = \"" + text + "\";\n";
        if (i % 4 == 0) text.replace(text.find("#{appID}"), 8, "42");
        gPeerTable[gKeys.back()] = text;
    }
    const std::string language = folder + "/en.lproj";
    std::system(("mkdir -p '" + language + "'").c_str());
    std::ofstream(language + "/Game.strings") << file;
    COskelStrings::SetResourcesFolder(NString(folder));
    gStrings = new COskelStrings();
    gStrings->SetLanguage("en");
    gStrings->AddSubstitution("appID", "42", true);  // look-ups run with a substitution registered
}

void StoreGetString(benchmark::State& state) {
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
    std::vector<NString> keys(gKeys.begin(), gKeys.end());
    for (auto _ : state) {
        NString text = gStrings->GetString(keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void PeerGetString(benchmark::State& state) {
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        std::string text;
        {
            std::lock_guard<std::mutex> lock(gPeerLock);
            auto found = gPeerTable.find(gKeys[i++ % gKeys.size()]);
            if (found != gPeerTable.end()) text = found->second;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void StoreGameStringPtr(benchmark::State& state) {
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
    for (auto _ : state)
        benchmark::DoNotOptimize(gStrings->GetGameStringPtrUTF8(gGameKeys[i++ % gGameKeys.size()].c_str()));
    state.SetItemsProcessed(state.iterations());
}

void PeerGameStringPtr(benchmark::State& state) {
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 97;
    for (auto _ : state) {
        const char* text = nullptr;
        {
            std::lock_guard<std::mutex> lock(gPeerLock);
            auto found = gPeerTable.find(gGameKeys[i++ % gGameKeys.size()]);
            if (found != gPeerTable.end()) text = found->second.c_str();
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PeerGetString)->Name("mutex+unordered_map/copy")->Threads(8)->UseRealTime();
BENCHMARK(StoreGetString)->Name("COskelStrings/GetString")->Threads(8)->UseRealTime();
BENCHMARK(PeerGameStringPtr)->Name("mutex+unordered_map/pointer")->Threads(8)->UseRealTime();
BENCHMARK(StoreGameStringPtr)->Name("COskelStrings/GetGameStringPtrUTF8")->Threads(8)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto found = run.counters.find("items_per_second");
            if (found == run.counters.end()) continue;
            const std::string name = run.benchmark_name();
            mRates[name.substr(0, name.find("/real_time"))] = found->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Print("GetString", "COskelStrings/GetString", "mutex+unordered_map/copy");
        Print("GetGameStringPtrUTF8", "COskelStrings/GetGameStringPtrUTF8", "mutex+unordered_map/pointer");
    }

private:
    void Print(const char* what, const char* store, const char* peer) {
        const double a = mRates[store], b = mRates[peer];
        if (a > 0 && b > 0)
            std::printf("look-ups per second from 8 threads, %s / peer: %.0f / %.0f = %.2f\n", what, a, b, a / b);
    }
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/oskel-stringbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Prepare(pattern);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    return std::system(("rm -rf '" + std::string(pattern) + "'").c_str()) == 0 ? 0 : 1;
}
