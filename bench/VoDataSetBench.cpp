// A data set of 64 binary elements of 64 KiB each, loaded end to end
// (definition parsing, attribute mapping, token substitution, the storage
// reads, the processing step, the reaping) beside a plain loop of
// storage-manager reads of the same files. Heap allocations per data set
// are reported: elements, packages and buffers come from the memory map's
// pools; what remains is each element's completion signal (an emulated
// event: its handle object and its registry entry) and the set's own lock.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "BenchRatios.h"
#include "core/dataset/VoDataSetElementKinds.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"

namespace {

using namespace vorn;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "VoDataSetBench: %s\n", what);
    std::abort();
}

constexpr int kFiles = 64;
constexpr std::size_t kFileBytes = 64 * 1024;

class Sink : public VoIDataSetDataProcessor {
public:
    Sink(VoDataSetManager* manager, const char* name) : VoIDataSetDataProcessor(manager, name) {}
    ~Sink() override { leave(); }
    VOerrno process(VoIDataSetDataPackage& package) override {
        if (package.isTypeId(VoDataSetDataPackageBinary::s_typeId)) {
            auto& binary = static_cast<VoDataSetDataPackageBinary&>(package);
            benchmark::DoNotOptimize(binary.getData().data);
            binary.releaseBuffer();
        }
        return VO_EOK;
    }
};

struct Fixture {
    Fixture() : storage(*VoMemorySystem::getSingleton(), true) {
        benchmark::DoNotOptimize(&VoStorageDeviceRamDiscStorageReg477::m_registerThis);
        VoStorageDeviceParamsRamDisc params(VoMemorySystem::getSingleton());
        const VoStorageManager::Mount* mount = nullptr;
        if (storage.mount("/data/", params, true, false, mount, ~0u) != VO_EOK) Fail("mount");
        std::vector<std::uint8_t> bytes(kFileBytes);
        definition = "<dataset tokens='stem=blob'>";
        for (int i = 0; i < kFiles; ++i) {
            for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(b * 31 + i);
            VoBuffer buffer{bytes.data(), bytes.size()};
            const std::string path = "/data/blob" + std::to_string(i) + ".bin";
            VoStorageOpRef op = storage.write(path.c_str(), buffer, bytes.size(), VoFilePriority::normal, true, ~0u);
            if (!op || op->m_result != VO_EOK) Fail("write");
            paths.push_back(path);
            definition += "<binary filename='/data/%stem%" + std::to_string(i) +
                          ".bin' map='DATASET' pool='DATA' processor='Sink'/>";
        }
        definition += "</dataset>";

        // Memory maps and xml definitions are read into trees.
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        map = std::make_unique<VoMemoryMapDirectory>(objects, nullptr, nullptr, nullptr, false, "dataset");
        const std::string text =
            "<memorymap name='DATASET'>"
            "<memorypool name='DATA' type='HEAP' size='16mb' align='16' shared='1'/>"
            "<memorypool name='WORKING' type='HEAP' size='16mb' align='16' shared='1'/>"
            "<memorypool name='TEMPORARY' type='HEAP' size='16mb' align='16' shared='1'/>"
            "</memorymap>";
        if (map->parseDocument(text.data(), text.size()) != VO_EOK) Fail("memory map");
        VoIAllocPool* working = map->getPoolByName("WORKING");
        VoIAllocPool* temporary = map->getPoolByName("TEMPORARY");
        if (!working || !temporary) Fail("pools");
        manager = std::make_unique<VoDataSetManager>(*working, *temporary, nullptr, nullptr);
        manager->registerStorageManager(storage);
        manager->registerMemoryMap(*map);
        monitor = std::make_unique<VoDataSetMonitor>(*working);
        if (manager->registerMonitor(*monitor) != VO_EOK) Fail("monitor");
        thread = std::make_unique<VoThread>("Data Set Monitor", 0);
        if (thread->start(&VoTask::threadFunction, monitor.get()) != VO_EOK) Fail("thread");
        if (monitor->getInitialisedSignal().wait(10000) != VO_EOK) Fail("monitor start");
        sink = std::make_unique<Sink>(manager.get(), "Sink");
    }

    VoMemorySystem objects{VoAllocInitialiser(0, "bench_map_objects", nullptr)};
    VoStorageManager storage;
    std::vector<std::string> paths;
    std::string definition;
    std::unique_ptr<VoMemoryMapDirectory> map;
    std::unique_ptr<VoDataSetManager> manager;
    std::unique_ptr<VoDataSetMonitor> monitor;
    std::unique_ptr<VoThread> thread;
    std::unique_ptr<Sink> sink;
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;  // the monitor's thread outlives main's statics otherwise
    return *instance;
}

void reportAllocations(benchmark::State& state, long before) {
#ifdef TZ_COUNT_ALLOCATIONS
    state.counters["allocs/set"] =
        benchmark::Counter(double(gAllocations.load() - before) / double(state.iterations()));
#else
    (void)state;
    (void)before;
#endif
}

void DataSet_load64Binaries(benchmark::State& state) {
    Fixture& f = fixture();
    // One round first: pools and lists reach their steady size.
    const auto once = [&f] {
        const std::uint32_t number =
            f.manager->load(f.definition.data(), static_cast<std::uint32_t>(f.definition.size()), "inline",
                            VoFilePriority::normal, nullptr, nullptr);
        if (!number || f.manager->wait(number, 20000) != VO_EOK) return false;
        f.manager->update();
        return true;
    };
    if (!once()) state.SkipWithError("load failed");
    gCounting = true;
    const long before = gAllocations.load();
    for (auto _ : state)
        if (!once()) state.SkipWithError("load failed");
    gCounting = false;
    reportAllocations(state, before);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}

void Storage_read64Files(benchmark::State& state) {
    Fixture& f = fixture();
    static std::vector<std::uint8_t> target(kFileBytes);
    VoBuffer buffer{target.data(), target.size()};
    gCounting = true;
    const long before = gAllocations.load();
    for (auto _ : state) {
        for (const std::string& path : f.paths) {
            VoStorageOpRef op = f.storage.read(path.c_str(), buffer, 0, 0, VoFilePriority::normal, true, ~0u);
            if (!op || op->m_result != VO_EOK) state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(target[0]);
    }
    gCounting = false;
    reportAllocations(state, before);
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kFileBytes));
}

BENCHMARK(DataSet_load64Binaries)->UseRealTime();
BENCHMARK(Storage_read64Files)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\n64 binary elements of 64 KiB through a data set against 64 storage-manager reads:\n");
        if (times["DataSet_load64Binaries/real_time"] > 0 && times["Storage_read64Files/real_time"] > 0)
            std::printf("  DataSet_load64Binaries / Storage_read64Files: %.2f\n",
                        times["DataSet_load64Binaries/real_time"] / times["Storage_read64Files/real_time"]);
    });
}
