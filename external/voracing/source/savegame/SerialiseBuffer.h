#pragma once
// A serialise buffer that deflates what is written into caller memory and
// inflates what is read from it: raw deflate (no header or trailer),
// default level, 15-bit window, memory level 8. A buffer either writes or
// reads; its owner sets it up for one and finishes a written stream.

#include <cstdint>

#include "core/kernel/VoSerialiseBuffer.h"
#include "core/transform/VoTransforms.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing::savegame {

class SerialiseBuffer : public vorn::VoSerialiseBuffer {
public:
    // Writing into `size` bytes at `buffer`.
    SerialiseBuffer(vorn::VoIAllocPool& workPool, unsigned char* buffer, unsigned long size)
        : VoSerialiseBuffer(buffer, size), m_workPool(workPool) {}
    // Reading the `highest` compressed bytes at `buffer`.
    SerialiseBuffer(vorn::VoIAllocPool& workPool, unsigned char* buffer, unsigned long size, unsigned long highest)
        : VoSerialiseBuffer(buffer, size, highest), m_workPool(workPool) {}
    ~SerialiseBuffer() override;
    SerialiseBuffer(const SerialiseBuffer&) = delete;
    SerialiseBuffer& operator=(const SerialiseBuffer&) = delete;

    // Create the one context, from the work pool; VO_EEXIST when one is set.
    vorn::VOerrno initialiseEncoder();
    vorn::VOerrno initialiseDecoder();
    // Ends the written stream at the position (VO_ENOBUFS when it does not
    // fit); VO_EINVAL without an encoder.
    vorn::VOerrno finish();

    // VO_EINVAL without an encoder; VO_ENOBUFS when the buffer filled.
    vorn::VOerrno write(void const* data, unsigned long length) override;
    // VO_EINVAL without a decoder (or for corrupt data); VO_ENOBUFS when
    // fewer than `length` bytes came out.
    vorn::VOerrno read(void* destination, unsigned long length) override;
    vorn::VOerrno peek(void* destination, unsigned long length) override;
    // Starts a new independent stream at the position.
    vorn::VOerrno setPosition(unsigned long position) override;
    void reset() override;

    vorn::Transform::VoZlibEncodeContext* getEncoder() const { return m_encoder; }
    vorn::Transform::VoZlibDecodeContext* getDecoder() const { return m_decoder; }

private:
    void resetContext();

    vorn::VoIAllocPool& m_workPool;
    vorn::Transform::VoZlibEncodeContext* m_encoder = nullptr;
    vorn::Transform::VoZlibDecodeContext* m_decoder = nullptr;
};

}  // namespace voRacing::savegame
