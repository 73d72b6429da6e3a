#include "savegame/ChunkComponent.h"

#include <new>

#include "savegame/SerialiseBuffer.h"

namespace voRacing::savegame {

using namespace vorn;

namespace {

// Most bytes the rest of the buffer can yield. Deflate expands at most
// 1032 to 1, plus what the decoder holds back from input already taken.
std::uint64_t readableBytes(const VoSerialiseBuffer& buffer) {
    const std::uint64_t left =
        buffer.getHighestPosition() > buffer.getPosition() ? buffer.getHighestPosition() - buffer.getPosition() : 0;
    if (dynamic_cast<const SerialiseBuffer*>(&buffer)) return left * 1032 + 65536;
    return left;
}

}  // namespace

ChunkComponent::~ChunkComponent() { freeKeptChunks(); }

void ChunkComponent::freeKeptChunks() {
    while (KeptChunk* chunk = m_keptChunks) {
        m_keptChunks = chunk->next;
        m_pool.deallocate(chunk->data);
        m_pool.deallocate(chunk);
    }
}

std::uint32_t ChunkComponent::getNumberOfKeptChunks() const {
    std::uint32_t count = 0;
    for (const KeptChunk* chunk = m_keptChunks; chunk; chunk = chunk->next) ++count;
    return count;
}

VOerrno ChunkComponent::serialise(VoSerialiseBuffer& buffer) {
    const std::uint32_t own = getNumberOfChunks();
    const std::uint32_t count = own + getNumberOfKeptChunks();
    if (VOerrno result = buffer.write(&count, sizeof count)) return result;
    for (std::uint32_t i = 0; i < own; ++i) {
        VoDummySerialiseBuffer counter;
        serialiseChunk(counter, i);
        const std::uint32_t header[2] = {static_cast<std::uint32_t>(counter.getTotal()), getComponentVersion()};
        if (VOerrno result = buffer.write(header, sizeof header)) return result;
        if (VOerrno result = serialiseChunk(buffer, i)) return result;
    }
    for (const KeptChunk* chunk = m_keptChunks; chunk; chunk = chunk->next) {
        const std::uint32_t header[2] = {chunk->size, chunk->version};
        if (VOerrno result = buffer.write(header, sizeof header)) return result;
        if (VOerrno result = buffer.write(chunk->data, chunk->size)) return result;
    }
    return VO_EOK;
}

VOerrno ChunkComponent::deserialise(VoSerialiseBuffer& buffer, std::uint8_t version) {
    freeKeptChunks();
    std::uint32_t count = 0;
    if (VOerrno result = buffer.read(&count, sizeof count)) return result;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        std::uint32_t chunkVersion = version;
        if (VOerrno result = buffer.read(&size, sizeof size)) return result;
        if (version > 2)
            if (VOerrno result = buffer.read(&chunkVersion, sizeof chunkVersion)) return result;
        // The size comes from the save: one that wraps the terminator or
        // claims more than the data left can hold is corruption, not a
        // request for memory.
        if (size == 0xFFFFFFFFu || size > readableBytes(buffer)) return VO_EILSEQ;
        auto* body = static_cast<unsigned char*>(m_pool.allocate(std::size_t(size) + 1, 1));
        if (!body) return VO_ENOMEM;
        if (VOerrno result = buffer.read(body, size)) {
            m_pool.deallocate(body);
            return result;
        }
        body[size] = 0;
        VoSerialiseBuffer chunkBuffer(body, size, size);
        const VOerrno result = deserialiseChunk(chunkBuffer, static_cast<std::uint8_t>(chunkVersion));
        if (result == VO_ENOATTR) {
            void* memory = m_pool.allocate(sizeof(KeptChunk), alignof(KeptChunk));
            if (!memory) {
                m_pool.deallocate(body);
                continue;
            }
            m_keptChunks = new (memory) KeptChunk{size, chunkVersion, body, m_keptChunks};
            continue;
        }
        m_pool.deallocate(body);
        if (result == VO_EIDRM || result == VO_EOK) continue;
        return result;
    }
    return VO_EOK;
}

VOerrno ChunkComponent::reset() {
    freeKeptChunks();
    return VO_EOK;
}

}  // namespace voRacing::savegame
