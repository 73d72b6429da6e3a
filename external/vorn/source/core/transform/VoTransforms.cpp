// Copy, AES, raw deflate and raw LZMA steps, and their codec contexts.

#include "core/transform/VoTransforms.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <new>

#include <lzma/LzmaDec.h>
#include <lzma/LzmaEnc.h>

#include "core/memory/VoIAllocPool.h"

namespace vorn::Transform {

// ---------------------------------------------------------------- contexts

struct VoZlibContext {
    z_stream stream;
    VoIAllocPool* pool;

    // zlib keeps pointers and words in what it asks for: give it aligned
    // memory, and refuse a size that does not fit rather than wrap.
    static voidpf alloc(voidpf opaque, uInt items, uInt size) {
        const std::size_t bytes = static_cast<std::size_t>(items) * size;
        if (size != 0 && bytes / size != items) return Z_NULL;
        return static_cast<VoIAllocPool*>(opaque)->allocate(bytes, alignof(std::max_align_t));
    }
    static void free(voidpf opaque, voidpf address) {
        if (address) static_cast<VoIAllocPool*>(opaque)->deallocate(address);
    }
};

struct VoZlibEncodeContext : VoZlibContext {};
struct VoZlibDecodeContext : VoZlibContext {};

struct VoLZMAContext {
    ISzAlloc allocator;  // first: the SDK hands it back to the callbacks
    VoIAllocPool* pool;

