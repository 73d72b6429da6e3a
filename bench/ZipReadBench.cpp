// Zip archives through the mounted zip file system, each beside its peer in
// one run:
// - a 256 MiB deflated member read in 64 KiB pieces (a decompressing handle
//   over the member) against a bare zlib inflate loop over the same bytes
//   read with pread, with heap allocations per read (none are allowed);
// - a 32 MiB bzip2 member the same way against a bare BZ2_bzDecompress loop;
// - a 64 MiB stored member against `unzip -p` writing it to /dev/null;
// - mounting an archive of 100,000 members (until its directory is parsed)
//   against Python's zipfile infolist().
// TZ_ZIP_BENCH_MIB sets the deflated member's size in MiB (default 256).
// Prints the ratios (ours / peer, throughput; for the mount, peer time /
// ours) after the table.

#include <benchmark/benchmark.h>
#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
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

struct Member {
    long long dataOffset = 0, storedSize = 0, size = 0;
};
Member gDeflated, gBzip2, gStored;
double gPythonInfolistSeconds = 0;
double gUnzipSeconds = 0;
std::map<std::string, double> gRates;
std::map<std::string, double> gTimes;

const char* const kMake = R"PY(
import os, random, struct, subprocess, sys, zipfile
root, mib = sys.argv[1], int(sys.argv[2])
rng = random.Random(3)
# Records as a game writes them; a 4 MiB block repeated, so every window of
# the compressor sees record-like text.
block = b''.join(b'record %08d value %d\n' % (i, rng.randrange(1000)) for i in range(190000))[:4 << 20]
with open(root + '/big.txt', 'wb') as f:
    for _ in range(mib // 4): f.write(block)
with open(root + '/mid.txt', 'wb') as f:
    for _ in range(8): f.write(block)
with open(root + '/noise.bin', 'wb') as f: f.write(os.urandom(64 << 20))
os.chdir(root)
subprocess.check_call(['zip', '-q', 'deflated.zip', 'big.txt'])
subprocess.check_call(['zip', '-q', '-Z', 'bzip2', 'bzip2.zip', 'mid.txt'])
subprocess.check_call(['zip', '-q', '-0', 'stored.zip', 'noise.bin'])
for name in ['big.txt', 'mid.txt', 'noise.bin']: os.remove(name)
with zipfile.ZipFile('many.zip', 'w') as z:
    for i in range(100000): z.writestr('dir%03d/file%06d.dat' % (i % 100, i), b'x')
for zipname, member in [('deflated.zip', 'big.txt'), ('bzip2.zip', 'mid.txt'), ('stored.zip', 'noise.bin')]:
    i = zipfile.ZipFile(zipname).getinfo(member)
    raw = open(zipname, 'rb').read(i.header_offset + 30)
    n, e = struct.unpack('<HH', raw[i.header_offset + 26:i.header_offset + 30])
    print(i.header_offset + 30 + n + e, i.compress_size, i.file_size)
)PY";

double Seconds(const std::string& command, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        if (std::system(command.c_str()) != 0) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

CFURLRef URL(const std::string& path, bool folder) {
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), folder);
}

bool Setup() {
    char pattern[] = "/tmp/zip-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    gFolder = pattern;
    const std::string script = gFolder + "/make.py";
    FILE* out = std::fopen(script.c_str(), "w");
    if (!out) return false;
    std::fputs(kMake, out);
    std::fclose(out);
    const char* mib = std::getenv("TZ_ZIP_BENCH_MIB");
    const int size = mib ? std::max(4, std::atoi(mib) / 4 * 4) : 256;
    FILE* run = popen(("python3 " + script + " " + gFolder + " " + std::to_string(size)).c_str(), "r");
    if (!run) return false;
    int got = 0;
    for (Member* m : {&gDeflated, &gBzip2, &gStored})
        got += std::fscanf(run, "%lld %lld %lld", &m->dataOffset, &m->storedSize, &m->size);
    pclose(run);
    if (got != 9) return false;
    for (const char* name : {"deflated", "bzip2", "stored"}) {
        CFile archive(CString((gFolder + "/" + name + ".zip").c_str(), -2, kCFStringEncodingUTF8),
                      kCFURLPOSIXPathStyle);
        CFURLRef url = URL(gFolder + "/m-" + name, true);
        if (!CFileServer::GetFileServer()->CreateAndMountArchive(archive, url)) return false;
        CFRelease(url);
    }
    const std::string many = gFolder + "/many.zip";
    char python[512];
    std::snprintf(python, sizeof python,
                  "python3 -c \"import zipfile,time,sys; t=time.perf_counter(); n=5\n"
                  "for _ in range(n): zipfile.ZipFile('%s').infolist()\n"
                  "print((time.perf_counter()-t)/n)\"",
                  many.c_str());
    FILE* timing = popen(python, "r");
    if (timing) {
        if (std::fscanf(timing, "%lf", &gPythonInfolistSeconds) != 1) gPythonInfolistSeconds = 0;
        pclose(timing);
    }
    gUnzipSeconds = Seconds("unzip -p '" + gFolder + "/stored.zip' noise.bin > /dev/null", 3);
    return true;
}

