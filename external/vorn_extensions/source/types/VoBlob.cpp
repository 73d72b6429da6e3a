#include "types/VoBlob.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "types/VoStreamCount.h"

namespace vorn {

const VoClassID VoBlob::BufferInterface::s_baseClassID(nullptr, nullptr);
const VoClassID VoBlobBufferDynamic::s_classID(&VoBlob::BufferInterface::s_baseClassID, nullptr);
const VoClassID VoBlobBufferStatic::s_classID(&VoBlob::BufferInterface::s_baseClassID, nullptr);

namespace {

template <class Buffer, class... Args>
Buffer* newBuffer(VoIAllocPool& pool, Args&&... arguments) {
    void* memory = pool.allocate(sizeof(Buffer), alignof(Buffer));
    if (!memory) return nullptr;
    return ::new (memory) Buffer(std::forward<Args>(arguments)...);
}

void deleteBuffer(VoBlob::BufferInterface* buffer, VoIAllocPool& pool) {
    if (!buffer) return;
    buffer->~BufferInterface();
    pool.deallocate(buffer);
}

}  // namespace

// ---- blob -------------------------------------------------------------------------

VoBlob::VoBlob(VoIAllocPool& pool) : m_pool(&pool), m_buffer(newBuffer<VoBlobBufferDynamic>(pool, pool)) {}

VoBlob::VoBlob(VoIAllocPool& pool, BufferInterface* buffer) : m_pool(&pool), m_buffer(buffer) {}

VoBlob::~VoBlob() { destroyBuffer(); }

void VoBlob::destroyBuffer() {
    deleteBuffer(m_buffer, *m_pool);
    m_buffer = nullptr;
}

VoBlob& VoBlob::operator=(const VoBlob& other) {
    if (this == &other) return *this;
    destroyBuffer();
    m_buffer = other.m_buffer ? other.m_buffer->clone(*m_pool) : nullptr;
    return *this;
}

VOerrno VoBlob::writeToStream(VoIStream& stream, VoEndianType::Type order) const {
    const std::uint64_t usage = m_buffer ? m_buffer->getBufferUsage() : 0;
    // The count has 32 bits: a larger blob would be cut and misread.
    if (usage > 0xFFFFFFFFu) return voErrnoSilent(VO_EFBIG);
    if (VOerrno result = voWriteCount32(stream, static_cast<std::uint32_t>(usage), order)) return result;
    if (usage == 0) return VO_EOK;
    return voStreamTransferWrite(stream, m_buffer->getBuffer(), static_cast<unsigned long>(usage));
}

VOerrno VoBlob::readFromStream(VoIStream& stream, VoEndianType::Type order) {
    if (!m_buffer) return voErrnoSilent(VO_ENOMEM);
    std::uint32_t count = 0;
    if (VOerrno result = voReadCount32(stream, count, order)) return result;
    if (count > m_buffer->getBufferSize() && stream.getData() && count > stream.getRemainingSize()) {
        // Bytes the stream does not hold: fail as the read would, without
        // growing the buffer for them first.
        m_buffer->resize(0);
        return voErrnoSilent(VO_EOVERFLOW);
    }
    if (VOerrno result = m_buffer->resize(count)) return result;
    if (count == 0) return VO_EOK;
    if (VOerrno result = voStreamTransferRead(stream, m_buffer->getBuffer(), count)) return result;
    m_buffer->setBufferUsage(count);
    return VO_EOK;
}

// ---- dynamic buffer ---------------------------------------------------------------

VoBlobBufferDynamic::~VoBlobBufferDynamic() {
    if (m_bytes) m_pool->deallocate(m_bytes);
}

VoBlob::BufferInterface* VoBlobBufferDynamic::clone(VoIAllocPool& pool) const {
    VoBlobBufferDynamic* copy = newBuffer<VoBlobBufferDynamic>(pool, pool);
    if (!copy) return nullptr;
    if (m_usage != 0) {
        if (copy->resize(m_usage) != VO_EOK) {
            deleteBuffer(copy, pool);
            return nullptr;
        }
        std::memcpy(copy->m_bytes, m_bytes, static_cast<std::size_t>(m_usage));
        copy->m_usage = m_usage;
    }
    return copy;
}

VOerrno VoBlobBufferDynamic::resize(std::uint64_t size) {
    if (size > m_size) {
        if (m_bytes) m_pool->deallocate(m_bytes);
        m_bytes = nullptr;
        m_size = 0;
        m_usage = 0;
        if (size > std::numeric_limits<std::size_t>::max()) return VO_ENOMEM;
        m_bytes = static_cast<std::uint8_t*>(m_pool->allocate(static_cast<std::size_t>(size), 1));
        if (!m_bytes) return VO_ENOMEM;
        m_size = size;
    }
    m_usage = 0;
    return VO_EOK;
}

// ---- static buffer ----------------------------------------------------------------

VoBlobBufferStatic::VoBlobBufferStatic(VoIAllocPool& pool, void* bytes, std::uint64_t length)
    : m_data(VoSmartPointer<Data>::create(pool, Data{static_cast<std::uint8_t*>(bytes), bytes ? length : 0, 0})) {}

VoBlob::BufferInterface* VoBlobBufferStatic::clone(VoIAllocPool& pool) const {
    void* memory = pool.allocate(sizeof(VoBlobBufferStatic), alignof(VoBlobBufferStatic));
    if (!memory) return nullptr;
    return ::new (memory) VoBlobBufferStatic(m_data);
}

VOerrno VoBlobBufferStatic::resize(std::uint64_t size) {
    if (m_data) m_data->usage = 0;
    return size > getBufferSize() ? VO_ENOBUFS : VO_EOK;
}

}  // namespace vorn