    static void* alloc(void* self, size_t size) {
        if (size == 0) return nullptr;
        return static_cast<VoLZMAContext*>(self)->pool->allocate(size, alignof(std::max_align_t));
    }
    static void free(void* self, void* address) {
        if (address) static_cast<VoLZMAContext*>(self)->pool->deallocate(address);
    }
};

struct VoLZMAEncodeContext : VoLZMAContext {
    CLzmaEncHandle encoder;
    CLzmaEncProps properties;
};

struct VoLZMADecodeContext : VoLZMAContext {
    CLzmaDec decoder;
    std::uint32_t dictionarySize;
    ELzmaStatus status;
    bool used;
};

namespace {

template <class Context>
Context* makeContext(VoIAllocPool& pool) {
    void* memory = pool.allocate(sizeof(Context), 8);
    if (!memory) return nullptr;
    std::memset(memory, 0, sizeof(Context));
    return new (memory) Context;
}

template <class Context>
void freeContext(Context* context) {
    if (!context) return;
    VoIAllocPool* pool = context->pool;
    context->~Context();
    pool->deallocate(context);
}

bool isContextDictionarySize(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

VOerrno voZlibInitialiseEncoder(VoZlibEncodeContext*& context, VoIAllocPool& pool, std::int32_t level,
                                std::int32_t windowBits, std::int32_t memoryLevel, ZLibCompressionType format) {
    if (level < -1 || level > 9 || windowBits < 8 || windowBits > 15 || memoryLevel < 1 || memoryLevel > 9 ||
        format < 0 || format > 3)
        return voErrnoSilent(VO_EINVAL);
    int bits = windowBits;
    if (format == ZLIB_COMPRESSION_RAW) bits = -windowBits;
    if (format == ZLIB_COMPRESSION_GZIP) bits = windowBits + 16;
    context = makeContext<VoZlibEncodeContext>(pool);
    if (!context) return voErrnoSilent(VO_ENOMEM);
    context->pool = &pool;
    context->stream.zalloc = &VoZlibContext::alloc;
    context->stream.zfree = &VoZlibContext::free;
    context->stream.opaque = &pool;
    // deflateInit2 passes the version of the zlib.h it was built against.
    const int result = deflateInit2(&context->stream, level, Z_DEFLATED, bits, memoryLevel, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        freeContext(context);
        context = nullptr;
        return voErrnoSilent(result == Z_MEM_ERROR ? VO_ENOMEM : VO_EINVAL);
    }
    return VO_EOK;
}

VOerrno voZlibInitialiseDecoder(VoZlibDecodeContext*& context, VoIAllocPool& pool, std::int32_t windowBits,
                                ZLibCompressionType format) {
    if (windowBits < 8 || windowBits > 15) return voErrnoSilent(VO_EINVAL);
    int bits = windowBits;
    switch (format) {
        case ZLIB_COMPRESSION_RAW: bits = -windowBits; break;
        case ZLIB_COMPRESSION_ZLIB: break;
        case ZLIB_COMPRESSION_GZIP: bits = windowBits + 16; break;
        case ZLIB_COMPRESSION_AUTO: bits = windowBits + 32; break;
        default: return voErrnoSilent(VO_EINVAL);
    }
    context = makeContext<VoZlibDecodeContext>(pool);
    if (!context) return voErrnoSilent(VO_ENOMEM);
    context->pool = &pool;
    context->stream.zalloc = &VoZlibContext::alloc;
    context->stream.zfree = &VoZlibContext::free;
    context->stream.opaque = &pool;
    int result = inflateInit2(&context->stream, bits);
    if (result != Z_OK) {
        freeContext(context);
        context = nullptr;
        return voErrnoSilent(result == Z_MEM_ERROR ? VO_ENOMEM : VO_EINVAL);
    }
    // zlib takes its window on the first output; decoding one byte now keeps
    // that allocation out of the requests (resets keep the window).
    static const Bytef kOneByte[] = {0x4B, 0x04, 0x00};  // raw deflate of "a"
    Bytef byte = 0;
    result = inflateReset2(&context->stream, -windowBits);
    if (result == Z_OK) {
        context->stream.next_in = const_cast<Bytef*>(kOneByte);
        context->stream.avail_in = sizeof kOneByte;
        context->stream.next_out = &byte;
        context->stream.avail_out = 1;
        result = inflate(&context->stream, Z_NO_FLUSH);  // Z_FINISH would skip the window
        if (result == Z_STREAM_END) result = inflateReset2(&context->stream, bits);
    }
    if (result != Z_OK) {
        voZlibDeinitialiseDecoder(*context);
        context = nullptr;
        return voErrnoSilent(result == Z_MEM_ERROR ? VO_ENOMEM : VO_EINVAL);
    }
    return VO_EOK;
}

VOerrno voZlibDeinitialiseEncoder(VoZlibEncodeContext& context) {
    deflateEnd(&context.stream);
    freeContext(&context);
    return VO_EOK;
}

VOerrno voZlibDeinitialiseDecoder(VoZlibDecodeContext& context) {
    inflateEnd(&context.stream);
    freeContext(&context);
    return VO_EOK;
}

VOerrno voZlibResetEncoder(VoZlibEncodeContext& context) {
    return deflateReset(&context.stream) == Z_OK ? VO_EOK : voErrnoSilent(VO_EINVAL);
}

VOerrno voZlibResetDecoder(VoZlibDecodeContext& context) {
    return inflateReset(&context.stream) == Z_OK ? VO_EOK : voErrnoSilent(VO_EINVAL);
}

namespace {

// Points the stream at the buffers, runs one call and reports what moved.
template <class Run>
int runZlib(z_stream& stream, void* output, std::uint32_t& outputSize, const void* input, std::uint32_t& inputSize,
            Run run) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = input ? inputSize : 0;
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = output ? outputSize : 0;
    const uInt inBefore = stream.avail_in, outBefore = stream.avail_out;
    const int result = run(stream, stream.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    inputSize = inBefore - stream.avail_in;
    outputSize = outBefore - stream.avail_out;
    return result;
}

VOerrno encodeResult(int result, bool inputGiven) {
    if (result == Z_STREAM_END) return inputGiven ? voErrnoSilent(VO_EDOOFUS) : VO_EOK;
    if (result == Z_OK) return inputGiven ? VO_EOK : voErrnoSilent(VO_ENOBUFS);
    return voErrnoSilent(VO_EINVAL);
}

VOerrno decodeResult(int result) {
    if (result == Z_OK || result == Z_STREAM_END) return VO_EOK;
    if (result == Z_MEM_ERROR) return voErrnoSilent(VO_ENOMEM);
    return voErrnoSilent(VO_EINVAL);
}

}  // namespace

VOerrno voZlibEncode(VoZlibEncodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t& inputSize) {
    const bool inputGiven = input && inputSize != 0;
    const int result = runZlib(context.stream, output, outputSize, input, inputSize,
                               [](z_stream& s, int flush) { return deflate(&s, flush); });
    return encodeResult(result, inputGiven);
}

VOerrno voZlibDecode(VoZlibDecodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t& inputSize) {
    // Never Z_FINISH: with it inflate answers Z_BUF_ERROR whenever the output
    // fills before the end, though it made progress. Without input and
    // without progress Z_BUF_ERROR still means the stream was cut.
    const int result = runZlib(context.stream, output, outputSize, input, inputSize,
                               [](z_stream& s, int) { return inflate(&s, Z_NO_FLUSH); });
    return decodeResult(result);
}

VOerrno voLZMAInitialiseDecoder(VoLZMADecodeContext*& context, VoIAllocPool& pool, std::uint32_t dictionarySize) {
    if (!isContextDictionarySize(dictionarySize)) return voErrnoSilent(VO_EINVAL);
    context = makeContext<VoLZMADecodeContext>(pool);
    if (!context) return voErrnoSilent(VO_ENOMEM);
    context->pool = &pool;
    context->allocator.Alloc = &VoLZMAContext::alloc;
    context->allocator.Free = &VoLZMAContext::free;
    LzmaDec_Construct(&context->decoder);
    // lc 3, lp 0, pb 2 and the dictionary size, as the SDK's five bytes.
    const Byte properties[LZMA_PROPS_SIZE] = {
        static_cast<Byte>((2 * 5 + 0) * 9 + 3), static_cast<Byte>(dictionarySize),
        static_cast<Byte>(dictionarySize >> 8), static_cast<Byte>(dictionarySize >> 16),
        static_cast<Byte>(dictionarySize >> 24)};
    const SRes result = LzmaDec_Allocate(&context->decoder, properties, LZMA_PROPS_SIZE, &context->allocator);
    if (result != SZ_OK) {
        LzmaDec_Free(&context->decoder, &context->allocator);
        freeContext(context);
        context = nullptr;
        return voErrnoSilent(result == SZ_ERROR_MEM ? VO_ENOMEM : VO_EINVAL);
    }
    context->dictionarySize = dictionarySize;
    LzmaDec_Init(&context->decoder);
    context->status = LZMA_STATUS_NOT_SPECIFIED;
    context->used = false;
    return VO_EOK;
}

VOerrno voLZMADeinitialiseDecoder(VoLZMADecodeContext& context) {
    LzmaDec_Free(&context.decoder, &context.allocator);
    freeContext(&context);
    return VO_EOK;
}

VOerrno voLZMAInitialiseEncoder(VoLZMAEncodeContext*& context, VoIAllocPool& pool, std::uint32_t dictionarySize) {
    if (!isContextDictionarySize(dictionarySize)) return voErrnoSilent(VO_EINVAL);
    context = makeContext<VoLZMAEncodeContext>(pool);
    if (!context) return voErrnoSilent(VO_ENOMEM);
    context->pool = &pool;
    context->allocator.Alloc = &VoLZMAContext::alloc;
    context->allocator.Free = &VoLZMAContext::free;
    context->encoder = nullptr;
    LzmaEncProps_Init(&context->properties);  // level 5, the rest defaults
    context->properties.dictSize = dictionarySize;
    return VO_EOK;
}

VOerrno voLZMADeinitialiseEncoder(VoLZMAEncodeContext& context) {
    freeContext(&context);
    return VO_EOK;
}

VOerrno voLZMAEncode(VoLZMAEncodeContext& context, void* output, std::uint32_t& outputSize, const void* input,
                     std::uint32_t inputSize) {
    if (!output || outputSize == 0 || (!input && inputSize != 0)) return voErrnoSilent(VO_EINVAL);
    context.encoder = LzmaEnc_Create(&context.allocator);
    if (!context.encoder) return voErrnoSilent(VO_ENOMEM);
    SRes result = LzmaEnc_SetProps(context.encoder, &context.properties);
    SizeT written = outputSize;
    static const Byte kNothing = 0;
    if (result == SZ_OK)
        result = LzmaEnc_MemEncode(context.encoder, static_cast<Byte*>(output), &written,
                                   input ? static_cast<const Byte*>(input) : &kNothing, inputSize, 1, nullptr,
                                   &context.allocator, &context.allocator);
    LzmaEnc_Destroy(context.encoder, &context.allocator, &context.allocator);
    context.encoder = nullptr;
    if (result == SZ_ERROR_MEM) return voErrnoSilent(VO_ENOMEM);
    if (result != SZ_OK) return voErrnoSilent(VO_EINVAL);
    outputSize = static_cast<std::uint32_t>(written);
    return VO_EOK;
}

// ---------------------------------------------------------------- copy

template <class Base>
VOerrno VoCopy<Base>::resetInternal() {
    return VO_EOK;
}

template <class Base>
VOerrno VoCopy<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    const std::uint32_t n = outputSize < this->m_remaining ? outputSize : this->m_remaining;
    if (n) std::memcpy(output, this->m_cursor, n);
    this->consume(n);
    produced = n;
    return VO_EOK;
}

template <class Base>
VOerrno VoCopy<Base>::flushInput(void*, std::uint32_t, std::uint32_t& produced) {
    produced = 0;
    return VO_EOK;
}

// ---------------------------------------------------------------- AES

namespace {

template <class Block>
VOerrno aesBlocks(const VoAESKey* key, const std::uint8_t*& cursor, std::uint32_t remaining, void* output,
                  std::uint32_t outputSize, std::uint32_t& produced, Block block) {
    if (!key || !key->isValid()) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0 || remaining == 0 || remaining % 16 != 0) return voErrnoSilent(VO_EINVAL);
    const std::uint32_t blocks = (remaining < outputSize ? remaining : outputSize) / 16;
    // An output shorter than one block can never take any.
    if (blocks == 0) return voErrnoSilent(VO_ENOBUFS);
    auto* out = static_cast<std::uint8_t*>(output);
    for (std::uint32_t b = 0; b < blocks; ++b) block(*key, cursor + 16 * b, out + 16 * b);
    produced = blocks * 16;
    return VO_EOK;
}

}  // namespace

template <class Base>
VOerrno VoAESEncrypt<Base>::resetInternal() {
    return VO_EOK;
}

template <class Base>
VOerrno VoAESEncrypt<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    const VOerrno result =
        aesBlocks(m_key, this->m_cursor, this->m_remaining, output, outputSize, produced, &rijndaelEncrypt);
    if (result == VO_EOK) this->consume(produced);
    return result;
}

