#pragma once
// The engine's cipher interfaces. A writer turns plain bytes into encrypted
// bytes on its stream; a reader takes encrypted bytes from its stream. The
// slot order is fixed.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/xml/VoStreamNull.h"

namespace vorn {

class VoEncryptionWriter {
public:
    VoEncryptionWriter() : m_stream(&VoStreamNull::instance()) {}
    virtual ~VoEncryptionWriter() = default;

    // From a stream, `length` bytes, to the own stream.
    virtual VOerrno encrypt(VoIStream& input, unsigned long length, unsigned long* written) = 0;
    // From memory to the own stream.
    virtual VOerrno encrypt(const void* data, unsigned long length, unsigned long* written) = 0;
    // From memory to memory.
    virtual VOerrno encrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                            unsigned long* written) = 0;
    // Bytes the output takes beyond the input.
    virtual unsigned long getOverhead(unsigned long length) const = 0;

    // Where stream output goes; null puts the null stream back.
    void setStream(VoIStream* stream) { m_stream = stream ? stream : &VoStreamNull::instance(); }
    VoIStream& getStream() const { return *m_stream; }

protected:
    VoIStream* m_stream;
};

class VoEncryptionReader {
public:
    VoEncryptionReader() : m_stream(&VoStreamNull::instance()) {}
    virtual ~VoEncryptionReader() = default;

    // `length` encrypted bytes from the own stream to `output`.
    virtual VOerrno decrypt(unsigned long length, VoIStream& output, unsigned long* plainLength) = 0;
    // From the own stream to memory.
    virtual VOerrno decrypt(unsigned long length, void* output, unsigned long outputSize,
                            unsigned long* plainLength) = 0;
    // From memory to memory.
    virtual VOerrno decrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                            unsigned long* plainLength) = 0;
    virtual unsigned long getOverhead(unsigned long length) const = 0;

    // Where encrypted input comes from; null puts the null stream back.
    void setStream(VoIStream* stream) { m_stream = stream ? stream : &VoStreamNull::instance(); }
    VoIStream& getStream() const { return *m_stream; }

protected:
    VoIStream* m_stream;
};

}  // namespace vorn
