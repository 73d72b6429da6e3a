// A 64 MiB file copied three ways, in one run: a bare copy_file_range loop,
// the asynchronous single copy (high-priority queue, progress, cancel
// checks), and a one-file set through the file operation queue (1 MiB
// chunks read and written through the file references). Prints each as a
// ratio of the bare loop's throughput.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Dizi/NListener.h"

namespace {

constexpr long long kSize = 64ll << 20;
std::string gFolder;
std::map<std::string, double> gRates;

CFile At(const std::string& name) {
    return CFile(CString((gFolder + "/" + name).c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
}

bool Setup() {
    char pattern[] = "/tmp/async-copy-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    gFolder = pattern;
    return std::system(("head -c " + std::to_string(kSize) + " /dev/urandom > '" + gFolder + "/source'").c_str()) == 0;
}

void BareCopyFileRange(benchmark::State& state) {
    const std::string from = gFolder + "/source", to = gFolder + "/bare";
    for (auto _ : state) {
        const int in = open(from.c_str(), O_RDONLY);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        while (copy_file_range(in, nullptr, out, nullptr, 4 << 20, 0) > 0) {
        }
        close(in);
        close(out);
        unlink(to.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void SingleAsyncCopy(benchmark::State& state) {
    for (auto _ : state) {
        CFileAsyncCopy* copy = nullptr;
        if (CFileUtilities::FSAsyncCopy(At("source"), At("single"), nullptr, nullptr, &copy) != 0) {
            state.SkipWithError("copy did not start");
            break;
        }
        copy->WaitUntilComplete();
        copy->Release();
        unlink((gFolder + "/single").c_str());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

class EndListener : public NListener {
public:
    ~EndListener() override { StopListening(); }
    void DoMessage(NBroadcastMsg message, const void* data) override {
        if (message != kFileOperationStatusMessage) return;
        if (static_cast<const CFileOperationStatusRecord*>(data)->state != kFileOperationFinished) return;
        std::lock_guard<std::mutex> lock(mLock);
        mEnded = true;
        mCondition.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mLock);
        mCondition.wait(lock, [this] { return mEnded; });
        mEnded = false;
    }

private:
    std::mutex mLock;
    std::condition_variable mCondition;
    bool mEnded = false;
};

void QueuedSetCopy(benchmark::State& state) {
    EndListener listener;
    for (auto _ : state) {
        const unsigned long operation = CFileUtilities::AsyncCopyFiles({{At("source"), At("queued")}}, false);
        CFileUtilities::AddFileOperationListener(operation, &listener);
        CFileUtilities::BeginFileOperation(operation);
        listener.Wait();
        unlink((gFolder + "/queued").c_str());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end()) gRates[run.run_name.function_name] = found->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// The copies run on other threads: wall time.
BENCHMARK(BareCopyFileRange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SingleAsyncCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueuedSetCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Setup()) {
        std::fprintf(stderr, "async-copy-bench: making the source failed\n");
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = gRates.count("BareCopyFileRange") ? gRates["BareCopyFileRange"] : 0;
    if (bare > 0) {
        std::printf("single asynchronous copy / bare copy_file_range: %.2f\n", gRates["SingleAsyncCopy"] / bare);
        std::printf("queued file-set copy / bare copy_file_range: %.2f\n", gRates["QueuedSetCopy"] / bare);
    }
    std::system(("rm -rf '" + gFolder + "'").c_str());
    benchmark::Shutdown();
    return 0;
}
