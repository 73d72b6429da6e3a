#pragma once
// The buffered byte stream every scene-graph file goes through. Concrete
// streams supply four primitives (get, skip, put, close); readers and
// writers use only the buffered operations of the base. A stream serves one
// direction: its buffer holds read-ahead or pending output.

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PStream : public PBase {
public:
    static const PElement s_element;

    // Copies name and type (either may be null); the buffer is
    // max(size, 2048) bytes aligned to `alignment`, or to `size` when the
    // alignment is 0. Status 11 until an open succeeds.
    PStream(const char* name, const char* type, unsigned size, unsigned alignment);
    // Does not close: owners close first (see closeAndDestroy).
    ~PStream() override;
    PStream(const PStream&) = delete;
    PStream& operator=(const PStream&) = delete;

    const PElement& getType() const override { return s_element; }

    // Bytes delivered, fewer than `count` only when the data ends.
    virtual unsigned getInternal(void* destination, unsigned count) = 0;
    virtual bool skipInternal(unsigned count) = 0;
    virtual bool putInternal(const void* source, unsigned count) = 0;
    virtual bool closeInternal() = 0;
    virtual bool isOpen() const = 0;
    virtual bool open(const char* name, const char* type, bool read) = 0;

    // Bytes delivered; fewer than `count` only when the data ends.
    unsigned get(void* destination, unsigned count);
    // False when any write failed.
    bool put(const void* source, unsigned count);
    // Looks ahead at what the buffer holds without consuming it: 0, 1 for a
    // null destination, 17 when fewer than `count` bytes are there.
    PResult peek(void* destination, unsigned count, unsigned* delivered);
    // True only when all `count` bytes were skipped.
    bool skip(unsigned count);
    // The rest of the stream in one PMalloc block (zero-terminated when
    // asked, the zero counted in *size); null when memory runs out.
    void* parseToBuffer(unsigned* size, bool terminate);

    // Hands pending output to putInternal; false when that fails.
    bool flushPending();
    // The owners' closing protocol: flush pending output, closeInternal,
    // destroy. Null does nothing.
    static void closeAndDestroy(PStream* stream);

    PResult getStatus() const { return m_status; }
    const char* getName() const { return m_name; }
    // The type string the stream was opened with (resource type and path).
    const char* getTypeString() const { return m_type; }
    unsigned getBufferSize() const { return m_bufferSize; }
    unsigned getAlignment() const { return m_alignment; }

protected:
    // Forgets buffered input and pending output (a fresh open).
    void resetBuffer();

    PResult m_status = PRESULT_NO_DATA;

private:
    char* m_name = nullptr;
    char* m_type = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned m_bufferSize;
    unsigned m_alignment;
    unsigned m_bytesInBuffer = 0;
    unsigned m_readPosition = 0;
    unsigned m_pending = 0;

    bool refill();
    bool isAligned(const void* address) const;
};

}  // namespace ZNDX