template <class Base>
VOerrno VoAESEncrypt<Base>::flushInput(void*, std::uint32_t, std::uint32_t& produced) {
    produced = 0;
    return VO_EOK;
}

template <class Base>
VOerrno VoAESDecrypt<Base>::resetInternal() {
    return VO_EOK;
}

template <class Base>
VOerrno VoAESDecrypt<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    const VOerrno result =
        aesBlocks(m_key, this->m_cursor, this->m_remaining, output, outputSize, produced, &rijndaelDecrypt);
    if (result == VO_EOK) this->consume(produced);
    return result;
}

template <class Base>
VOerrno VoAESDecrypt<Base>::flushInput(void*, std::uint32_t, std::uint32_t& produced) {
    produced = 0;
    return VO_EOK;
}

// ---------------------------------------------------------------- zlib

template <class Base>
VoZlibCompress<Base>::~VoZlibCompress() {
    if (m_context) voZlibDeinitialiseEncoder(*m_context);
}

template <class Base>
VOerrno VoZlibCompress<Base>::resetInternal() {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    return voZlibResetEncoder(*m_context);
}

template <class Base>
VOerrno VoZlibCompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t in = this->m_remaining, out = outputSize;
    const int result = runZlib(m_context->stream, output, out, this->m_cursor, in,
                               [](z_stream& s, int) { return deflate(&s, Z_NO_FLUSH); });
    if (result != Z_OK) return result == Z_STREAM_END ? voErrnoSilent(VO_EDOOFUS) : voErrnoSilent(VO_EINVAL);
    this->consume(in);
    produced = out;
    return VO_EOK;
}

