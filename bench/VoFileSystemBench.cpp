// Packed-archive tables of contents with 100,000 entries: loading (one copy,
// the digest, the table checks) against its floor (the same copy and digest
// alone), applying and removing a patch, and lookups by path against
// std::unordered_map over the same paths. Loads make one pool allocation and
// lookups none; the counters show it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/storage/VoFileSystem.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = VoFileSystemTocEntry;

constexpr std::uint32_t kFolders = 100;
constexpr std::uint32_t kFilesPerFolder = 999;  // with the folders: 100,000 entries

void put(Bytes& b, std::size_t at, const void* value, std::size_t size) { std::memcpy(b.data() + at, value, size); }

// A plain TOC: `folders` folders at the root, each with `files` files of 100
// bytes stored as is on one volume; names "dNNN" and "fNNNN.bin" (prefix
// "p" in a patch's new files). Entries are numbered as the packer numbers
// them: the root list first, then each folder's children.
Bytes buildToc(std::uint32_t folders, std::uint32_t files, std::uint32_t newFiles) {
    const std::uint32_t perFolder = files + newFiles;
    const std::uint32_t entries = folders + folders * perFolder;
    std::string strings;
    std::vector<std::uint32_t> names(entries);
    for (std::uint32_t d = 0; d < folders; ++d) {
        char name[32];
        std::snprintf(name, sizeof name, "d%03u", d);
        names[d] = static_cast<std::uint32_t>(strings.size());
        strings.append(name, std::strlen(name) + 1);
    }
    for (std::uint32_t d = 0; d < folders; ++d) {
        for (std::uint32_t f = 0; f < perFolder; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, f < files ? "f%04u.bin" : "p%04u.bin", f);
            names[folders + d * perFolder + f] = static_cast<std::uint32_t>(strings.size());
            strings.append(name, std::strlen(name) + 1);
        }
    }
    const std::uint32_t volumeName = static_cast<std::uint32_t>(strings.size());
    strings.append("v.vol", 6);
    const std::uint32_t fileCount = folders * perFolder;
    const std::uint32_t oEntries = 256, oAttributes = oEntries + 20 * entries, oNodes = oAttributes + 4 * entries,
                        oLinks = oNodes + 20 * entries, oBlocks = oLinks + 8 * entries,
                        oVolumes = oBlocks + 8 * fileCount, oStrings = oVolumes + 16,
                        size = oStrings + static_cast<std::uint32_t>(strings.size());
    Bytes toc(size, 0);
    std::memcpy(toc.data(), "VoFS", 4);
    std::memset(toc.data() + 36, 'A', 64);
    const std::uint32_t header[] = {size, VoFileSystemHeader::kVersion, entries};
    put(toc, 100, header, sizeof header);
    const std::uint16_t units[] = {1, 0, 4, 0};
    put(toc, 128, units, sizeof units);
    const std::uint32_t offsets[] = {oEntries, oAttributes, oNodes, oLinks, oStrings, oBlocks, oVolumes, oVolumes + 16};
    put(toc, 136, offsets, sizeof offsets);
    std::uint32_t block = 0;
    for (std::uint32_t e = 0; e < entries; ++e) {
        const bool folder = e < folders;
        const std::uint32_t d = folder ? e : (e - folders) / perFolder;
        const bool last = folder ? e == folders - 1 : (e - folders) % perFolder == perFolder - 1;
        const std::uint64_t start = folder ? 0 : 100ull * (e - folders);
        const std::uint32_t entry[] = {e, folder ? 0 : block, e};
        put(toc, oEntries + 20 * e, &start, 8);
        put(toc, oEntries + 20 * e + 8, entry, sizeof entry);
        const std::uint16_t attributes[] = {0, static_cast<std::uint16_t>((folder ? 0x02 : 0) | (last ? 0x10 : 0))};
        put(toc, oAttributes + 4 * e, attributes, sizeof attributes);
        const std::uint32_t firstChild = folder ? folders + d * perFolder : e;
        const std::uint32_t node[] = {folder ? e : d, firstChild, names[e], folder ? 0u : 100u, e};
        put(toc, oNodes + 20 * e, node, sizeof node);
        const std::uint32_t links[] = {last ? e : e + 1, e};
        put(toc, oLinks + 8 * e, links, sizeof links);
        if (!folder) {
            const std::uint32_t record[] = {100, 0};
            put(toc, oBlocks + 8 * block++, record, sizeof record);
        }
    }
    const std::uint64_t volumeSize = 100ull * fileCount;
    put(toc, oVolumes, &volumeSize, 8);
    const std::uint32_t volume[] = {volumeName, 0};
    put(toc, oVolumes + 8, volume, sizeof volume);
    std::memcpy(toc.data() + oStrings, strings.data(), strings.size());
    vofstest::Reseal(toc);
    return toc;
}

const Bytes& baseToc() {
    static const Bytes toc = buildToc(kFolders, kFilesPerFolder, 0);
    return toc;
}

// Replaces the first 500 files of ten folders and adds 100 to each.
const Bytes& patchToc() {
    static const Bytes toc = buildToc(10, 500, 100);
    return toc;
}

