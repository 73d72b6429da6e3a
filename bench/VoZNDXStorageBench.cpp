// A 50 MB scene file, plain and gzipped, loaded through the storage
// adapter's `read` (a job reading three 512 KiB chunks ahead through the
// storage manager's "filesystem" device, inflating gzip data itself) beside
// the scene graph's own streams (PFileStream, and PInflateStream over it for
// the gzip file) loaded with the link resolver. The file is in no scene-graph
// form, so both load it whole as one binary object: the work is reading and
// inflating. After the table, the adapter's time over its peer's.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "BenchDataFolder.h"
#include "BenchRatios.h"
#include "BenchVFS.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PInflateStream.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"

namespace {

using namespace vorn;

constexpr std::size_t kSceneSize = 50u << 20;

void writeFile(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
    std::fclose(out);
}

// Text-like bytes, as scene files compress.
std::string sceneBytes() {
    std::mt19937 random(50);
    static const char* const kWords[] = {"wheel ", "tyre ", "apex ", "<node name=\"", "\"/>\n", "1.000 ", "kerb "};
    std::string out;
    out.reserve(kSceneSize + 16);
    while (out.size() < kSceneSize) out += kWords[random() % 7];
    out.resize(kSceneSize);
    return out;
}

std::string gzipOf(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Setup {
    Setup() {
        folder = benchdata::MakeDataFolder("zndxstorage", 8);
        const std::string scene = sceneBytes();
        writeFile(folder + "/scene.bin", scene);
        writeFile(folder + "/scene.gz", gzipOf(scene));
        benchvfs::MountFolder(folder);
        if (const ZNDX::PResult started = ZNDX::ZNDXInit()) {
            std::fprintf(stderr, "scene graph start-up: %u\n", started);
            std::abort();
        }
        VoZNDXStorageRegister::it().initialise(registerPool);
        storage = std::make_unique<VoStorageManager>(pool, false);
        VoStorageDeviceParamsFS params;
        params.pool = &pool;
        params.rootPath = "C:\\Bench";
        params.absolute = true;
        const VoStorageManager::Mount* mount = nullptr;
        if (storage->mount("/data/", params, false, false, mount, ~0u) != VO_EOK) std::abort();
        storageInterface = std::make_unique<VoZNDXStorageInterface>(*storage, workers, "vorn", 0x80000, pool);
    }
    ~Setup() {
        storageInterface.reset();
        storage.reset();
        benchdata::RemoveFolder(folder);
    }

    std::string folder;
    VoMemoryShared<VoMemorySystem> pool{VoAllocInitialiser(0, "bench", nullptr)};
    VoMemoryShared<VoMemorySystem> registerPool{VoAllocInitialiser(0, "ZNDX_STORAGE_REGISTER", nullptr)};
    // Without workers: the job runs on the reading thread.
    VoWorkerSet workers{pool, 4096};
    std::unique_ptr<VoStorageManager> storage;
    std::unique_ptr<VoZNDXStorageInterface> storageInterface;
};

Setup& setup() {
    static Setup* made = new Setup;
    return *made;
}

const char* const kNames[] = {"scene.bin", "scene.gz"};

void finish(benchmark::State& state) { state.SetBytesProcessed(state.iterations() * std::int64_t(kSceneSize)); }

void Adapter(benchmark::State& state) {
    Setup& s = setup();
    const std::string path = std::string("/data/") + kNames[state.range(0)];
    for (auto _ : state) {
        std::uint32_t id = 0;
        VoZNDXStorageOpRef op = s.storageInterface->read(path.c_str(), nullptr, id, 0, false, false, false, nullptr,
                                                         nullptr, false, VoFilePriority::normal, 0);
        if (!op || op->wait(VO_INFINITE) != VO_EOK || op->m_result != VO_EOK || !id) {
            state.SkipWithError("load failed");
            break;
        }
        ZNDX::unload(id);
    }
    finish(state);
}

void SceneGraphStreams(benchmark::State& state) {
    setup();
    const bool gzip = state.range(0) == 1;
    for (auto _ : state) {
        ZNDX::PStream* stream = ZNDX::PFileStream::create(kNames[state.range(0)], "file:C:\\Bench", true);
        if (stream && gzip) stream = ZNDX::PInflateStream::create(stream);
        unsigned id = 0;
        const ZNDX::PResult result = stream ? ZNDX::PLinkResolver::getDatabase(id, *stream) : ZNDX::PRESULT_FAILED;
        ZNDX::PStream::closeAndDestroy(stream);
        if (result != ZNDX::PRESULT_OK || !id) {
            state.SkipWithError("load failed");
            break;
        }
        ZNDX::unload(id);
    }
    finish(state);
}

BENCHMARK(Adapter)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SceneGraphStreams)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nAdapter time / scene-graph streams time (same file):\n");
        for (int kind = 0; kind < 2; ++kind) {
            const std::string suffix = "/" + std::to_string(kind) + "/real_time";
            const double a = times["Adapter" + suffix];
            const double b = times["SceneGraphStreams" + suffix];
            if (a > 0 && b > 0) std::printf("  %s: %.2f\n", kind ? "gzip" : "plain", a / b);
        }
    });
}
