#pragma once
// A transform step is pulled by its consumer: the consumer offers an output
// area and the step fills as much of it as its input allows. A step's input
// is a byte range or the output buffer of the step before it.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoTransformSource;

class VoTransform {
public:
    VoTransform() = default;
    virtual ~VoTransform() = default;
    VoTransform(const VoTransform&) = delete;
    VoTransform& operator=(const VoTransform&) = delete;

    // Fills the output as far as the input allows. `produced` is written only
    // on success. A step that neither consumes nor produces while input
    // remains gives VO_EIO rather than looping.
    virtual VOerrno transform(void* output, std::uint32_t outputLength, std::uint32_t& produced);
    // Back to the start of the byte range given (a step fed by another drops
    // its piece and pulls afresh); then resetInternal.
    virtual VOerrno reset();
    virtual VOerrno setSource(VoTransformSource& source);
    virtual VOerrno setSource(const void* data, std::uint32_t length);

    virtual VOerrno resetInternal() = 0;
    virtual VOerrno transformInput(void* output, std::uint32_t outputLength, std::uint32_t& produced) = 0;
    // Called once no input remains: writes what the step still holds.
    virtual VOerrno flushInput(void* output, std::uint32_t outputLength, std::uint32_t& produced);

    VoTransformSource* getSource() const { return m_source; }
    std::uint32_t getRemaining() const { return m_remaining; }

protected:
    void consume(std::uint32_t count) {
        m_cursor += count;
        m_remaining -= count;
    }

    VoTransformSource* m_source = nullptr;
    const std::uint8_t* m_cursor = nullptr;
    std::uint32_t m_remaining = 0;
    const std::uint8_t* m_inputStart = nullptr;
    std::uint32_t m_inputLength = 0;
};

// A step that can feed another: it owns an output buffer the next step reads.
class VoTransformSource : public VoTransform {
public:
    // Resets this step, then the steps before it.
    VOerrno reset() override;
    virtual VOerrno setBuffer(void* buffer, std::uint32_t size);
    // Runs transform over the own buffer; VO_EINVAL without a buffer.
    virtual VOerrno prepareBuffer(const std::uint8_t*& data, std::uint32_t& count);

    std::uint32_t getBufferSize() const { return m_bufferSize; }

protected:
    std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_bufferSize = 0;
};

}  // namespace vorn