void ReadMember(benchmark::State& state, const std::string& path, long long size) {
    CFURLRef url = URL(path, false);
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
        if (total != size) state.SkipWithError("short member");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["allocs_per_read"] = static_cast<double>(gAllocations.load()) / static_cast<double>(reads);
    handle->CloseFileFork(0);
    handle->Release();
}

void ZipDeflated(benchmark::State& state) { ReadMember(state, gFolder + "/m-deflated/big.txt", gDeflated.size); }
void ZipBzip2(benchmark::State& state) { ReadMember(state, gFolder + "/m-bzip2/mid.txt", gBzip2.size); }
void ZipStored(benchmark::State& state) { ReadMember(state, gFolder + "/m-stored/noise.bin", gStored.size); }

void PlainZlib(benchmark::State& state) {
    const int fd = open((gFolder + "/deflated.zip").c_str(), O_RDONLY);
    std::vector<unsigned char> input(kBlock), buffer(kBlock);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit2(&stream, -15);
        long long at = gDeflated.dataOffset, left = gDeflated.storedSize, total = 0;
        int result = Z_OK;
        while (result != Z_STREAM_END) {
            if (stream.avail_in == 0 && left > 0) {
                const ssize_t got = pread(fd, input.data(), std::min<long long>(left, kBlock), at);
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
    state.SetBytesProcessed(state.iterations() * gDeflated.size);
}

void PlainBzip2(benchmark::State& state) {
    const int fd = open((gFolder + "/bzip2.zip").c_str(), O_RDONLY);
    std::vector<char> input(kBlock), buffer(kBlock);
    for (auto _ : state) {
        bz_stream stream{};
        BZ2_bzDecompressInit(&stream, 0, 0);
        long long at = gBzip2.dataOffset, left = gBzip2.storedSize, total = 0;
        int result = BZ_OK;
        while (result != BZ_STREAM_END) {
            if (stream.avail_in == 0 && left > 0) {
                const ssize_t got = pread(fd, input.data(), std::min<long long>(left, kBlock), at);
                if (got <= 0) break;
                at += got;
                left -= got;
                stream.next_in = input.data();
                stream.avail_in = static_cast<unsigned>(got);
            }
            stream.next_out = buffer.data();
            stream.avail_out = kBlock;
            result = BZ2_bzDecompress(&stream);
            if (result < 0) break;
            total += kBlock - stream.avail_out;
        }
        BZ2_bzDecompressEnd(&stream);
        benchmark::DoNotOptimize(total);
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * gBzip2.size);
}

// Mount and wait for the directory: a look-up of a member waits for the parse.
void MountMany(benchmark::State& state) {
    CFile archive(CString((gFolder + "/many.zip").c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
    const std::string member = gFolder + "/m-many/dir099/file099999.dat";
    for (auto _ : state) {
        CFURLRef url = URL(gFolder + "/m-many", true);
        if (!CFileServer::GetFileServer()->CreateAndMountArchive(archive, url)) {
            state.SkipWithError("mount failed");
            CFRelease(url);
            break;
        }
        CFURLRef memberURL = URL(member, false);
        CFileHandle* handle = CFileServer::GetFileServer()->ResolveFileReference(memberURL, nullptr);
        CFRelease(memberURL);
        if (!handle) state.SkipWithError("member missing");
        else handle->Release();
        CFileServer::GetFileServer()->Unmount(url);
        CFRelease(url);
    }
}

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end()) gRates[run.run_name.function_name] = found->second.value;
            gTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

// The host's serial-queue hop every read makes, alone.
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
BENCHMARK(ZipDeflated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainZlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZipBzip2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainBzip2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ZipStored)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MountMany)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueueHop);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Setup()) {
        std::fprintf(stderr, "zip-bench: setting up the archives failed (python3, zip and unzip are needed)\n");
        return 1;
    }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [](const char* ours, const char* peer) {
        return gRates.count(ours) && gRates.count(peer) && gRates[peer] > 0 ? gRates[ours] / gRates[peer] : 0.0;
    };
    std::printf("deflated member / bare zlib inflate, throughput: %.2f\n", ratio("ZipDeflated", "PlainZlib"));
    std::printf("bzip2 member / bare BZ2_bzDecompress, throughput: %.2f\n", ratio("ZipBzip2", "PlainBzip2"));
    if (gUnzipSeconds > 0 && gRates.count("ZipStored"))
        std::printf("stored member / unzip -p, throughput: %.2f\n",
                    gRates["ZipStored"] / (static_cast<double>(gStored.size) / gUnzipSeconds));
    if (gPythonInfolistSeconds > 0 && gTimes.count("MountMany") && gTimes["MountMany"] > 0)
        std::printf("mount of 100,000 members: Python infolist() time / ours: %.2f (%.1f ms / %.1f ms)\n",
                    gPythonInfolistSeconds * 1e3 / gTimes["MountMany"], gPythonInfolistSeconds * 1e3,
                    gTimes["MountMany"]);
    for (const char* name : {"deflated", "bzip2", "stored"}) {
        CFURLRef url = URL(gFolder + "/m-" + name, true);
        CFileServer::GetFileServer()->Unmount(url);
        CFRelease(url);
    }
    std::system(("rm -rf '" + gFolder + "'").c_str());
    benchmark::Shutdown();
    return 0;
}
