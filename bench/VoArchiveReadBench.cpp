// Reads out of packed archives through the file stream and the archive
// device, for each block type (0 stored, 4 AES, 7 deflate), against the same
// bytes read as a plain file through the same stream over the basic device,
// and with pread. The archives are written by scripts/vofs-pack into a
// temporary folder (C:\Bench, content "bench") with 131072-byte blocks:
// 32 MiB of random bytes for types 0 and 4 and of text for type 7, read
// sequentially in 1 MiB chunks, each a readNext of the one before.
// Then the integrity verification of the stored archive: allocations per
// 32 KiB verification read (counted without sanitizers only).
// Ratios (archive / plain, archive / pread) follow the table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "BenchVFS.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/cryptography/VoRSA.h"
#include "core/storage/VoContentFileReader.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentHandlerWin32.h"
#include "core/storage/VoContentIntegrityVerification.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceBasic.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"

using namespace vorn;

namespace {

constexpr std::uint64_t kFileSize = 32ull << 20;
constexpr std::uint32_t kRead = 1u << 20;
constexpr std::uint32_t kBlock = 0x20000;
const int kTypes[] = {0, 4, 7};

class BenchContent final : public VoIDownloadedContentHandler {
public:
    const char* getRootPath(const VoContentID&) const override { return "C:\\Bench"; }
    bool hasContentAvailable() const override { return true; }
    std::uint32_t getNumContent() const override { return 1; }
    VOerrno getContentID(std::uint32_t, VoContentID&) const override { return VO_ENOSYS; }
    bool isValidContent(const VoContentID&) const override { return true; }
    VOerrno getContentState(const VoContentID&, std::uint32_t& state) const override {
        state = Content::kStateAvailable;
        return VO_EOK;
    }
    VOerrno getContentState(std::uint32_t, std::uint32_t&, VoContentID*) const override { return VO_ENOSYS; }
    bool isContentAvailable(const VoContentID&) const override { return true; }
    bool isContentAvailable(std::uint32_t, VoContentID*) const override { return true; }
    bool hasDamagedContent() const override { return false; }
    VOerrno flagContentAsDamaged(const VoContentID&) override { return VO_EOK; }
    VOerrno mountContent(const VoContentID&, bool) override { return VO_EOK; }
    VOerrno unlockMountedContent(const VoContentID&) override { return VO_EOK; }
    VOerrno lockContentList() override { return VO_EOK; }
    VOerrno unlockContentList() override { return VO_EOK; }
    VOerrno initialise() override { return VO_EOK; }
    VOerrno findContent() override { return VO_EOK; }
};

class BenchContentConstructor final : public VoIDownloadedContentHandlerConstructor {
public:
    explicit BenchContentConstructor(BenchContent& content) : m_content(content) {}
    VOerrno createContentHandler(VoIContentManagerHandlerInterface&, VoIDownloadedContentHandler*& out) const override {
        out = &m_content;
        return VO_EOK;
    }
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface&, VoIDownloadedContentHandler*) const override {
        return VO_EOK;
    }

private:
    BenchContent& m_content;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

struct Archive {
    std::vector<std::uint8_t> readOnly, writable;
    VoFileStreamDeviceFileSystem* device = nullptr;
    VoFileStream* stream = nullptr;
};

struct Setup {
    Setup() : id(VoContentID::create("bench")), manager(pool, pool, pool) {
        manager.setDownloadedContentHandlerConstructor(constructor);
        manager.setFileHandlerConstructor(Content::Downloaded, fileConstructor);
        VOerrno result = VO_EDOOFUS;
        if (manager.initialise() != VO_EOK || manager.waitForResult(result, VO_INFINITE) != VO_EOK || result)
            std::fprintf(stderr, "content manager: %d\n", result);
        char name[] = "/tmp/voarchivebenchXXXXXX";
        if (!mkdtemp(name)) std::abort();
        folder = name;
        // Random bytes for stored and encrypted blocks, text for deflated ones.
        std::vector<char> bytes(kFileSize);
        std::mt19937_64 random(7);
        for (char& byte : bytes) byte = static_cast<char>(random());
        std::string text;
        for (int line = 0; text.size() < kFileSize; ++line)
            text += "line " + std::to_string(line * 7919 % 100003) + " of a text file to be deflated\n";
        text.resize(kFileSize);
        for (int type : kTypes) {
            const std::string t = std::to_string(type);
            const std::string source = folder + "/src" + t;
            std::system(("mkdir -p '" + source + "' '" + folder + "/a" + t + "'").c_str());
            std::ofstream(source + "/data.bin", std::ios::binary)
                .write(type == 7 ? text.data() : bytes.data(), static_cast<std::streamsize>(kFileSize));
            std::system(("cp '" + source + "/data.bin' '" + folder + "/plain" + t + ".bin'").c_str());
            const std::string out = folder + "/a" + t + "/";
            const std::string command = "/usr/bin/python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' pack '" + source +
                                        "' '" + out + "disc.vofs' --two-part '" + out + "disc.ro' '" + out +
                                        "disc.rw' --type '*=" + t + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "packing type %d failed\n", type);
        }
        benchvfs::MountFolder(folder);
        basic = new VoFileStreamDeviceBasic("C:\\Bench\\", kBlock, 512, pool, handler);
        plainStream = new VoFileStream(*basic, pool, 3, 4);
        for (int i = 0; i < 3; ++i) {
            Archive& a = archives[i];
            const std::string out = folder + "/a" + std::to_string(kTypes[i]) + "/";
            a.readOnly = ReadBytes(out + "disc.ro");
            a.writable = ReadBytes(out + "disc.rw");
            a.device = new VoFileStreamDeviceFileSystem(key, pool, pool, 64, manager);
            const VOerrno mounted = a.device->initialiseFromVolume(
                a.readOnly.data(), static_cast<std::uint32_t>(a.readOnly.size()), a.writable.data(),
                static_cast<std::uint32_t>(a.writable.size()), ("a" + std::to_string(kTypes[i]) + "/").c_str(), id,
                false, 0, 0);
            if (mounted != VO_EOK) std::fprintf(stderr, "mounting type %d: %d\n", kTypes[i], mounted);
            a.stream = new VoFileStream(*a.device, pool, 3, 4);
        }
    }
    ~Setup() {
        for (Archive& a : archives) {
            delete a.stream;
            delete a.device;
        }
        delete plainStream;
        delete basic;
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    BenchContent content;
    BenchContentConstructor constructor{content};
    VoContentFileHandlerConstructorWin32 fileConstructor;
    VoContentID id;
    VoContentManager manager;
    VoRSAPublicKey key;
    VoFileErrorHandler handler;
    std::string folder;
    VoFileStreamDeviceBasic* basic = nullptr;
    VoFileStream* plainStream = nullptr;
    Archive archives[3];
};

Setup& setup() {
    static Setup instance;
    return instance;
}

// The whole file in 1 MiB readNext steps per iteration.
void ReadWhole(benchmark::State& state, VoFileStream& stream, const std::string& path) {
    std::vector<std::uint8_t> storage(kRead + 64);
    VoBuffer buffer{storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16, kRead};
    for (auto _ : state) {
        VoFileStreamOpRef previous = stream.open(path.c_str(), false, VoFilePriority::Priority(0), ~0u);
        previous->wait(VO_INFINITE);
        for (std::uint64_t offset = 0; offset < kFileSize; offset += kRead) {
            VoFileStreamOpRef op = stream.readNext(previous, buffer, offset, kRead, false, true, ~0u);
            op->wait(VO_INFINITE);
            if (op->m_result != VO_EOK) {
                state.SkipWithError("read failed");
                return;
            }
            previous = op;
        }
        stream.close(previous, ~0u)->wait(VO_INFINITE);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void Archived(benchmark::State& state) {
    Setup& s = setup();
    ReadWhole(state, *s.archives[state.range(1)].stream, "data.bin");
}

void Plain(benchmark::State& state) {
    Setup& s = setup();
    ReadWhole(state, *s.plainStream, "plain" + std::to_string(state.range(0)) + ".bin");
}

void Pread(benchmark::State& state) {
    Setup& s = setup();
    const int fd = ::open((s.folder + "/plain" + std::to_string(state.range(0)) + ".bin").c_str(), O_RDONLY);
    std::vector<std::uint8_t> buffer(kRead);
    for (auto _ : state)
        for (std::uint64_t offset = 0; offset < kFileSize; offset += kRead)
            benchmark::DoNotOptimize(pread(fd, buffer.data(), kRead, static_cast<off_t>(offset)));
    ::close(fd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

// One full verification of the stored archive per iteration; allocations
// are counted while the worker reads.
void Verification(benchmark::State& state) {
    Setup& s = setup();
    VoWorkerSet workers(s.pool, 4424);
    VoThread thread("civ-bench");
    VoWorker worker(s.pool, "civ-bench", nullptr);
    workers.addWorker(worker);
    worker.start(thread);
    struct Quiet {
        void delayed(const VoContentID&, const void*, CIVFailure::Type) {}
    } quiet;
    VoContentIntegrityVerificationConfig config;
    config.contentManager = &s.manager;
    config.pool = &s.pool;
    config.workerSet = &workers;
    config.delayedFailureCallback = {&quiet, &Quiet::delayed};
    voCIVInitialise(config);
    const VoFileSystem& archive = s.archives[0].device->m_fileSystem;
    long allocations = 0;
    for (auto _ : state) {
        voCIVAddFileSystem(archive, s.id, "a0", nullptr);
        voCIVUpdate();  // takes the entry; the verification job adds its own slices
        bool complete = false;
        std::uint32_t errors = 0, mismatches = 0;
        gAllocations = 0;
        gCounting = true;
        while (voCIVGetStatus(archive, complete, errors, mismatches) == VO_EOK && !complete) {
            for (int i = 0; i < 30; ++i) voCIVUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        gCounting = false;
        allocations += gAllocations.load();
        if (errors || mismatches) state.SkipWithError("verification failed");
        voCIVRemoveFileSystem(archive);
    }
    voCIVDeinitialise();
    const double reads = static_cast<double>(state.iterations()) * (kFileSize / 32768.0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/read"] = static_cast<double>(allocations) / reads;
#else
    (void)reads;
#endif
}

// The two steps of a verification read alone: a 32 KiB content read and
// hashing it.
void VerificationSteps(benchmark::State& state) {
    Setup& s = setup();
    VoContentFileReader reader(s.manager, s.id, 20);
    VoHashSHA256 hasher;
    std::vector<std::uint8_t> buffer(32768);
    if (reader.open("a0\\disc_000.vol", 0) != VO_EOK) {
        state.SkipWithError("open");
        return;
    }
    const bool hashing = state.range(0) != 0;
    long allocations = 0;
    std::uint64_t offset = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        if (hashing) {
            hasher.add(buffer.data(), buffer.size());
        } else {
            std::uint32_t bytes = 0;
            reader.read(buffer.data(), offset, 32768, &bytes, nullptr);
            reader.wait(VO_INFINITE);
        }
        gCounting = false;
        allocations += gAllocations.load();
        offset = (offset + 32768) % (kFileSize - 32768);
    }
    reader.close();
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
#endif
}

void Types(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 3; ++i) b->Args({kTypes[i], i});
}

BENCHMARK(Archived)->Apply(Types)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Plain)->Apply(Types)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Pread)->Apply(Types)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VerificationSteps)->Arg(0)->Arg(1);
BENCHMARK(Verification)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setup();
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        std::printf("archive / plain stream and archive / pread (32 MiB in 1 MiB reads):\n");
        for (int i = 0; i < 3; ++i) {
            const std::string args = std::to_string(kTypes[i]) + "/" + std::to_string(i) + "/real_time";
            const double archived = t["Archived/" + args];
            const double plain = t["Plain/" + args];
            const double pread = t["Pread/" + args];
            if (archived > 0 && plain > 0 && pread > 0)
                std::printf("  type %d  %.2f  %.2f\n", kTypes[i], archived / plain, archived / pread);
        }
    });
}
