// Sequential reads of 4 KiB, 64 KiB and 1 MiB blocks from a large file through
// the file handle and through a file reference (CFile), beside raw pread on a
// plain descriptor; and eight asynchronous 64 KiB reads in flight beside the
// same eight reads done one after another. Prints each side's bytes per
// second as a ratio to its peer after the table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileServer.h"

namespace {

constexpr long long kFileSize = 64ll << 20;
std::string gFolder;
std::string gPath;

CFileHandle* OpenHandle() {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(gPath.data()),
                                                           static_cast<CFIndex>(gPath.size()), false);
    CFileHandle* handle = CFileServer::GetFileServer()->ResolveFileReference(url, nullptr);
    CFRelease(url);
    if (handle && handle->OpenFileFork(0, 1, false) == -1) {
        handle->Release();
        return nullptr;
    }
    return handle;
}

void RawPread(benchmark::State& state) {
    const long long block = state.range(0);
    std::vector<char> buffer(static_cast<size_t>(block));
    const int fd = open(gPath.c_str(), O_RDONLY);
    long long offset = 0;
    for (auto _ : state) {
        if (offset + block > kFileSize) offset = 0;
        const ssize_t n = pread(fd, buffer.data(), static_cast<size_t>(block), offset);
        if (n != block) state.SkipWithError("short read");
        offset += block;
        benchmark::DoNotOptimize(buffer.data());
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * block);
}

void HandleRead(benchmark::State& state) {
    const long long block = state.range(0);
    std::vector<char> buffer(static_cast<size_t>(block));
    CFileHandle* handle = OpenHandle();
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (handle->GetFileForkPos(0) + block > kFileSize) handle->SetFileForkPos(0, 0, 1);
        long long count = block;
        if (handle->ReadFileFork(buffer.data(), &count, 0, 3) != 0 || count != block)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    handle->CloseFileFork(0);
    handle->Release();
    state.SetBytesProcessed(state.iterations() * block);
}

void FileRead(benchmark::State& state) {
    const long long block = state.range(0);
    std::vector<char> buffer(static_cast<size_t>(block));
    CFile file(CString(gPath.c_str()), kCFURLPOSIXPathStyle);
    if (file.Open(1, false) == -1) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (file.GetPosition() + block > kFileSize) file.SetPosition(0, 1);
        long long count = block;
        if (file.ReadData(buffer.data(), &count, 0, 3) != 0 || count != block) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    file.Close();
    state.SetBytesProcessed(state.iterations() * block);
}

struct Flight {
    std::mutex lock;
    std::condition_variable done;
    int left = 0;
    bool failed = false;
};

void Landed(short status, long long count, void* context) {
    auto* flight = static_cast<Flight*>(context);
    std::lock_guard<std::mutex> guard(flight->lock);
    if (status != 0 || count != 65536) flight->failed = true;
    if (--flight->left == 0) flight->done.notify_one();
}

constexpr int kInFlight = 8;
constexpr long long kAsyncBlock = 65536;

void AsyncEightInFlight(benchmark::State& state) {
    std::vector<std::vector<char>> buffers(kInFlight, std::vector<char>(kAsyncBlock));
    CFileHandle* handle = OpenHandle();
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    Flight flight;
    for (auto _ : state) {
        if (handle->GetFileForkPos(0) + kInFlight * kAsyncBlock > kFileSize) handle->SetFileForkPos(0, 0, 1);
        flight.left = kInFlight;
        for (int i = 0; i < kInFlight; ++i)
            handle->ReadFileForkAsync(&flight, Landed, buffers[static_cast<size_t>(i)].data(), kAsyncBlock, 0, 3);
        std::unique_lock<std::mutex> guard(flight.lock);
        flight.done.wait(guard, [&] { return flight.left == 0; });
    }
    if (flight.failed) state.SkipWithError("async read failed");
    handle->CloseFileFork(0);
    handle->Release();
    state.SetBytesProcessed(state.iterations() * kInFlight * kAsyncBlock);
}

void SyncEightInARow(benchmark::State& state) {
    std::vector<std::vector<char>> buffers(kInFlight, std::vector<char>(kAsyncBlock));
    CFileHandle* handle = OpenHandle();
    if (!handle) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (handle->GetFileForkPos(0) + kInFlight * kAsyncBlock > kFileSize) handle->SetFileForkPos(0, 0, 1);
        for (int i = 0; i < kInFlight; ++i) {
            long long count = kAsyncBlock;
            handle->ReadFileFork(buffers[static_cast<size_t>(i)].data(), &count, 0, 3);
        }
    }
    handle->CloseFileFork(0);
    handle->Release();
    state.SetBytesProcessed(state.iterations() * kInFlight * kAsyncBlock);
}

BENCHMARK(RawPread)->Name("pread")->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(HandleRead)->Name("CFileHandle")->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(FileRead)->Name("CFile")->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(SyncEightInARow)->Name("sync8x64KiB")->UseRealTime();
BENCHMARK(AsyncEightInFlight)->Name("async8x64KiB")->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end()) mRates[run.benchmark_name()] = found->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nbytes per second as a ratio to the peer:\n");
        for (const char* block : {"4096", "65536", "1048576"}) {
            const double raw = mRates[std::string("pread/") + block];
            const double handle = mRates[std::string("CFileHandle/") + block];
            const double file = mRates[std::string("CFile/") + block];
            if (raw > 0)
                std::printf("  %7s-byte blocks: CFileHandle / pread = %.2f, CFile / pread = %.2f\n", block,
                            handle / raw, file / raw);
        }
        const double sync = mRates["sync8x64KiB/real_time"], async = mRates["async8x64KiB/real_time"];
        if (sync > 0) std::printf("  eight 64 KiB reads: in flight / one after another = %.2f\n", async / sync);
    }

private:
    std::map<std::string, double> mRates;
};

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/oskel-filereadbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gFolder = pattern;
    gPath = gFolder + "/large.bin";
    {
        // A large file, in the page cache after writing: the reads measure the
        // layer's own cost, not the disk's.
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131);
        FILE* out = std::fopen(gPath.c_str(), "wb");
        if (!out) return 1;
        for (long long written = 0; written < kFileSize; written += static_cast<long long>(chunk.size()))
            std::fwrite(chunk.data(), 1, chunk.size(), out);
        std::fclose(out);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const std::string command = "rm -rf '" + gFolder + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