template <class Base>
VOerrno VoZlibCompress<Base>::flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t in = 0, out = outputSize;
    const VOerrno result = voZlibEncode(*m_context, output, out, nullptr, in);
    if (result != VO_EOK) return result;
    produced = out;
    return VO_EOK;
}

template <class Base>
VoZlibDecompress<Base>::~VoZlibDecompress() {
    if (m_context) voZlibDeinitialiseDecoder(*m_context);
}

template <class Base>
VOerrno VoZlibDecompress<Base>::resetInternal() {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    return voZlibResetDecoder(*m_context);
}

template <class Base>
VOerrno VoZlibDecompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t in = this->m_remaining, out = outputSize;
    const int result = runZlib(m_context->stream, output, out, this->m_cursor, in,
                               [](z_stream& s, int) { return inflate(&s, Z_NO_FLUSH); });
    const VOerrno error = decodeResult(result);
    if (error != VO_EOK) return error;
    this->consume(in);
    produced = out;
    return VO_EOK;
}

template <class Base>
VOerrno VoZlibDecompress<Base>::flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t in = 0, out = outputSize;
    const VOerrno result = voZlibDecode(*m_context, output, out, nullptr, in);
    if (result != VO_EOK) return result;
    produced = out;
    return VO_EOK;
}

