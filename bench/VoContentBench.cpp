// Content reads beside a pread loop over the same file, for reads of 4 KiB
// to 64 MiB at rotating offsets of a 128 MiB file (warm in the page cache):
// through the Win32 content file handler on a handle opened once, through a
// content file reader, and through the "content" storage device without a
// worker set (each request opens the file, as the device does). After the
// table, each time as a ratio to pread's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "BenchVFS.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoContentHandlerWin32.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoStorageDeviceContent.h"

namespace {

using namespace vorn;

constexpr std::uint64_t kFileSize = 128ull << 20;

// One piece of downloaded content, "bench", rooted at C:\Bench.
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

struct Setup {
    Setup() : id(VoContentID::create("bench")), manager(pool, pool, pool) {
        // The disc root is taken from the real file system, before C:\Bench.
        manager.setDownloadedContentHandlerConstructor(constructor);
        manager.setFileHandlerConstructor(Content::Downloaded, fileConstructor);
        VOerrno result = VO_EDOOFUS;
        if (manager.initialise() != VO_EOK || manager.waitForResult(result, VO_INFINITE) != VO_EOK || result)
            std::fprintf(stderr, "content manager: %d\n", result);
        folder = benchdata::MakeDataFolder("contentbench", kFileSize);
        fd = open((folder + "/data.bin").c_str(), O_RDONLY);
        benchvfs::MountFolder(folder);
        buffer.resize(64u << 20);
        char text[64];
        std::snprintf(text, sizeof text, "data.bin@%08x%s", static_cast<unsigned>(id.getNumber()), id.getName());
        devicePath = text;
    }
    ~Setup() {
        close(fd);
        benchdata::RemoveFolder(folder);
    }
    std::uint64_t offset(std::int64_t size, std::uint64_t i) const {
        return (i * 7919 * 4096) % (kFileSize - static_cast<std::uint64_t>(size));
    }

    VoMemoryShared<VoMemorySystem> pool{VoAllocInitialiser(0, "bench", nullptr)};
    BenchContent content;
    BenchContentConstructor constructor{content};
    VoContentFileHandlerConstructorWin32 fileConstructor;
    VoContentID id;
    VoContentManager manager;
    std::string folder;
    std::string devicePath;
    int fd = -1;
    std::vector<std::uint8_t> buffer;
};

Setup& setup() {
    static Setup instance;
    return instance;
}

void Pread(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    std::uint64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pread(s.fd, s.buffer.data(), size, static_cast<off_t>(s.offset(size, i++))));
    state.SetBytesProcessed(state.iterations() * size);
}

void Handle(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    VoContentFileHandleRef handle;
    if (s.manager.open("data.bin", s.id, handle, 0) != VO_EOK) {
        state.SkipWithError("open");
        return;
    }
    VoIContentFileHandler& handler = *handle->getFileHandler();
    std::uint64_t i = 0;
    for (auto _ : state) {
        std::uint32_t bytes = 0;
        VOerrno result = VO_EDOOFUS;
        handler.read(handle, s.buffer.data(), s.offset(size, i++), static_cast<std::uint32_t>(size), &bytes);
        handler.waitForResult(handle, result, VO_INFINITE);
        if (result != VO_EOK || bytes != static_cast<std::uint32_t>(size)) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void Reader(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    VoContentFileReader reader(s.manager, s.id, 20);
    if (reader.open("data.bin", 0) != VO_EOK) {
        state.SkipWithError("open");
        return;
    }
    std::uint64_t i = 0;
    for (auto _ : state) {
        std::uint32_t bytes = 0;
        reader.read(s.buffer.data(), s.offset(size, i++), static_cast<std::uint32_t>(size), &bytes, nullptr);
        reader.wait(VO_INFINITE);
        if (reader.getResult() != VO_EOK || bytes != static_cast<std::uint32_t>(size)) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void Device(benchmark::State& state) {
    Setup& s = setup();
    const std::int64_t size = state.range(0);
    VoStorageDeviceParamsContent params;
    params.pool = &s.pool;
    params.contentManager = &s.manager;
    VOerrno err = VO_EOK;
    VoStorageDeviceContent device(params, err);
    VoBuffer buffer{s.buffer.data(), static_cast<std::uint64_t>(size)};
    std::uint64_t i = 0;
    for (auto _ : state) {
        VoStorageOpRef op(new (s.pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(&device, &s.pool, ~0u));
        device.read(s.devicePath.c_str(), buffer, s.offset(size, i++), size, VoFilePriority::normal, true, op, ~0u);
        if (op->m_result != VO_EOK || op->m_byteCount != static_cast<std::uint64_t>(size))
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

#define SIZES RangeMultiplier(16)->Range(4096, 64 << 20)->UseRealTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(Pread)->SIZES;
BENCHMARK(Handle)->SIZES;
BENCHMARK(Reader)->SIZES;
BENCHMARK(Device)->SIZES;

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nContent time / pread time (same bytes):\n");
        for (const char* ours : {"Handle", "Reader", "Device"}) {
            std::printf("  %s / Pread:", ours);
            for (long n : {4096L, 65536L, 1048576L, 16777216L, 67108864L}) {
                const std::string suffix = "/" + std::to_string(n) + "/real_time";
                const double a = times[ours + suffix];
                const double b = times["Pread" + suffix];
                if (a > 0 && b > 0) std::printf("  %ld KiB %.2f", n / 1024, a / b);
            }
            std::printf("\n");
        }
    });
}
