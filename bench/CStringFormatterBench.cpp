// Cost of one CString::Format call against raw vsnprintf on the same template
// and arguments. Prints, after the usual table, each formatter time as a ratio
// of its vsnprintf peer measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"

namespace {

const std::string kLongText(2000, 'x');

int RawFormat(char* buffer, std::size_t size, const char* tmpl, ...) {
    va_list args;
    va_start(args, tmpl);
    const int n = std::vsnprintf(buffer, size, tmpl, args);
    va_end(args);
    return n;
}

#define UNPACK(...) __VA_ARGS__

// Each case: the formatter ("CString/<case>") and vsnprintf ("vsnprintf/<case>").
// The argument lists come in parentheses; vsnprintf has no two-byte strings,
// so for "%S" its peer prints the same text from a four-byte one with "%ls".
#define FORMAT_CASE2(name, tmpl, args, rawTmpl, rawArgs)                              \
    void CString_##name(benchmark::State& state) {                                    \
        const CString format(tmpl, -2, kCFStringEncodingUTF8);                        \
        CString out;                                                                  \
        for (auto _ : state) {                                                        \
            out.Format(format, UNPACK args);                                          \
            benchmark::DoNotOptimize(out);                                            \
        }                                                                             \
    }                                                                                 \
    void vsnprintf_##name(benchmark::State& state) {                                  \
        char buffer[4096];                                                            \
        for (auto _ : state) {                                                        \
            benchmark::DoNotOptimize(RawFormat(buffer, sizeof buffer, rawTmpl, UNPACK rawArgs)); \
            benchmark::ClobberMemory();                                               \
        }                                                                             \
    }                                                                                 \
    BENCHMARK(vsnprintf_##name)->Name("vsnprintf/" #name);                            \
    BENCHMARK(CString_##name)->Name("CString/" #name);
#define FORMAT_CASE(name, tmpl, args) FORMAT_CASE2(name, tmpl, args, tmpl, args)

FORMAT_CASE(int, "%d", (123456))
FORMAT_CASE(mixed, "%s: %5d items, %.2f%% done", ("download", 42, 99.5))
FORMAT_CASE(long_string, "[%s]", (kLongText.c_str()))
FORMAT_CASE2(wide, "name=%S id=%d", (u"player one", 7), "name=%ls id=%d", (L"player one", 7))
FORMAT_CASE2(wide_padded, "[%-12S]", (u"abc"), "[%-12ls]", (L"abc"))

// Prints the table as usual and remembers the times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nCString::Format time / vsnprintf time, same template and arguments:\n");
        for (const auto& [name, time] : mTimes) {
            if (name.rfind("CString/", 0) != 0) continue;
            const std::string peer = "vsnprintf/" + name.substr(8);
            const auto found = mTimes.find(peer);
            if (found == mTimes.end() || found->second <= 0) continue;
            std::printf("  %-14s %6.2fx  (%.1f ns vs %.1f ns)\n", name.substr(8).c_str(), time / found->second,
                        time, found->second);
        }
    }

private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
