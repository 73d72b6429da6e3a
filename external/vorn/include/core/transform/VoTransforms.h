#pragma once
// The transform step family (chain codes 1 to 9) and the codec contexts
// the compression steps run on. The contexts are opaque here: zlib and the
// LZMA SDK stay out of this header.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/transform/VoAESKey.h"
#include "core/transform/VoTransform.h"

namespace vorn {
class VoIAllocPool;
}

namespace vorn::Transform {

struct VoZlibEncodeContext;
struct VoZlibDecodeContext;
struct VoLZMAEncodeContext;
struct VoLZMADecodeContext;

// 0 raw deflate, 1 zlib wrapper, 2 gzip wrapper, 3 zlib or gzip detected
// (decoder) / zlib wrapper (encoder).
enum ZLibCompressionType : std::int32_t {
    ZLIB_COMPRESSION_RAW = 0,
    ZLIB_COMPRESSION_ZLIB = 1,
    ZLIB_COMPRESSION_GZIP = 2,
    ZLIB_COMPRESSION_AUTO = 3,
};

// Level -1 to 9, window bits 8 to 15, memory level 1 to 9, format 0 to 3:
// VO_EINVAL otherwise; VO_ENOMEM (context null) when the pool refuses.
VOerrno voZlibInitialiseEncoder(VoZlibEncodeContext*& context, VoIAllocPool& pool, std::int32_t level,
                                std::int32_t windowBits, std::int32_t memoryLevel, ZLibCompressionType format);
VOerrno voZlibInitialiseDecoder(VoZlibDecodeContext*& context, VoIAllocPool& pool, std::int32_t windowBits,
                                ZLibCompressionType format);
VOerrno voZlibDeinitialiseEncoder(VoZlibEncodeContext& context);
VOerrno voZlibDeinitialiseDecoder(VoZlibDecodeContext& context);
VOerrno voZlibResetEncoder(VoZlibEncodeContext& context);
VOerrno voZlibResetDecoder(VoZlibDecodeContext& context);
// An input size of 0 finishes the stream. The sizes become the bytes
// produced and consumed. Encode: VO_ENOBUFS when the output was too small to
// finish, VO_EDOOFUS for a stream that ended with input given.
VOerrno voZlibEncode(VoZlibEncodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t& inputSize);
// VO_EINVAL for corrupt or (when finishing) cut data, VO_ENOMEM.
VOerrno voZlibDecode(VoZlibDecodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t& inputSize);

// Raw LZMA (lc 3, lp 0, pb 2; no properties header, no size field). The
// dictionary size must be a non-zero power of two (VO_EINVAL).
VOerrno voLZMAInitialiseDecoder(VoLZMADecodeContext*& context, VoIAllocPool& pool, std::uint32_t dictionarySize);
VOerrno voLZMADeinitialiseDecoder(VoLZMADecodeContext& context);
// The SDK's level-5 defaults with the given dictionary size.
VOerrno voLZMAInitialiseEncoder(VoLZMAEncodeContext*& context, VoIAllocPool& pool, std::uint32_t dictionarySize);
VOerrno voLZMADeinitialiseEncoder(VoLZMAEncodeContext& context);
// The whole input as one stream with an end marker; VO_EINVAL when the
// output is too small or the encoder fails, VO_ENOMEM.
VOerrno voLZMAEncode(VoLZMAEncodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t inputSize);

template <class Base>
class VoCopy : public Base {
public:
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
};

// Electronic codebook: each 16-byte block on its own.
template <class Base>
class VoAESEncrypt : public Base {
public:
    explicit VoAESEncrypt(const VoAESKey* key) : m_key(key) {}
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    const VoAESKey* m_key;
};

template <class Base>
class VoAESDecrypt : public Base {
public:
    explicit VoAESDecrypt(const VoAESKey* key) : m_key(key) {}
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    const VoAESKey* m_key;
};

// The steps own their context (null: every request answers VO_EPERM) and
// give it back to its pool when destroyed.
template <class Base>
class VoZlibCompress : public Base {
public:
    explicit VoZlibCompress(VoZlibEncodeContext* context) : m_context(context) {}
    ~VoZlibCompress() override;
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    VoZlibEncodeContext* m_context;
};

template <class Base>
class VoZlibDecompress : public Base {
public:
    explicit VoZlibDecompress(VoZlibDecodeContext* context) : m_context(context) {}
    ~VoZlibDecompress() override;
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    VoZlibDecodeContext* m_context;
};

template <class Base>
class VoLZMACompress : public Base {
public:
    explicit VoLZMACompress(VoLZMAEncodeContext* context) : m_context(context) {}
    ~VoLZMACompress() override;
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    VoLZMAEncodeContext* m_context;
};

// Decodes into its ring dictionary and copies out the new bytes. A flush
// delivers what a filled output held back, and refuses a stream that stops
// in the middle (VO_EINVAL).
template <class Base>
class VoLZMADecompress : public Base {
public:
    explicit VoLZMADecompress(VoLZMADecodeContext* context) : m_context(context) {}
    ~VoLZMADecompress() override;
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

private:
    VOerrno decode(std::uint8_t* output, std::uint32_t outputSize, std::uint32_t& produced);