std::vector<std::string> lookupPaths() {
    std::mt19937 random(11);
    std::vector<std::string> paths;
    for (int i = 0; i < 1024; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "d%03u/f%04u.bin", static_cast<unsigned>(random() % kFolders),
                      static_cast<unsigned>(random() % kFilesPerFolder));
        paths.push_back(path);
    }
    return paths;
}

void BM_Load(benchmark::State& state) {
    const Bytes& toc = baseToc();
    vofstest::CountingPool pool;
    long heap = 0;
    for (auto _ : state) {
        VoFileSystem fs(pool);
        gAllocations = 0;
        gCounting = true;
        const VOerrno result = fs.processToc<false>(toc.data());
        gCounting = false;
        heap = gAllocations;
        if (result != VO_EOK) state.SkipWithError("load refused");
        benchmark::DoNotOptimize(fs.getFirstRootEntry());
    }
    state.counters["pool allocations per load"] = static_cast<double>(pool.allocations) / state.iterations();
    state.counters["heap allocations per load"] = static_cast<double>(heap);
    state.SetBytesProcessed(static_cast<long>(state.iterations() * toc.size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The floor of a load: one copy of the TOC and its digest.
void BM_CopyAndDigest(benchmark::State& state) {
    const Bytes& toc = baseToc();
    vofstest::CountingPool pool;
    for (auto _ : state) {
        void* copy = pool.allocate(toc.size(), 8);
        VoHashSHA256 hasher;
        hasher.add(toc.data(), 4);
        hasher.add(toc.data() + 36, toc.size() - 36);
        VoHashSHA256::Digest digest;
        hasher.getDigest(digest);
        std::memcpy(copy, toc.data(), toc.size());
        benchmark::DoNotOptimize(copy);
        benchmark::DoNotOptimize(digest);
        pool.deallocate(copy);
    }
    state.SetBytesProcessed(static_cast<long>(state.iterations() * toc.size()));
}
BENCHMARK(BM_CopyAndDigest)->Unit(benchmark::kMillisecond);

void BM_PatchAndUnpatch(benchmark::State& state) {
    vofstest::CountingPool pool;
    VoFileSystem base(pool);
    if (base.processToc<false>(baseToc().data()) != VO_EOK) state.SkipWithError("base refused");
    for (auto _ : state) {
        // A patch's own volume fields change when it is applied: a fresh
        // copy each time, loaded outside the timing.
        state.PauseTiming();
        VoFileSystem patch(pool);
        if (patch.processToc<false>(patchToc().data()) != VO_EOK) state.SkipWithError("patch refused");
        state.ResumeTiming();
        if (base.patch(patch, false) != VO_EOK) state.SkipWithError("patch not applied");
        if (base.unpatch() != VO_EOK) state.SkipWithError("patch not removed");
    }
}
BENCHMARK(BM_PatchAndUnpatch)->Unit(benchmark::kMillisecond);

void BM_LookupVoFileSystem(benchmark::State& state) {
    vofstest::CountingPool pool;
    VoFileSystem fs(pool);
    if (fs.processToc<false>(baseToc().data()) != VO_EOK) state.SkipWithError("load refused");
    const std::vector<std::string> paths = lookupPaths();
    std::size_t i = 0;
    gAllocations = 0;
    gCounting = true;
    for (auto _ : state) {
        const Entry* entry = fs.getEntryByPath(paths[i++ & 1023].c_str());
        if (!entry) state.SkipWithError("not found");
        benchmark::DoNotOptimize(entry);
    }
    gCounting = false;
    state.counters["heap allocations"] = static_cast<double>(gAllocations);
    state.counters["pool allocations"] = static_cast<double>(pool.allocations - 1);
}
BENCHMARK(BM_LookupVoFileSystem);

void BM_LookupUnorderedMap(benchmark::State& state) {
    vofstest::CountingPool pool;
    VoFileSystem fs(pool);
    if (fs.processToc<false>(baseToc().data()) != VO_EOK) state.SkipWithError("load refused");
    std::unordered_map<std::string, const Entry*> index;
    for (const Entry* d = fs.getFirstRootEntry(); d; d = fs.getNextSiblingEntry(*d)) {
        for (const Entry* f = fs.getFirstChildEntry(*d); f; f = fs.getNextSiblingEntry(*f)) {
            index[std::string(fs.getName(*d)) + "/" + fs.getName(*f)] = f;
        }
    }
    const std::vector<std::string> paths = lookupPaths();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto found = index.find(paths[i++ & 1023]);
        if (found == index.end()) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found->second);
    }
}
BENCHMARK(BM_LookupUnorderedMap);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        std::printf("\nRatios (lower is better for the first named):\n");
        if (times["BM_Load"] > 0 && times["BM_CopyAndDigest"] > 0)
            std::printf("  load / copy and digest: %.2f\n", times["BM_Load"] / times["BM_CopyAndDigest"]);
        if (times["BM_PatchAndUnpatch"] > 0 && times["BM_Load"] > 0)
            std::printf("  patch and unpatch / load: %.2f\n", times["BM_PatchAndUnpatch"] / times["BM_Load"]);
        if (times["BM_LookupVoFileSystem"] > 0 && times["BM_LookupUnorderedMap"] > 0)
            std::printf("  lookup / std::unordered_map: %.2f\n",
                        times["BM_LookupVoFileSystem"] / times["BM_LookupUnorderedMap"]);
    });
}
