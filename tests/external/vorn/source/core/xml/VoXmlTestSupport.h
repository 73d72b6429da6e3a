#pragma once
// Helpers of the xml reader tests: a pool over malloc, a growable output
// stream, and a dump of everything a reader delivers.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoStreamNull.h"
#include "core/xml/VoXmlReader.h"

namespace voxmltest {

using namespace vorn;

// Collects written bytes without a size limit.
class GrowingStream : public VoStreamNull {
public:
    VOerrno write(const void* source, unsigned long size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + size);
        return VO_EOK;
    }
    VOerrno writeByte(unsigned char byte) override { return write(&byte, 1); }
    bool canWrite() const override { return true; }
    std::uint64_t getPosition() const override { return data.size(); }
    std::vector<std::uint8_t> data;
};

inline VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// One line per event: "B name", "A name=value", "T text", "C", "D", "P",
// "E" at an element's end; elementsOnly drops everything but elements and
// attributes. Stops at the first failure, returned in `result`.
inline bool dumpLevel(VoXmlReader& reader, std::string& out, bool elementsOnly, VOerrno& result) {
    for (;;) {
        VoXmlNode node;
        result = reader.nodeBegin(node);
        if (result == VO_ENOMSG) {
            result = VO_EOK;
            return true;
        }
        if (result != VO_EOK) return false;
        static const char kKinds[] = "BTDCP";
        const char kind = kKinds[unsigned(node.type) < 5 ? unsigned(node.type) : 0];
        const bool keep = !elementsOnly || node.type == VoXmlNodeType::Element;
        if (keep) out += std::string(1, kind) + " " + node.text + "\n";
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK)
            if (keep) out += std::string("A ") + attr.name + "=" + attr.value + "\n";
        if (node.isOpen && !dumpLevel(reader, out, elementsOnly, result)) return false;
        if (node.type == VoXmlNodeType::Element && keep) out += "E\n";
        result = reader.nodeEnd();
        if (result != VO_EOK) return false;
    }
}

struct Walk {
    VOerrno begin = VO_EOK, walk = VO_EOK, end = VO_EOK;
    std::string dump;
    bool ok() const { return begin == VO_EOK && walk == VO_EOK && end == VO_EOK; }
};

inline Walk walk(VoXmlReader& reader, bool elementsOnly = false) {
    Walk w;
    w.begin = reader.documentBegin();
    if (w.begin != VO_EOK) return w;
    dumpLevel(reader, w.dump, elementsOnly, w.walk);
    if (w.walk != VO_EOK) return w;
    w.end = reader.documentEnd();
    return w;
}

inline std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
        std::fclose(f);
    }
    return text;
}

}  // namespace voxmltest