    VoLZMADecodeContext* m_context;
};

// ---- LZSS: a 4096-byte window of spaces written from 4078, matches of 3 to
// 18 bytes at absolute window positions, eight items per flag byte.

inline constexpr std::uint32_t kLZSSWindow = 4096;
inline constexpr std::uint32_t kLZSSMaxMatch = 18;
inline constexpr std::uint32_t kLZSSNone = kLZSSWindow;

template <class Base>
class VoLZSSDecompress : public Base {
public:
    VoLZSSDecompress() { resetState(); }
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    // Delivers the rest of a reference a full output held back; a stream
    // cut between the two bytes of a reference gives VO_EINVAL.
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

    // Advance the cursors by what was consumed and produced.
    VOerrno decompressSegment(const std::uint8_t*& input, std::uint32_t& inputSize, std::uint8_t*& output,
                              std::uint32_t& outputSize);

private:
    void resetState();

    std::uint8_t m_ring[kLZSSWindow + kLZSSMaxMatch - 1];
    std::uint32_t m_writePosition;
    std::uint32_t m_flags;
    std::uint8_t m_heldByte;
    bool m_held;
    std::uint32_t m_copyCount;
    std::uint32_t m_copyPosition;
};

// The encoder finds matches in binary trees keyed on the next 18 bytes. Its
// output does not depend on how input and output are split across calls.
template <class Base>
class VoLZSSCompress : public Base {
public:
    VoLZSSCompress() { resetState(); }
    VOerrno resetInternal() override;
    VOerrno transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;
    VOerrno flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) override;

    // A null input is the flush.
    VOerrno compressSegment(const std::uint8_t*& input, std::uint32_t& inputSize, std::uint8_t*& output,
                            std::uint32_t& outputSize);
    void insertNode(std::uint32_t position, std::uint32_t* matchPosition, std::uint32_t* matchLength);
    void deleteNode(std::uint32_t position);

private:
    void resetState();
    bool writeCode(std::uint8_t*& output, std::uint32_t& outputSize);

    std::uint8_t m_text[kLZSSWindow + kLZSSMaxMatch - 1];
    std::uint16_t m_left[kLZSSWindow + 1];
    std::uint16_t m_right[kLZSSWindow + 1 + 256];
    std::uint16_t m_parent[kLZSSWindow + 1];
    std::uint8_t m_code[17];
    std::uint32_t m_codeFill;
    std::uint32_t m_codeWritten;
    std::uint32_t m_mask;
    std::uint32_t m_r;
    std::uint32_t m_s;
    std::uint32_t m_lookAhead;
    std::uint32_t m_gathered;
    bool m_started;
    bool m_finished;
    std::uint32_t m_matchPosition;
    std::uint32_t m_matchLength;
    std::uint32_t m_owed;
};

extern template class VoCopy<VoTransformSource>;
extern template class VoAESEncrypt<VoTransformSource>;
extern template class VoAESDecrypt<VoTransformSource>;
extern template class VoZlibCompress<VoTransformSource>;
extern template class VoZlibDecompress<VoTransformSource>;
extern template class VoLZMACompress<VoTransformSource>;
extern template class VoLZMADecompress<VoTransformSource>;
extern template class VoLZSSCompress<VoTransformSource>;
extern template class VoLZSSDecompress<VoTransformSource>;

}  // namespace vorn::Transform
