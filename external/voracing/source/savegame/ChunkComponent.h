#pragma once
// A component whose data is a list of separately sized and versioned
// chunks. Chunks this program cannot interpret now (data of a content
// package that is not installed) are kept and written back byte for byte.

#include <cstdint>

#include "savegame/Component.h"

namespace voRacing::savegame {

class ChunkComponent : public Component {
public:
    ChunkComponent(const char* name, vorn::VoIAllocPool& pool) : Component(name, pool) {}
    ~ChunkComponent() override;

    virtual std::uint32_t getNumberOfChunks() = 0;
    virtual vorn::VOerrno serialiseChunk(vorn::VoSerialiseBuffer& buffer, std::uint32_t index) = 0;
    // VO_EIDRM: obsolete, dropped. VO_ENOATTR: not understood now, kept.
    virtual vorn::VOerrno deserialiseChunk(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) = 0;

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer& buffer) override;
    // A size that wraps or runs past the data is VO_EILSEQ.
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer& buffer, std::uint8_t version) override;
    vorn::VOerrno reset() override;

    std::uint32_t getNumberOfKeptChunks() const;

private:
    struct KeptChunk {
        std::uint32_t size;
        std::uint32_t version;
        unsigned char* data;
        KeptChunk* next;
    };

    void freeKeptChunks();

    KeptChunk* m_keptChunks = nullptr;
};

}  // namespace voRacing::savegame
