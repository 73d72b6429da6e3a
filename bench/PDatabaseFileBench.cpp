// A database of 20,000 binary objects (64 bytes each, every one linking the
// next by user data) saved in the binary form and loaded back, beside the
// peer that bounds both: reading the same bytes through the same stream
// with no parsing. The XML form joins when it is built.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchRatios.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

namespace {

constexpr unsigned kObjects = 20000;

class StringStream : public ZNDX::PStream {
public:
    explicit StringStream(const std::string* data = nullptr) : PStream("bench", "bench:", 65536, 0), m_data(data) {
        m_status = ZNDX::PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data->size() - m_at);
        std::memcpy(destination, m_data->data() + m_at, n);
        m_at += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        m_at = std::min(m_data->size(), m_at + count);
        return m_at < m_data->size();
    }
    bool putInternal(const void* source, unsigned count) override {
        m_written.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::string m_written;

private:
    const std::string* m_data;
    std::size_t m_at = 0;
};

unsigned buildDatabase() {
    ZNDX::ZNDXInit();
    const unsigned id = ZNDX::PDatabase::create("bench_source", nullptr, nullptr);
    ZNDX::PDatabase& database = *ZNDX::PLinkResolver::checkIfLoaded(id);
    ZNDX::PBinaryObject* previous = nullptr;
    char name[32];
    for (unsigned i = 0; i < kObjects; ++i) {
        std::snprintf(name, sizeof name, "object%05u", i);
        auto* object = static_cast<ZNDX::PBinaryObject*>(
            database.createObject(ZNDX::PBinaryObject::s_element, name, nullptr));
        database.postCreateObject(*object);
        void* bytes = ZNDX::PMalloc(64, __FILE__, __LINE__);
        std::memset(bytes, int(i), 64);
        object->setData(bytes, 64, true);
        if (previous) previous->addUserData(*object, ZNDX::PLinkHandlerLinkResolver::s_singleton);
        previous = object;
    }
    database.setLoaded();
    return id;
}

const std::string& savedFile() {
    static const std::string saved = [] {
        StringStream out;
        ZNDX::PLinkResolver::checkIfLoaded(buildDatabase())->save(out, true);
        out.flushPending();
        return out.m_written;
    }();
    return saved;
}

void BinarySave(benchmark::State& state) {
    savedFile();
    unsigned id = 0;
    ZNDX::PLinkResolver::getDatabase(id, "bench_source", nullptr, false);
    ZNDX::PDatabase& database = *ZNDX::PLinkResolver::checkIfLoaded(id);
    for (auto _ : state) {
        StringStream out;
        if (database.save(out, true) != ZNDX::PRESULT_OK || !out.flushPending()) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.m_written.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(savedFile().size()));
}

void BinaryLoad(benchmark::State& state) {
    const std::string& file = savedFile();
    for (auto _ : state) {
        StringStream in(&file);
        unsigned id = 0;
        if (ZNDX::PLinkResolver::getDatabase(id, in) != ZNDX::PRESULT_OK) state.SkipWithError("load failed");
        state.PauseTiming();
        ZNDX::unload(id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

// The peer: the file's bytes through the same stream, in 16-byte reads.
void StreamRead(benchmark::State& state) {
    const std::string& file = savedFile();
    char chunk[16];
    for (auto _ : state) {
        StringStream in(&file);
        while (in.get(chunk, sizeof chunk) == sizeof chunk) benchmark::DoNotOptimize(chunk);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

BENCHMARK(BinarySave)->Unit(benchmark::kMillisecond);
BENCHMARK(BinaryLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double read = times["StreamRead"];
        std::printf("\n%u objects, %zu bytes; time / time of reading the bytes in 16-byte pieces:\n", kObjects,
                    savedFile().size());
        if (read > 0) std::printf("  binary save %.2f, binary load %.2f\n", times["BinarySave"] / read, times["BinaryLoad"] / read);
    });
}
