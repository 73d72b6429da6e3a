// Pull-reading configuration-like xml: the engine's text reader against
// expat (the platform layer's parser), and the binary form against the text
// form. Each reader visits every element and attribute of the same document.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTextReader.h"

using namespace vorn;

namespace {

// About 4 MB: groups of pools and items with a handful of attributes each.
std::string makeDocument() {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"3\">\n";
    char line[256];
    for (int group = 0; out.size() < (4u << 20); ++group) {
        std::snprintf(line, sizeof line, "  <group name=\"group_%d\" id=\"%d\" shared=\"true\">\n", group, group);
        out += line;
        for (int item = 0; item < 20; ++item) {
            std::snprintf(line, sizeof line,
                          "    <item key=\"k%d_%d\" size=\"0x%X\" scale=\"%d.25\" flags=\"a&amp;b\" path=\"data/x%d.bin\"/>\n",
                          group, item, item * 4096, item, item);
            out += line;
        }
        out += "    <!-- pools -->\n    <pool name=\"main\" size=\"65536\">text of the pool</pool>\n  </group>\n";
    }
    return out + "</config>\n";
}

const std::string& textDocument() {
    static const std::string document = makeDocument();
    return document;
}

class Sink : public VoStreamNull {
public:
    VOerrno write(const void* source, unsigned long size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + size);
        return VO_EOK;
    }
    bool canWrite() const override { return true; }
    std::vector<std::uint8_t> data;
};

const std::vector<std::uint8_t>& binaryDocument() {
    static const std::vector<std::uint8_t> document = [] {
        VoStreamMemoryRO in(textDocument().data(), textDocument().size());
        VoXmlTextReader reader(in, *VoMemorySystem::getSingleton(), 1 << 16);
        Sink out;
        VoXmlBinaryWriter writer(out, *VoMemorySystem::getSingleton(), 4096);
        reader.documentBegin();
        writer.documentBegin(VoEndianType::Little);
        VoXmlNode node;
        int open = 0;
        while (true) {
            const VOerrno result = reader.nodeBegin(node);
            if (result == VO_EOK) {
                if (node.type == VoXmlNodeType::Element) {
                    writer.elementBegin(node.text);
                    VoXmlAttr attr;
                    while (reader.attributeNext(attr) == VO_EOK) writer.elementAttribute(attr.name, attr.value);
                }
                if (node.isOpen) {
                    ++open;
                    continue;
                }
                if (node.type == VoXmlNodeType::Element) writer.elementEnd();
                reader.nodeEnd();
                continue;
            }
            if (open == 0) break;
            --open;
            writer.elementEnd();
            reader.nodeEnd();
        }
        writer.documentEnd(false);
        reader.documentEnd();
        return out.data;
    }();
    return document;
}

// Every node and attribute, iteratively.
std::uint64_t pull(VoXmlReader& reader) {
    std::uint64_t seen = 0;
    reader.documentBegin();
    VoXmlNode node;
    VoXmlAttr attr;
    int open = 0;
    for (;;) {
        if (reader.nodeBegin(node) == VO_EOK) {
            ++seen;
            while (reader.attributeNext(attr) == VO_EOK) seen += attr.value[0] != 0;
            if (node.isOpen) {
                ++open;
                continue;
            }
            reader.nodeEnd();
            continue;
        }
        if (open == 0) break;
        --open;
        reader.nodeEnd();
    }
    reader.documentEnd();
    return seen;
}

void TextReader(benchmark::State& state) {
    const std::string& document = textDocument();
    for (auto _ : state) {
        VoStreamMemoryRO stream(document.data(), document.size());
        VoXmlTextOrBinaryReader reader(stream, *VoMemorySystem::getSingleton(), 1 << 14);
        benchmark::DoNotOptimize(pull(reader));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * document.size()));
}
BENCHMARK(TextReader)->Name("xml/VoXmlTextReader")->Unit(benchmark::kMillisecond);

void BinaryReader(benchmark::State& state) {
    const std::vector<std::uint8_t>& document = binaryDocument();
    for (auto _ : state) {
        VoStreamMemoryRO stream(document.data(), document.size());
        VoXmlTextOrBinaryReader reader(stream, *VoMemorySystem::getSingleton(), 1 << 14);
        benchmark::DoNotOptimize(pull(reader));
    }
    // Per byte of the text form it stands for.
    state.SetBytesProcessed(std::int64_t(state.iterations() * textDocument().size()));
}
BENCHMARK(BinaryReader)->Name("xml/VoXmlBinaryReader")->Unit(benchmark::kMillisecond);

void Expat(benchmark::State& state) {
    const std::string& document = textDocument();
    for (auto _ : state) {
        std::uint64_t seen = 0;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &seen);
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char*, const XML_Char** attributes) {
                auto& count = *static_cast<std::uint64_t*>(data);
                ++count;
                for (int i = 0; attributes[i]; i += 2) count += attributes[i + 1][0] != 0;
            },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char*, int) {
            ++*static_cast<std::uint64_t*>(data);
        });
        XML_Parse(parser, document.data(), int(document.size()), 1);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * document.size()));
}
BENCHMARK(Expat)->Name("xml/expat")->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime per document (%zu bytes of text, %zu of binary), ours / peer (below 1: ours is faster)\n",
                    textDocument().size(), binaryDocument().size());
        Ratio("xml/VoXmlTextReader", "xml/expat");
        Ratio("xml/VoXmlBinaryReader", "xml/VoXmlTextReader");
        Ratio("xml/VoXmlBinaryReader", "xml/expat");
    }

private:
    void Ratio(const std::string& ours, const std::string& peer) {
        const double a = m_times[ours], b = m_times[peer];
        if (a > 0 && b > 0) std::printf("  %-24s / %-22s %8.2f ms / %8.2f ms = %.2f\n", ours.c_str(), peer.c_str(), a, b, a / b);
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
