// Feeds arbitrary bytes to the engine's xml readers. The first byte picks the
// reader (text, binary, or the one that tells them apart), the size of its
// record stack and whether comments are delivered; the rest is the document.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlBinaryReader.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTextReader.h"

using namespace vorn;

namespace {

// Walks everything below the current node, reading every text it delivers.
// The record stack bounds the nesting, so the recursion stays shallow.
VOerrno WalkLevel(VoXmlReader& reader, unsigned& sum, int level) {
    for (;;) {
        VoXmlNode node;
        VOerrno result = reader.nodeBegin(node);
        if (result == VO_ENOMSG) return VO_EOK;
        if (result != VO_EOK) return result;
        sum += static_cast<unsigned>(std::strlen(node.text));
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK)
            sum += static_cast<unsigned>(std::strlen(attr.name) + std::strlen(attr.value));
        if (node.type == VoXmlNodeType::Element && node.hasAttributes) {
            // Looking an attribute up again walks the record from its start.
            VoXmlAttr again;
            (void)reader.attributeFind(again, "id");
        }
        sum += reader.getDepth() + reader.getLine() + reader.getColumn();
        if (node.isOpen && level < 4096) {
            result = WalkLevel(reader, sum, level + 1);
            if (result != VO_EOK) return result;
        }
        result = reader.nodeEnd();
        if (result != VO_EOK) return result;
    }
}

}  // namespace

// Keeps the reads of the delivered bytes from being optimised away.
volatile unsigned gSink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    VoStreamMemoryRO stream(data + 1, size - 1);
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    // Small stacks reach the overflow paths; large ones the deep documents.
    static const unsigned long kSizes[] = {64, 512, 4096, 65536};
    const unsigned long stackBytes = kSizes[(control >> 2) & 3];

    unsigned sum = 0;
    auto run = [&](VoXmlReader& reader) {
        reader.setSkipComments((control & 0x10) != 0);
        if (reader.documentBegin() != VO_EOK) return;
        if (WalkLevel(reader, sum, 0) == VO_EOK) (void)reader.documentEnd();
        reader.reset();
    };
    switch (control & 3) {
        case 0: {
            VoXmlTextReader reader(stream, pool, stackBytes);
            run(reader);
            break;
        }
        case 1: {
            VoXmlBinaryReader reader(stream, pool, stackBytes);
            run(reader);
            break;
        }
        default: {
            VoXmlTextOrBinaryReader reader(stream, pool, stackBytes);
            run(reader);
            break;
        }
    }
    gSink = sum;
    return 0;
}
