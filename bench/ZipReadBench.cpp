// Sequential 64 KiB reads of a deflated zip member through the mounted zip
// file system (a decompressing handle over the member), beside plain zlib
// inflating the same stored bytes read with pread. Also counts heap
// allocations per read of the handle (none are allowed). Prints the ratio.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileServer.h"
#include "Dispatch/Dispatch.h"

namespace {

constexpr long long kBlock = 65536;
std::string gFolder;
CFURLRef gMount = nullptr;
long long gDataOffset = 0;
long long gStoredSize = 0;
long long gSize = 0;
std::map<std::string, double> gRates;

bool Setup() {
    char pattern[] = "/tmp/zip-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    gFolder = pattern;
    const std::string script = gFolder + "/make.py";
    FILE* out = std::fopen(script.c_str(), "w");
    if (!out) return false;
    std::fputs(
        "import struct, sys, zipfile, random\n"
        "rng = random.Random(3)\n"
        "data = b''.join(b'record %08d value %d\\n' % (i, rng.randrange(1000)) for i in range(400000))\n"
        "p = sys.argv[1] + '/bench.zip'\n"
        "with zipfile.ZipFile(p, 'w') as z: z.writestr('big.txt', data, compress_type=zipfile.ZIP_DEFLATED)\n"
        "i = zipfile.ZipFile(p).getinfo('big.txt')\n"
        "raw = open(p, 'rb').read()\n"
        "n, e = struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30])\n"
        "print(i.header_offset + 30 + n + e, i.compress_size, i.file_size)\n",
        out);
    std::fclose(out);
    FILE* run = popen(("python3 " + script + " " + gFolder).c_str(), "r");
    if (!run) return false;
    const int got = std::fscanf(run, "%lld %lld %lld", &gDataOffset, &gStoredSize, &gSize);
    pclose(run);
    if (got != 3) return false;
    const std::string zip = gFolder + "/bench.zip";
    CFile archive(CString(zip.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    const std::string mount = gFolder + "/m";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(mount.data()),
                                                           static_cast<CFIndex>(mount.size()), true);
    gMount = CFileServer::GetFileServer()->CreateAndMountArchive(archive, url);
    CFRelease(url);
    return gMount != nullptr;
}

void ZipHandle(benchmark::State& state) {
    const std::string path = gFolder + "/m/big.txt";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), false);
    CFileHandle* handle = CFileServer::GetFileServer()->ResolveFileReference(url, nullptr);
    CFRelease(url);
    if (!handle || handle->OpenFileFork(0, 1, false) == -1) {
        state.SkipWithError("member not opened");
        return;
    }
    std::vector<char> buffer(kBlock);
    long reads = 0;
    gAllocations = 0;
    for (auto _ : state) {
        handle->SetFileForkPos(0, 0, kCFilePosFromStart);
        long long total = 0;
        gCounting = true;
        for (;;) {
            long long count = kBlock;
            handle->ReadFileFork(buffer.data(), &count, 0, kCFilePosFromMark);
            ++reads;
            if (count <= 0) break;
            total += count;
        }
        gCounting = false;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * gSize);
    state.counters["allocs_per_read"] = static_cast<double>(gAllocations.load()) / static_cast<double>(reads);
    handle->CloseFileFork(0);
    handle->Release();
}

void PlainZlib(benchmark::State& state) {
    const int fd = open((gFolder + "/bench.zip").c_str(), O_RDONLY);
    std::vector<unsigned char> input(32768), buffer(kBlock);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -15);
        long long at = gDataOffset, left = gStoredSize, total = 0;
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            if (stream.avail_in == 0 && left > 0) {
                const ssize_t got = pread(fd, input.data(), std::min<long long>(left, 32768), at);
                if (got <= 0) break;
                at += got;
                left -= got;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(got);
            }
            stream.next_out = buffer.data();
            stream.avail_out = kBlock;
            result = inflate(&stream, Z_SYNC_FLUSH);
            if (result < 0 && result != Z_BUF_ERROR) break;
            total += kBlock - stream.avail_out;
        }
        inflateEnd(&stream);
        benchmark::DoNotOptimize(total);
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * gSize);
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

// The host's serial-queue hop every read makes, alone: its allocations are
// the dispatch layer's, not the handle's.
void QueueHop(benchmark::State& state) {
    dispatch_queue_t queue = dispatch_queue_create("bench.hop", DISPATCH_QUEUE_SERIAL);
    gAllocations = 0;
    long hops = 0;
    for (auto _ : state) {
        gCounting = true;
        dispatch_sync_f(queue, &hops, [](void* context) { ++*static_cast<long*>(context); });
        gCounting = false;
    }
    state.counters["allocs_per_hop"] = hops ? static_cast<double>(gAllocations.load()) / static_cast<double>(hops) : 0;
    dispatch_release(queue);
}

// Reads run on the handle's queue: wall time, not the caller's CPU time.
BENCHMARK(ZipHandle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainZlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueueHop);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Setup()) {
        std::fprintf(stderr, "zip-bench: setting up the archive failed\n");
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (gRates.count("ZipHandle") && gRates.count("PlainZlib") && gRates["PlainZlib"] > 0)
        std::printf("zip member handle / plain zlib throughput: %.2f\n", gRates["ZipHandle"] / gRates["PlainZlib"]);
    CFileServer::GetFileServer()->Unmount(gMount);
    std::system(("rm -rf '" + gFolder + "'").c_str());
    benchmark::Shutdown();
    return 0;
}
