#pragma once
// The stream through which the scene graph reads a file an engine load job
// asked for: three chunk buffers of the interface's buffer size read through
// the storage manager, two requested ahead of the one being consumed, and
// gzip data inflated straight from the chunks. Read-only.

#include <cstdint>

#include "ZNDX/Core/PStream.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoString.h"
#include "core/storage/VoStorageOp.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"

namespace vorn {

namespace Transform {
struct VoZlibDecodeContext;
}

class VoZNDXStream2 : private ZNDX::PStream {
public:
    static const ZNDX::PElement s_element;

    enum : std::uint8_t { kOpen = 1, kGzip = 2, kFirstChunk = 4 };

    // The resource type's creator: null when no interface is registered
    // under the part of `typeName` before its first ':' (or out of memory);
    // else a stream, open or not.
    static ZNDX::PStream* create(const char* name, const char* typeName, bool read);

    // Status 9 when no load job has this path or no read could be started,
    // 13 when a buffer cannot be had.
    VoZNDXStream2(const char* name, const char* typeName, bool read, VoZNDXStorageInterface& storageInterface);
    ~VoZNDXStream2() override;

    const ZNDX::PElement& getType() const override { return s_element; }
    bool isType(const ZNDX::PElement& element) const override;

    unsigned getInternal(void* destination, unsigned count) override;
    bool skipInternal(unsigned count) override;
    bool putInternal(const void* source, unsigned count) override;
    bool closeInternal() override;
    bool isOpen() const override { return (m_flags & kOpen) != 0; }
    bool open(const char* name, const char* type, bool read) override;

    ZNDX::PStream& asStream() { return *this; }
    // The storage stream a scene-graph stream is, or null.
    static VoZNDXStream2* from(ZNDX::PStream* stream) {
        return stream && stream->isType(s_element) ? static_cast<VoZNDXStream2*>(stream) : nullptr;
    }
    const char* getPath() const { return m_path.c_str(); }
    bool isGzip() const { return (m_flags & kGzip) != 0; }

    using ZNDX::PStream::getStatus;

private:
    static constexpr unsigned kSlots = 3;

    // Ends the read: the load must not keep what it parsed.
    unsigned fail(VOerrno reason);
    // The inflater's last output at the end of the file; false when the
    // gzip data is cut.
    bool finishGzip(unsigned char* destination, unsigned count, unsigned& delivered);
    // Cancels every chunk still requested and waits for each.
    void cancelSlots();

    VoZNDXStorageInterface& m_interface;
    VoStringStatic<260> m_path;
    VoZNDXStorageOpRef m_operation;
    VoStorageOpRef m_slotOps[kSlots];
    unsigned char* m_buffers[kSlots] = {};
    unsigned m_slot = 0;
    unsigned m_left = 0;
    unsigned m_offset = 0;
    std::uint8_t m_flags = kFirstChunk;
    bool m_ended = false;
    VoBuffer m_descriptors[kSlots] = {};
    std::uint32_t m_streamIdentifier = 0xFFFFFFFFu;
    Transform::VoZlibDecodeContext* m_zlib = nullptr;
};

}  // namespace vorn
