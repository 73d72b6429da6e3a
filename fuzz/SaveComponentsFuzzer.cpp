// Feeds arbitrary bytes to the save components' readers: a chunk component
// (sized, versioned chunks; some read, some dropped, the rest kept) and the
// version stamp, each over a plain buffer or the deflating save buffer.
//
// Input: byte 0 picks the component (bit 0: chunks, version stamp), the
// buffer (bit 1: deflated) and which chunk ids are read (bits 2-3) or
// dropped (bits 4-5); the rest is the record. A chunk record that reads
// must write again, and that form must read back to the same form.
//
// TZ_FUZZ_WRITE_SEEDS=<folder> writes seeds made by the writers and exits.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "savegame/ChunkComponent.h"
#include "savegame/SerialiseBuffer.h"
#include "savegame/VersionComponent.h"

using namespace vorn;
using voRacing::savegame::ChunkComponent;
using voRacing::savegame::Component;
using voRacing::savegame::SerialiseBuffer;
using voRacing::savegame::VersionComponent;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// Chunk body: a one-byte id and the rest. Ids whose bit is set in `known`
// are read, those in `obsolete` dropped, the others kept.
class Chunks : public ChunkComponent {
public:
    Chunks(std::uint8_t known, std::uint8_t obsolete) : ChunkComponent("chunks", pool()), m_known(known), m_obsolete(obsolete) {}

    std::uint32_t getNumberOfChunks() override { return static_cast<std::uint32_t>(own.size()); }
    VOerrno serialiseChunk(VoSerialiseBuffer& buffer, std::uint32_t index) override {
        return buffer.write(own[index].data(), own[index].size());
    }
    VOerrno deserialiseChunk(VoSerialiseBuffer& buffer, std::uint8_t) override {
        const unsigned long size = buffer.getHighestPosition();
        if (size == 0) return VO_EILSEQ;
        std::uint8_t id = 0;
        if (VOerrno result = buffer.read(&id, 1)) return result;
        if (m_obsolete & (1u << (id & 7))) return VO_EIDRM;
        if (!(m_known & (1u << (id & 7)))) return VO_ENOATTR;
        std::string body(size, '\0');
        body[0] = static_cast<char>(id);
        if (size > 1)
            if (VOerrno result = buffer.read(&body[1], size - 1)) return result;
        own.push_back(body);
        return VO_EOK;
    }
    VOerrno reset() override {
        own.clear();
        return ChunkComponent::reset();
    }

    std::vector<std::string> own;

private:
    std::uint8_t m_known;
    std::uint8_t m_obsolete;
};

// Writes the component whole (version byte first) into `out`.
VOerrno writeComponent(ChunkComponent& component, bool deflated, std::vector<std::uint8_t>& out) {
    out.assign(std::size_t(component.calcFileSize(true)) * 2 + 64, 0);
    if (!deflated) {
        VoSerialiseBuffer buffer(out.data(), out.size());
        if (VOerrno result = component.serialiseInternal(buffer)) return result;
        out.resize(buffer.getHighestPosition());
        return VO_EOK;
    }
    SerialiseBuffer buffer(pool(), out.data(), out.size());
    if (VOerrno result = buffer.initialiseEncoder()) return result;
    if (VOerrno result = component.serialiseInternal(buffer)) return result;
    if (VOerrno result = buffer.finish()) return result;
    out.resize(buffer.getHighestPosition());
    return VO_EOK;
}

VOerrno readComponent(Component& component, bool deflated, std::vector<std::uint8_t>& in) {
    if (!deflated) {
        VoSerialiseBuffer buffer(in.data(), in.size(), in.size());
        return component.deserialiseInternal(buffer);
    }
    SerialiseBuffer buffer(pool(), in.data(), in.size(), in.size());
    if (VOerrno result = buffer.initialiseDecoder()) return result;
    return component.deserialiseInternal(buffer);
}

void writeSeed(const char* folder, const char* name, std::uint8_t control, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> input{control};
    input.insert(input.end(), body.begin(), body.end());
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) abort();
    std::fwrite(input.data(), 1, input.size(), file);
    std::fclose(file);
}

void writeSeeds(const char* folder) {
    Chunks chunks(0xFF, 0);
    chunks.own = {std::string("\x01hello", 6), std::string("\x02", 1), std::string(300, '\x05')};
    std::vector<std::uint8_t> out;
    for (int deflated = 0; deflated < 2; ++deflated) {
        // Ids 1 and 5 read (bits 2-3 = 1), id 2 dropped (bits 4-5 = 1).
        const std::uint8_t control = static_cast<std::uint8_t>((deflated << 1) | (1 << 2) | (1 << 4));
        if (writeComponent(chunks, deflated, out)) abort();
        writeSeed(folder, deflated ? "chunks-deflated" : "chunks-plain", control, out);
        VersionComponent version(pool(), 7);
        out.assign(64, 0);
        if (!deflated) {
            VoSerialiseBuffer buffer(out.data(), out.size());
            if (version.serialiseInternal(buffer)) abort();
            out.resize(buffer.getHighestPosition());
        } else {
            SerialiseBuffer buffer(pool(), out.data(), out.size());
            if (buffer.initialiseEncoder() || version.serialiseInternal(buffer) || buffer.finish()) abort();
            out.resize(buffer.getHighestPosition());
        }
        writeSeed(folder, deflated ? "version-deflated" : "version-plain", static_cast<std::uint8_t>(1 | (deflated << 1)),
                  out);
    }
}

}  // namespace

volatile unsigned gSink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("TZ_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const bool deflated = control & 2;
    std::vector<std::uint8_t> in(data + 1, data + size);

    if (control & 1) {
        VersionComponent version(pool(), 7);
        if (readComponent(version, deflated, in) == VO_EOK) gSink = static_cast<unsigned>(version.getLastSaveTime());
        return 0;
    }

    // Ids 1, 5 / 1-3 / none / all read; none / 2 / 6-7 / 0 dropped.
    static const std::uint8_t kKnown[] = {0x22, 0x0E, 0x00, 0xFF};
    static const std::uint8_t kObsolete[] = {0x00, 0x04, 0xC0, 0x01};
    const std::uint8_t known = kKnown[(control >> 2) & 3];
    const std::uint8_t obsolete = kObsolete[(control >> 4) & 3];
    Chunks first(known, obsolete);
    if (readComponent(first, deflated, in) != VO_EOK) return 0;

    std::vector<std::uint8_t> written;
    if (writeComponent(first, deflated, written) != VO_EOK) abort();
    Chunks second(known, obsolete);
    if (readComponent(second, deflated, written) != VO_EOK) abort();
    if (second.own != first.own || second.getNumberOfKeptChunks() != first.getNumberOfKeptChunks()) abort();
    std::vector<std::uint8_t> again;
    if (writeComponent(second, deflated, again) != VO_EOK) abort();
    // Kept chunks come back in the reverse order of reading, so with two or
    // more the forms alternate; the deflated form may differ in its bits.
    if (!deflated && first.getNumberOfKeptChunks() < 2 && again != written) abort();
    gSink = static_cast<unsigned>(written.size());
    return 0;
}
