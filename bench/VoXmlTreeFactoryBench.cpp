// Opening a document through the tree factory: a pre-processed image (used
// in place, only chunk headers scanned) against the parsed text of the same
// document; and the xml writer against plain string appends of the same
// text. Ratios are printed by the "Ratio" runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoStreamNull.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "core/xml/VoXmlTreePreProcessed.h"
#include "core/xml/VoXmlWriter.h"

using namespace vorn;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kGroups = 2000;
constexpr int kItems = 20;

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

class StringStream : public VoStreamNull {
public:
    VOerrno write(const void* source, unsigned long size) override {
        data.append(static_cast<const char*>(source), size);
        return VO_EOK;
    }
    bool canWrite() const override { return true; }
    std::string data;
};

// The document through the writer.
void writeDocument(VoXmlWriter& writer) {
    writer.documentBegin();
    writer.elementBegin("config");
    for (int g = 0; g < kGroups; ++g) {
        writer.elementBegin("group");
        writer.elementAttribute("id", g);
        for (int i = 0; i < kItems; ++i) {
            writer.elementBegin("item");
            writer.elementAttribute("key", i);
            writer.elementAttribute("path", "data/a&b.bin");
            writer.elementEnd();
        }
        writer.elementEnd();
    }
    writer.documentEnd(false);
}

// The same text with appends and snprintf only.
void appendDocument(std::string& out) {
    char line[128];
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<config>";
    for (int g = 0; g < kGroups; ++g) {
        std::snprintf(line, sizeof line, "\n\t<group id=\"%d\">", g);
        out += line;
        for (int i = 0; i < kItems; ++i) {
            std::snprintf(line, sizeof line, "\n\t\t<item key=\"%d\" path=\"data/a&amp;b.bin\" />", i);
            out += line;
        }
        out += "\n\t</group>";
    }
    out += "\n</config>";
}

void putWord(Bytes& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(word >> (8 * i)));
}
Bytes chunk(std::uint32_t id, const Bytes& payload) {
    Bytes out;
    putWord(out, id);
    putWord(out, std::uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The image of the same document: strings, then breadth-ordered nodes.
Bytes makeImage() {
    std::vector<std::string> strings = {"config", "group", "item", "id", "key", "path", "data/a&b.bin", ""};
    std::vector<std::int32_t> nodes, attributes;
    auto addString = [&](const std::string& s) {
        strings.push_back(s);
        return std::int32_t(strings.size() - 1);
    };
    nodes.insert(nodes.end(), {0, 7, 0, 0, kGroups, 1});
    const std::int32_t firstItem = 1 + kGroups;
    for (int g = 0; g < kGroups; ++g) {
        nodes.insert(nodes.end(), {1, 7, 1, std::int32_t(attributes.size() / 2), kItems, firstItem + g * kItems});
        attributes.insert(attributes.end(), {3, addString(std::to_string(g))});
    }
    for (int g = 0; g < kGroups; ++g)
        for (int i = 0; i < kItems; ++i) {
            nodes.insert(nodes.end(), {2, 7, 2, std::int32_t(attributes.size() / 2), 0, 0});
            attributes.insert(attributes.end(), {4, addString(std::to_string(i)), 5, 6});
        }
    Bytes data, offsets, nodeBytes, attributeBytes;
    for (const std::string& s : strings) {
        putWord(offsets, std::uint32_t(data.size()));
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    for (std::int32_t v : nodes) putWord(nodeBytes, std::uint32_t(v));
    for (std::int32_t v : attributes) putWord(attributeBytes, std::uint32_t(v));
    Bytes table = chunk(VoXmlTreePreProcessed::kChunkStringData, data);
    const Bytes offsetChunk = chunk(VoXmlTreePreProcessed::kChunkStringOffsets, offsets);
    table.insert(table.end(), offsetChunk.begin(), offsetChunk.end());
    Bytes image = chunk(VoXmlTreePreProcessed::kChunkStrings, table);
    const Bytes n = chunk(VoXmlTreePreProcessed::kChunkNodes, nodeBytes);
    const Bytes a = chunk(VoXmlTreePreProcessed::kChunkAttributes, attributeBytes);
    image.insert(image.end(), n.begin(), n.end());
    image.insert(image.end(), a.begin(), a.end());
    return chunk(VoXmlTreePreProcessed::kChunkImage, image);
}

struct Documents {
    Documents() {
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed);
        appendDocument(text);
        image = makeImage();
    }
    std::string text;
    Bytes image;
};
Documents& documents() {
    static Documents d;
    return d;
}

// Opens and counts every item attribute, as a configuration reader would.
std::uint64_t openAndWalk(const void* data, unsigned long size) {
    VoXmlTreeFactory factory;
    if (factory.open(pool(), data, size) != VO_EOK) return 0;
    std::uint64_t count = 0;
    for (VoXmlTreeIterator g = factory.getIterator().enumChildren(VoXmlTreeNodeType::Element, "group"); g.isValid();
         g.next())
        for (VoXmlTreeIterator i = g.enumChildren(VoXmlTreeNodeType::Element, "item"); i.isValid(); i.next())
            count += i.getAttribute("path") != nullptr;
    return count;
}

template <class F>
double secondsOf(F&& work, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FactoryOpenParsedText(benchmark::State& state) {
    const Documents& d = documents();
    for (auto _ : state) benchmark::DoNotOptimize(openAndWalk(d.text.data(), d.text.size()));
}
BENCHMARK(BM_FactoryOpenParsedText)->Unit(benchmark::kMillisecond);

void BM_FactoryOpenPreProcessedImage(benchmark::State& state) {
    const Documents& d = documents();
    for (auto _ : state) benchmark::DoNotOptimize(openAndWalk(d.image.data(), d.image.size()));
}
BENCHMARK(BM_FactoryOpenPreProcessedImage)->Unit(benchmark::kMillisecond);

// Side by side in one run: parsed time / image time.
void BM_Ratio_ParsedOverImage(benchmark::State& state) {
    const Documents& d = documents();
    double parsed = 0, image = 0;
    for (auto _ : state) {
        parsed += secondsOf([&] { benchmark::DoNotOptimize(openAndWalk(d.text.data(), d.text.size())); }, 3);
        image += secondsOf([&] { benchmark::DoNotOptimize(openAndWalk(d.image.data(), d.image.size())); }, 3);
    }
    state.counters["parsed_over_image"] = parsed / image;
}
BENCHMARK(BM_Ratio_ParsedOverImage)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_WriterDocument(benchmark::State& state) {
    StringStream out;
    out.data.reserve(4 << 20);
    VoXmlWriter writer(out, pool(), 768);
    for (auto _ : state) {
        out.data.clear();
        writeDocument(writer);
        benchmark::DoNotOptimize(out.data.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.data.size()));
}
BENCHMARK(BM_WriterDocument)->Unit(benchmark::kMillisecond);

// Side by side in one run: writer time / plain appends of the same text.
void BM_Ratio_WriterOverAppends(benchmark::State& state) {
    double writer = 0, appends = 0;
    StringStream out;
    out.data.reserve(4 << 20);
    std::string plain;
    plain.reserve(4 << 20);
    VoXmlWriter xml(out, pool(), 768);
    for (auto _ : state) {
        writer += secondsOf([&] { out.data.clear(); writeDocument(xml); }, 3);
        appends += secondsOf([&] { plain.clear(); appendDocument(plain); }, 3);
    }
    if (out.data != plain) state.SkipWithError("writer and appends differ");
    state.counters["writer_over_appends"] = writer / appends;
}
BENCHMARK(BM_Ratio_WriterOverAppends)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