// ---------------------------------------------------------------- LZMA

template <class Base>
VoLZMACompress<Base>::~VoLZMACompress() {
    if (m_context) voLZMADeinitialiseEncoder(*m_context);
}

template <class Base>
VOerrno VoLZMACompress<Base>::resetInternal() {
    return VO_EOK;
}

template <class Base>
VOerrno VoLZMACompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t out = outputSize;
    const VOerrno result = voLZMAEncode(*m_context, output, out, this->m_cursor, this->m_remaining);
    if (result != VO_EOK) return result;
    this->consume(this->m_remaining);
    produced = out;
    return VO_EOK;
}

template <class Base>
VoLZMADecompress<Base>::~VoLZMADecompress() {
    if (m_context) voLZMADeinitialiseDecoder(*m_context);
}

template <class Base>
VOerrno VoLZMADecompress<Base>::resetInternal() {
    if (m_context && m_context->used) {
        LzmaDec_Init(&m_context->decoder);
        m_context->status = LZMA_STATUS_NOT_SPECIFIED;
        m_context->used = false;
    }
    return VO_EOK;
}

template <class Base>
VOerrno VoLZMADecompress<Base>::decode(std::uint8_t* output, std::uint32_t outputSize, std::uint32_t& produced) {
    CLzmaDec& decoder = m_context->decoder;
    static const Byte kNothing = 0;
    const Byte* input = this->m_remaining ? this->m_cursor : &kNothing;
    std::uint32_t consumed = 0;
    produced = 0;
    m_context->used = true;
    for (;;) {
        if (decoder.dicPos == decoder.dicBufSize) decoder.dicPos = 0;  // the dictionary is a ring
        const SizeT start = decoder.dicPos;
        const SizeT space = outputSize - produced;
        const SizeT limit = decoder.dicBufSize - start < space ? decoder.dicBufSize : start + space;
        SizeT used = this->m_remaining - consumed;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, input + consumed, &used, LZMA_FINISH_ANY, &status);
        if (result != SZ_OK) return voErrnoSilent(VO_EINVAL);
        m_context->status = status;
        consumed += static_cast<std::uint32_t>(used);
        const SizeT decoded = decoder.dicPos - start;
        if (decoded) std::memcpy(output + produced, decoder.dic + start, decoded);
        produced += static_cast<std::uint32_t>(decoded);
        if (decoded == 0 || produced == outputSize) break;
    }
    this->consume(consumed);
    return VO_EOK;
}

template <class Base>
VOerrno VoLZMADecompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    return decode(static_cast<std::uint8_t*>(output), outputSize, produced);
}

template <class Base>
VOerrno VoLZMADecompress<Base>::flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!m_context) return voErrnoSilent(VO_EPERM);
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    if (!m_context->used) {
        produced = 0;
        return VO_EOK;
    }
    const VOerrno result = decode(static_cast<std::uint8_t*>(output), outputSize, produced);
    if (result != VO_EOK) return result;
    // Nothing more to give while the stream wants more: it was cut short.
    if (produced == 0 && m_context->status == LZMA_STATUS_NEEDS_MORE_INPUT) return voErrnoSilent(VO_EINVAL);
    return VO_EOK;
}

template class VoCopy<VoTransformSource>;
template class VoAESEncrypt<VoTransformSource>;
template class VoAESDecrypt<VoTransformSource>;
template class VoZlibCompress<VoTransformSource>;
template class VoZlibDecompress<VoTransformSource>;
template class VoLZMACompress<VoTransformSource>;
template class VoLZMADecompress<VoTransformSource>;

}  // namespace vorn::Transform
