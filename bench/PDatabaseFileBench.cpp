// A database of 20,000 nodes (a root over 100 nodes of 199 children each,
// every node with its transform and bounds, every tenth with a nickname and
// a user-data link to its parent) saved and loaded back in the binary form
// and in the XML form, beside the peer that bounds them: reading the binary
// file's bytes through the same stream with no parsing.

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
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

namespace {

constexpr unsigned kGroups = 100;
constexpr unsigned kPerGroup = 199;
constexpr unsigned kObjects = 1 + kGroups * (1 + kPerGroup);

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
    auto make = [&](const ZNDX::PElement& element, const char* name) {
        auto* node = static_cast<ZNDX::PNode*>(database.createObject(element, name, nullptr));
        database.postCreateObject(*node);
        return node;
    };
    auto* root = static_cast<ZNDX::PRootNode*>(make(ZNDX::PRootNode::s_element, "root"));
    database.addSceneRoot(*root);
    char name[32];
    unsigned count = 1;
    for (unsigned g = 0; g < kGroups; ++g) {
        std::snprintf(name, sizeof name, "group%03u", g);
        ZNDX::PNode* group = make(ZNDX::PNode::s_element, name);
        root->addChild(*group);
        for (unsigned i = 0; i < kPerGroup; ++i, ++count) {
            std::snprintf(name, sizeof name, "node%03u_%03u", g, i);
            ZNDX::PNode* node = make(ZNDX::PNode::s_element, name);
            node->setLocalMatrix(Vectormath::Aos::Matrix4::translation(Vectormath::Aos::Vector3(float(i), float(g), 1.0f)));
            if (i % 10 == 0) {
                node->setNickname(name);
                node->addUserData(*group, ZNDX::PLinkHandlerLinkResolver::s_singleton);
            }
            group->addChild(*node);
        }
        ++count;
    }
    database.setLoaded();
    return id;
}

ZNDX::PDatabase& sourceDatabase() {
    static const unsigned id = buildDatabase();
    return *ZNDX::PLinkResolver::checkIfLoaded(id);
}

std::string saveForm(bool binary) {
    StringStream out;
    sourceDatabase().save(out, binary);
    out.flushPending();
    return out.m_written;
}

const std::string& savedFile() {
    static const std::string saved = saveForm(true);
    return saved;
}

const std::string& savedText() {
    static const std::string saved = saveForm(false);
    return saved;
}

void Save(benchmark::State& state, bool binary) {
    ZNDX::PDatabase& database = sourceDatabase();
    const std::size_t size = binary ? savedFile().size() : savedText().size();
    for (auto _ : state) {
        StringStream out;
        if (database.save(out, binary) != ZNDX::PRESULT_OK || !out.flushPending()) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(out.m_written.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void Load(benchmark::State& state, const std::string& file) {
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

void BinarySave(benchmark::State& state) { Save(state, true); }
void XmlSave(benchmark::State& state) { Save(state, false); }
void BinaryLoad(benchmark::State& state) { Load(state, savedFile()); }
void XmlLoad(benchmark::State& state) { Load(state, savedText()); }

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
BENCHMARK(XmlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double read = times["StreamRead"];
        std::printf("\n%u objects, %zu bytes binary, %zu bytes XML; time / time of reading the binary bytes in 16-byte pieces:\n",
                    kObjects, savedFile().size(), savedText().size());
        if (read > 0) {
            std::printf("  binary save %.2f, binary load %.2f\n", times["BinarySave"] / read, times["BinaryLoad"] / read);
            std::printf("  XML save %.2f, XML load %.2f\n", times["XmlSave"] / read, times["XmlLoad"] / read);
        }
        if (times["BinarySave"] > 0 && times["BinaryLoad"] > 0)
            std::printf("  XML / binary: save %.2f, load %.2f\n", times["XmlSave"] / times["BinarySave"],
                        times["XmlLoad"] / times["BinaryLoad"]);
    });
}
