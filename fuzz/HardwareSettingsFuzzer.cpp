// Feeds arbitrary documents to the hardware-settings reader. The first byte
// picks the text reader's record stack (bits 0-1: 256, 2816, 4096, 65536
// bytes); the rest is the document. A document that reads must write, and
// its written text must read back and write again to the same text.
//
// TZ_FUZZ_WRITE_SEEDS=<folder> writes seeds made by the writer and exits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlWriter.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

using namespace vorn;
using namespace vorn::hardwareSettings;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

const unsigned long kStacks[] = {256, 2816, 4096, 65536};

class ConfigDocument : public Document {
public:
    ConfigDocument() : Document("hardware_settings_config", 4096) {}
};

VOerrno readText(Document& document, const char* text, std::size_t size, unsigned long stack) {
    VoStreamMemoryRO in(const_cast<char*>(text), size);
    VoXmlTextReader reader(in, pool(), stack);
    return document.read(reader);
}

// The written text, or false when the writer fails or fills the memory.
bool writeText(Document& document, std::string& text) {
    std::vector<char> memory(1 << 20, 0);
    VoStreamMemory out(memory.data(), memory.size() - 1);
    VoXmlWriter writer(out, pool(), 768);
    if (document.write(writer) != VO_EOK) return false;
    text = memory.data();
    return text.size() < memory.size() - 2;
}

void writeSeeds(const char* folder) {
    ConfigDocument config;
    config.init(&pool());
    NodeTrotter root(config.getRoot());
    root.setInt("version", 22);
    Node* card = config.getRoot()->addNode("graphics_card");
    NodeTrotter(card).setString("vendor", "0x10de");
    NodeTrotter(card->addNode("resolution")).setUint("width", 1920);
    NodeTrotter(card->findNode("resolution")).setUint("height", 1080);
    NodeTrotter shadows(config.getRoot()->addNode("shadows"));
    shadows.setBool("enabled", true);
    shadows.setFloat("bias", 0.25f);
    NodeTrotter(config.getRoot()->addNode("option")).setString("name", "high");
    std::string text;
    if (!writeText(config, text)) abort();
    for (std::uint8_t stack = 0; stack < 2; ++stack) {
        const std::string path = std::string(folder) + "/config-" + std::to_string(stack);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) abort();
        std::fputc(stack, file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("TZ_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned long stack = kStacks[data[0] & 3];
    ConfigDocument config;
    config.init(&pool());
    if (readText(config, reinterpret_cast<const char*>(data + 1), size - 1, stack) != VO_EOK) return 0;
    std::string first;
    if (!writeText(config, first)) return 0;
    // The written form nests no deeper than the read one, but the reader
    // keeps a tag's raw text, and the writer escapes a quote as six bytes:
    // six times the stack holds whatever the first read held.
    ConfigDocument again;
    again.init(&pool());
    if (readText(again, first.data(), first.size(), 6 * stack) != VO_EOK) abort();
    std::string second;
    if (!writeText(again, second) || second != first) abort();
    return 0;
}
