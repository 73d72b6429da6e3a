#pragma once
// A variable-size array of bytes. The bytes live in a buffer object the blob
// owns: a dynamic buffer allocates them from a pool; a static buffer lies
// over memory the caller provides (and never frees), shared by the clones
// of the buffer.
// No lock: a blob is used by one thread at a time; a static buffer's shared
// holder counts atomically, so its clones may end on different threads.

#include <cstdint>

#include "core/kernel/VoClassID.h"
#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoSmartPointer.h"
#include "core/types/VoVariant.h"
#include "types/VoExtensionTypeInfo.h"

namespace vorn {

class VoBlob {
public:
    class BufferInterface {
    public:
        static const VoClassID s_baseClassID;

        BufferInterface() = default;
        BufferInterface(const BufferInterface&) = delete;
        BufferInterface& operator=(const BufferInterface&) = delete;

        virtual const VoClassID& getClassID() const = 0;
        virtual ~BufferInterface() = default;
        // A new buffer of the same class from the pool; null on failure.
        virtual BufferInterface* clone(VoIAllocPool& pool) const = 0;
        // Room for `size` bytes (contents not kept); the usage becomes 0.
        virtual VOerrno resize(std::uint64_t size) = 0;
        virtual std::uint8_t* getBuffer() = 0;
        virtual const std::uint8_t* getBuffer() const = 0;
        virtual std::uint64_t getBufferSize() const = 0;
        virtual std::uint64_t getBufferUsage() const = 0;
        // Kept within the size.
        virtual void setBufferUsage(std::uint64_t usage) = 0;
    };

    // An empty dynamic buffer from the pool.
    explicit VoBlob(VoIAllocPool& pool);
    // Takes the buffer, which must come from the pool.
    VoBlob(VoIAllocPool& pool, BufferInterface* buffer);
    VoBlob(const VoBlob&) = delete;
    // Its own buffer goes; a clone of the other's, from this blob's pool,
    // takes its place.
    VoBlob& operator=(const VoBlob& other);
    ~VoBlob();

    VoIAllocPool& getPool() const { return *m_pool; }
    // Null only when the buffer object could not be allocated.
    BufferInterface* getBufferInterface() { return m_buffer; }
    const BufferInterface* getBufferInterface() const { return m_buffer; }

    // Usage (32-bit, in order), then the used bytes.
    VOerrno writeToStream(VoIStream& stream, VoEndianType::Type order) const;
    VOerrno readFromStream(VoIStream& stream, VoEndianType::Type order);

private:
    void destroyBuffer();

    VoIAllocPool* m_pool;
    BufferInterface* m_buffer;
};

// Bytes of its own, from a pool.
class VoBlobBufferDynamic : public VoBlob::BufferInterface {
public:
    static const VoClassID s_classID;

    explicit VoBlobBufferDynamic(VoIAllocPool& pool) : m_pool(&pool), m_size(0), m_usage(0), m_bytes(nullptr) {}
    ~VoBlobBufferDynamic() override;

    const VoClassID& getClassID() const override { return s_classID; }
    // The clone's bytes come from the clone's pool too, so that the copy
    // never depends on the source's pool.
    BufferInterface* clone(VoIAllocPool& pool) const override;
    // Grows without keeping the contents; a smaller size keeps the bytes.
    // VO_ENOMEM with size and usage 0 when growing fails.
    VOerrno resize(std::uint64_t size) override;
    std::uint8_t* getBuffer() override { return m_bytes; }
    const std::uint8_t* getBuffer() const override { return m_bytes; }
    std::uint64_t getBufferSize() const override { return m_size; }
    std::uint64_t getBufferUsage() const override { return m_usage; }
    void setBufferUsage(std::uint64_t usage) override { m_usage = usage < m_size ? usage : m_size; }

private:
    VoIAllocPool* m_pool;
    std::uint64_t m_size;
    std::uint64_t m_usage;
    std::uint8_t* m_bytes;
};

// Over the caller's bytes, which must outlive every clone.
class VoBlobBufferStatic : public VoBlob::BufferInterface {
public:
    static const VoClassID s_classID;

    struct Data {
        std::uint8_t* bytes;
        std::uint64_t size;
        std::uint64_t usage;
    };

    // The shared record comes from the pool; without room for it the
    // buffer has no bytes.
    VoBlobBufferStatic(VoIAllocPool& pool, void* bytes, std::uint64_t length);
    ~VoBlobBufferStatic() override = default;

    const VoClassID& getClassID() const override { return s_classID; }
    // Shares the record: both see the same bytes, size and usage.
    BufferInterface* clone(VoIAllocPool& pool) const override;
    // The memory never changes: VO_ENOBUFS past its size.
    VOerrno resize(std::uint64_t size) override;
    std::uint8_t* getBuffer() override { return m_data ? m_data->bytes : nullptr; }
    const std::uint8_t* getBuffer() const override { return m_data ? m_data->bytes : nullptr; }
    std::uint64_t getBufferSize() const override { return m_data ? m_data->size : 0; }
    std::uint64_t getBufferUsage() const override { return m_data ? m_data->usage : 0; }
    void setBufferUsage(std::uint64_t usage) override {
        if (m_data) m_data->usage = usage < m_data->size ? usage : m_data->size;
    }

    // Buffer objects sharing the record, this one included.
    std::int32_t getShareCount() const { return m_data.getCount(); }

private:
    explicit VoBlobBufferStatic(const VoSmartPointer<Data>& data) : m_data(data) {}

    VoSmartPointer<Data> m_data;
};

// A blob value: clones and assignments copy the buffer.
template <>
class VoVariantValue<VoBlob> : public VoVariantInstance<VoBlob> {
public:
    explicit VoVariantValue(VoIAllocPool& pool) : m_value(pool) {}

    // The clone's blob and bytes live on the clone's pool.
    VoVariant* createClone(VoIAllocPool& pool) const override {
        auto* clone = voNewVariant<VoVariantValue<VoBlob>>(pool, pool);
        if (!clone) return nullptr;
        clone->m_value = m_value;
        if (m_value.getBufferInterface() && !clone->m_value.getBufferInterface()) {
            // A clone without the bytes would silently differ.
            voDestroyVariant(clone, pool);
            return nullptr;
        }
        return clone;
    }
    VoBlob& getValue() override { return m_value; }
    const VoBlob& getValue() const override { return m_value; }
    void setValue(const VoBlob& value) override { m_value = value; }

private:
    VoBlob m_value;
};

}  // namespace vorn
