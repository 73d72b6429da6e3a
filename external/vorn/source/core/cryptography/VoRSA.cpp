#include "core/cryptography/VoRSA.h"

#include <cstring>

#include "core/kernel/VoStreamMemory.h"

namespace vorn {

VOerrno VoRSAPublicKey::deserialise(VoIStream& stream) {
    VoErrnoCatch caught;
    unsigned char word[4];
    if (stream.read(word, 4) != VO_EOK) return caught.m_errno;
    const std::uint32_t value =
        std::uint32_t{word[3]} << 24 | std::uint32_t{word[2]} << 16 | std::uint32_t{word[1]} << 8 | word[0];
    bool swap = false;
    if (value == kMagicSwapped) {
        swap = true;
    } else if (value != kMagic) {
        return voErrnoSilent(VO_EFTYPE);
    }
    magic = kMagic;
    if (modulus.deserialise(stream, swap) == VO_EOK) exponent.deserialise(stream, swap);
    return caught.m_errno;
}

VOerrno VoRSAPublicKey::deserialise(const unsigned char* data) {
    if (!data) return voErrnoSilent(VO_EINVAL);
    VoStreamMemoryRO stream(data, kMaxSerialisedSize);
    return deserialise(stream);
}

VoRSAEncrypt::VoRSAEncrypt(const VoRSAPublicKey& key) : m_key(&key) {}

unsigned long VoRSAEncrypt::getBlockSize() const {
    const std::int32_t bits = m_key->modulus.getBits();
    const unsigned long magnitude = static_cast<unsigned long>(bits < 0 ? -bits : bits);
    if (magnitude == 0) return 0;
    return ((magnitude - 1) / 8 + 1) & ~1ul;
}

unsigned long VoRSAEncrypt::getOverhead(unsigned long length) const {
    const unsigned long block = getBlockSize();
    return 8 + (block ? 2 * (length / block) : 0);
}

VOerrno VoRSAEncrypt::usePublicKey(const VoBigIntStatic<2048>& input, VoBigIntStatic<2048>& output) const {
    const VOerrno result = voModularPower(input, output, m_key->exponent, m_key->modulus);
    if (result == VO_EOK) output.countBits();
    return result;
}

VOerrno VoRSAEncrypt::encrypt(VoIStream& input, unsigned long length, unsigned long* written) {
    if (!input.canRead() || !m_stream->canWrite()) return voErrnoSilent(VO_EIO);
    const unsigned long block = getBlockSize();
    // A modulus under 16 bits gives no block to carry data in.
    if (block == 0 && length) return voErrnoSilent(VO_EINVAL);
    unsigned char header[8];
    for (int i = 0; i < 8; ++i) header[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(length) >> (8 * i));
    if (m_stream->write(header, 8) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
    unsigned long total = 8;
    unsigned char bytes[2048 / 8 + 2];
    for (unsigned long done = 0; done < length;) {
        const unsigned long take = length - done < block ? length - done : block;
        std::memset(bytes, 0, sizeof bytes);
        if (input.read(bytes, take) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        m_block.setByteArray(bytes, static_cast<std::uint32_t>(take));
        // A block not below the modulus cannot be raised: the call fails
        // rather than write a block that would not open again.
        if (const VOerrno refused = usePublicKey(m_block, m_result)) {
            m_block.setZero();
            m_result.setZero();
            return refused;
        }
        m_result.getByteArray(bytes, static_cast<std::uint32_t>(block + 2));
        if (m_stream->write(bytes, block + 2) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        total += block + 2;
        done += take;
        m_block.setZero();
        m_result.setZero();
    }
    if (written) *written = total;
    return VO_EOK;
}

VOerrno VoRSAEncrypt::encrypt(const void* data, unsigned long length, unsigned long* written) {
    if (!data && length) return voErrnoSilent(VO_EINVAL);
    VoStreamMemoryRO input(data, length);
    return encrypt(input, length, written);
}

VOerrno VoRSAEncrypt::encrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                              unsigned long* written) {
    if (!output) return voErrnoSilent(VO_EINVAL);
    VoStreamMemory sink(output, outputSize);
    VoIStream* const previous = m_stream;
    m_stream = &sink;
    const VOerrno result = encrypt(data, length, written);
    m_stream = previous;
    return result;
}

}  // namespace vorn
