#include "core/cryptography/VoAES.h"

#include <cstring>

#include "core/kernel/VoRandom.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/kernel/VoString.h"

namespace vorn {

namespace {

// The round tables are built at compile time from the S-box, which is itself
// derived from inversion in GF(2^8) and the affine map.
constexpr std::uint8_t rotl8(std::uint8_t x, int shift) {
    return static_cast<std::uint8_t>((x << shift) | (x >> (8 - shift)));
}

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return product;
}

struct SBoxes {
    std::uint8_t forward[256];
    std::uint8_t inverse[256];
};

constexpr SBoxes makeSBoxes() {
    SBoxes boxes{};
    std::uint8_t p = 1, q = 1;
    do {
        // p runs over the powers of 3, q over those of its inverse 0xF6.
        p = static_cast<std::uint8_t>(p ^ (p << 1) ^ ((p & 0x80) ? 0x1B : 0));
        q = static_cast<std::uint8_t>(q ^ (q << 1));
        q = static_cast<std::uint8_t>(q ^ (q << 2));
        q = static_cast<std::uint8_t>(q ^ (q << 4));
        if (q & 0x80) q ^= 0x09;
        const std::uint8_t x =
            static_cast<std::uint8_t>(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
        boxes.forward[p] = x;
    } while (p != 1);
    boxes.forward[0] = 0x63;
    for (int i = 0; i < 256; ++i) boxes.inverse[boxes.forward[i]] = static_cast<std::uint8_t>(i);
    return boxes;
}

constexpr SBoxes kBoxes = makeSBoxes();

struct Table {
    std::uint32_t word[256];
};

constexpr std::uint32_t ror(std::uint32_t x, int bits) { return (x >> bits) | (x << (32 - bits)); }

constexpr std::uint32_t column(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

constexpr Table makeTe(int rotation) {
    Table t{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = kBoxes.forward[i];
        const std::uint32_t w = column(gmul(s, 2), s, s, gmul(s, 3));
        t.word[i] = rotation ? ror(w, rotation) : w;
    }
    return t;
}

constexpr Table makeTd(int rotation) {
    Table t{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = kBoxes.inverse[i];
        const std::uint32_t w = column(gmul(s, 0x0E), gmul(s, 0x09), gmul(s, 0x0D), gmul(s, 0x0B));
        t.word[i] = rotation ? ror(w, rotation) : w;
    }
    return t;
}

constexpr Table makeLast(const std::uint8_t* box) {
    Table t{};
    for (int i = 0; i < 256; ++i) t.word[i] = std::uint32_t{box[i]} * 0x01010101u;
    return t;
}

constexpr Table s_Te0 = makeTe(0), s_Te1 = makeTe(8), s_Te2 = makeTe(16), s_Te3 = makeTe(24);
constexpr Table s_Te4 = makeLast(kBoxes.forward);
constexpr Table s_Td0 = makeTd(0), s_Td1 = makeTd(8), s_Td2 = makeTd(16), s_Td3 = makeTd(24);
constexpr Table s_Td4 = makeLast(kBoxes.inverse);
constexpr std::uint32_t s_rcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                      0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

static_assert(kBoxes.forward[0x53] == 0xED && kBoxes.inverse[0xED] == 0x53, "S-box");

inline std::uint32_t load32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

inline void store32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

inline std::uint8_t byteOf(std::uint32_t w, int shift) { return static_cast<std::uint8_t>(w >> shift); }

constexpr unsigned long kChunk = 128;
constexpr unsigned long kHeader = 8;

unsigned long paddedLength(unsigned long length) { return (length + 15) / 16 * 16; }

void storeLength(unsigned char* header, std::uint64_t length) {
    for (int i = 0; i < 8; ++i) header[i] = static_cast<unsigned char>(length >> (8 * i));
}

std::uint64_t loadLength(const unsigned char* header) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) length = (length << 8) | header[i];
    return length;
}

}  // namespace

// ---------------------------------------------------------------- keys

int VoAESKey::rijndaelKeySetupEnc(unsigned int* rk, const unsigned char* key, unsigned long bits) {
    int words = 0, rounds = 0;
    switch (bits) {
    case 128: words = 4, rounds = 10; break;
    case 192: words = 6, rounds = 12; break;
    case 256: words = 8, rounds = 14; break;
    default: return 0;
    }
    for (int i = 0; i < words; ++i) rk[i] = load32(key + 4 * i);
    const int total = 4 * (rounds + 1);
    for (int i = words; i < total; ++i) {
        std::uint32_t t = rk[i - 1];
        if (i % words == 0) {
            t = (s_Te4.word[byteOf(t, 16)] & 0xFF000000u) ^ (s_Te4.word[byteOf(t, 8)] & 0x00FF0000u) ^
                (s_Te4.word[byteOf(t, 0)] & 0x0000FF00u) ^ (s_Te4.word[byteOf(t, 24)] & 0x000000FFu) ^
                s_rcon[i / words - 1];
        } else if (words > 6 && i % words == 4) {
            t = (s_Te4.word[byteOf(t, 24)] & 0xFF000000u) ^ (s_Te4.word[byteOf(t, 16)] & 0x00FF0000u) ^
                (s_Te4.word[byteOf(t, 8)] & 0x0000FF00u) ^ (s_Te4.word[byteOf(t, 0)] & 0x000000FFu);
        }
        rk[i] = rk[i - words] ^ t;
    }
    return rounds;
}

int VoAESKey::rijndaelKeySetupDec(unsigned int* rk, const unsigned char* key, unsigned long bits) {
    const int rounds = rijndaelKeySetupEnc(rk, key, bits);
    if (!rounds) return 0;
    for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t t = rk[i + k];
            rk[i + k] = rk[j + k];
            rk[j + k] = t;
        }
    }
    // Td0[S[x]] is the inverse MixColumns of a column holding x alone.
    for (int i = 4; i < 4 * rounds; ++i) {
        const std::uint32_t w = rk[i];
        rk[i] = s_Td0.word[s_Te4.word[byteOf(w, 24)] & 0xFF] ^ s_Td1.word[s_Te4.word[byteOf(w, 16)] & 0xFF] ^
                s_Td2.word[s_Te4.word[byteOf(w, 8)] & 0xFF] ^ s_Td3.word[s_Te4.word[byteOf(w, 0)] & 0xFF];
    }
    return rounds;
}

VOerrno VoAESKey::makeKey(VoAESKeyData* data, bool decrypt, unsigned long bits, const char* keyText) {
    if (!data) return voErrnoSilent(VO_EINVAL);
    if (bits != 128 && bits != 192 && bits != 256) return voErrnoSilent(VO_EFTYPE);
    data->direction = decrypt;
    data->keyLength = bits;
    const unsigned long digits = bits / 4;
    if (keyText) {
        // Stop at the terminator: a short text is refused below, never over-read.
        unsigned long i = 0;
        for (; i < digits && keyText[i]; ++i) data->keyText[i] = keyText[i];
        for (; i < digits; ++i) data->keyText[i] = 0;
        data->keyText[digits] = 0;
    }
    unsigned char key[32];
    for (unsigned long i = 0; i < bits / 8; ++i) {
        const int high = voHexDigitValue(data->keyText[2 * i]);
        const int low = voHexDigitValue(data->keyText[2 * i + 1]);
        if (high < 0 || low < 0) return voErrnoSilent(VO_EFTYPE);
        key[i] = static_cast<unsigned char>(high << 4 | low);
    }
    data->rounds = decrypt ? rijndaelKeySetupDec(data->roundKeys, key, bits)
                           : rijndaelKeySetupEnc(data->roundKeys, key, bits);
    rijndaelKeySetupEnc(data->encryptRoundKeys, key, bits);
    return VO_EOK;
}

VOerrno VoAESKey::setKey(const char* keyText) {
    if (!keyText) return voErrnoSilent(VO_EINVAL);
    const VOerrno result = makeKey(&m_encrypt, false, 256, keyText);
    if (result != VO_EOK) return result;
    return makeKey(&m_decrypt, true, 256, keyText);
}

VOerrno VoAESKey::setKey(const VoStringBase& keyText) { return setKey(keyText.c_str()); }

VOerrno VoAESKey::generateKey(unsigned int seed) {
    static constexpr char kDigits[] = "0123456789ABCDE";
    VoRandom random(seed);
    char text[kMaxKeyTextLength + 1];
    for (int i = 0; i < kMaxKeyTextLength; ++i) text[i] = kDigits[random.rand() % 15];
    text[kMaxKeyTextLength] = 0;
    const VOerrno result = makeKey(&m_encrypt, false, 256, text);
    if (result != VO_EOK) return result;
    return makeKey(&m_decrypt, true, 256, text);
}

VOerrno VoAESKey::getKey(char* output) const {
    if (!output) return voErrnoSilent(VO_EINVAL);
    unsigned long digits = static_cast<unsigned long>(m_encrypt.keyLength / 4);
    if (digits > kMaxKeyTextLength) digits = kMaxKeyTextLength;
    std::memcpy(output, m_encrypt.keyText, digits);
    return VO_EOK;
}

// ---------------------------------------------------------------- blocks

void VoAESEncrypt::rijndaelEncrypt(const unsigned int* rk, int rounds, const unsigned char* in, unsigned char* out) {
    std::uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
    std::uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = s_Te0.word[byteOf(s0, 24)] ^ s_Te1.word[byteOf(s1, 16)] ^
                                 s_Te2.word[byteOf(s2, 8)] ^ s_Te3.word[byteOf(s3, 0)] ^ rk[0];
        const std::uint32_t t1 = s_Te0.word[byteOf(s1, 24)] ^ s_Te1.word[byteOf(s2, 16)] ^
                                 s_Te2.word[byteOf(s3, 8)] ^ s_Te3.word[byteOf(s0, 0)] ^ rk[1];
        const std::uint32_t t2 = s_Te0.word[byteOf(s2, 24)] ^ s_Te1.word[byteOf(s3, 16)] ^
                                 s_Te2.word[byteOf(s0, 8)] ^ s_Te3.word[byteOf(s1, 0)] ^ rk[2];
        const std::uint32_t t3 = s_Te0.word[byteOf(s3, 24)] ^ s_Te1.word[byteOf(s0, 16)] ^
                                 s_Te2.word[byteOf(s1, 8)] ^ s_Te3.word[byteOf(s2, 0)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key) {
        return (s_Te4.word[byteOf(a, 24)] & 0xFF000000u) ^ (s_Te4.word[byteOf(b, 16)] & 0x00FF0000u) ^
               (s_Te4.word[byteOf(c, 8)] & 0x0000FF00u) ^ (s_Te4.word[byteOf(d, 0)] & 0x000000FFu) ^ key;
    };
    store32(out, last(s0, s1, s2, s3, rk[0]));
    store32(out + 4, last(s1, s2, s3, s0, rk[1]));
    store32(out + 8, last(s2, s3, s0, s1, rk[2]));
    store32(out + 12, last(s3, s0, s1, s2, rk[3]));
}

void VoAESDecrypt::rijndaelDecrypt(const unsigned int* rk, int rounds, const unsigned char* in, unsigned char* out) {
    std::uint32_t s0 = load32(in) ^ rk[0], s1 = load32(in + 4) ^ rk[1];
    std::uint32_t s2 = load32(in + 8) ^ rk[2], s3 = load32(in + 12) ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        const std::uint32_t t0 = s_Td0.word[byteOf(s0, 24)] ^ s_Td1.word[byteOf(s3, 16)] ^
                                 s_Td2.word[byteOf(s2, 8)] ^ s_Td3.word[byteOf(s1, 0)] ^ rk[0];
        const std::uint32_t t1 = s_Td0.word[byteOf(s1, 24)] ^ s_Td1.word[byteOf(s0, 16)] ^
                                 s_Td2.word[byteOf(s3, 8)] ^ s_Td3.word[byteOf(s2, 0)] ^ rk[1];
        const std::uint32_t t2 = s_Td0.word[byteOf(s2, 24)] ^ s_Td1.word[byteOf(s1, 16)] ^
                                 s_Td2.word[byteOf(s0, 8)] ^ s_Td3.word[byteOf(s3, 0)] ^ rk[2];
        const std::uint32_t t3 = s_Td0.word[byteOf(s3, 24)] ^ s_Td1.word[byteOf(s2, 16)] ^
                                 s_Td2.word[byteOf(s1, 8)] ^ s_Td3.word[byteOf(s0, 0)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t key) {
        return (s_Td4.word[byteOf(a, 24)] & 0xFF000000u) ^ (s_Td4.word[byteOf(b, 16)] & 0x00FF0000u) ^
               (s_Td4.word[byteOf(c, 8)] & 0x0000FF00u) ^ (s_Td4.word[byteOf(d, 0)] & 0x000000FFu) ^ key;
    };
    store32(out, last(s0, s3, s2, s1, rk[0]));
    store32(out + 4, last(s1, s0, s3, s2, rk[1]));
    store32(out + 8, last(s2, s1, s0, s3, rk[2]));
    store32(out + 12, last(s3, s2, s1, s0, rk[3]));
}

// ---------------------------------------------------------------- writer

VoAESEncrypt::VoAESEncrypt(const VoAESKey& key) : m_encrypt(key.getEncryptData()), m_decrypt(key.getDecryptData()) {}

VOerrno VoAESEncrypt::checkKey() const {
    if (m_encrypt.direction || m_encrypt.rounds == 0) {
        voErrnoSilent(VO_EINVAL);
        return VO_EFAULT;
    }
    return VO_EOK;
}

void VoAESEncrypt::encryptBlocks(const unsigned char* in, unsigned char* out, unsigned long blocks) const {
    for (unsigned long b = 0; b < blocks; ++b) rijndaelEncrypt(m_encrypt.roundKeys, m_encrypt.rounds, in + 16 * b, out + 16 * b);
}

unsigned long VoAESEncrypt::getOverhead(unsigned long) const { return kHeader; }

VOerrno VoAESEncrypt::encrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                              unsigned long* written) {
    if (!output || (!data && length)) return voErrnoSilent(VO_EINVAL);
    if (const VOerrno bad = checkKey()) return bad;
    const unsigned long total = kHeader + paddedLength(length);
    if (length > total || outputSize < total) return voErrnoSilent(VO_EOVERFLOW);
    unsigned char* out = static_cast<unsigned char*>(output);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    storeLength(out, length);
    out += kHeader;
    unsigned char stage[kChunk];
    for (unsigned long done = 0; done < length;) {
        const unsigned long chunk = length - done < kChunk ? length - done : kChunk;
        const unsigned long padded = paddedLength(chunk);
        std::memcpy(stage, in + done, chunk);
        if (padded > chunk) std::memset(stage + chunk, 0, padded - chunk);
        encryptBlocks(stage, out, padded / 16);
        out += padded;
        done += chunk;
    }
    if (written) *written = total;
    return VO_EOK;
}

VOerrno VoAESEncrypt::encrypt(VoIStream& input, unsigned long length, unsigned long* written) {
    if (!input.canRead() || !m_stream->canWrite()) return voErrnoSilent(VO_EIO);
    if (const VOerrno bad = checkKey()) return bad;
    unsigned char header[kHeader];
    storeLength(header, length);
    if (m_stream->write(header, kHeader) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
    unsigned long total = kHeader;
    unsigned char stage[kChunk];
    for (unsigned long done = 0; done < length;) {
        const unsigned long chunk = length - done < kChunk ? length - done : kChunk;
        const unsigned long padded = paddedLength(chunk);
        if (input.read(stage, chunk) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        if (padded > chunk) std::memset(stage + chunk, 0, padded - chunk);
        encryptBlocks(stage, stage, padded / 16);
        if (m_stream->write(stage, padded) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        total += padded;
        done += chunk;
    }
    if (written) *written = total;
    return VO_EOK;
}

VOerrno VoAESEncrypt::encrypt(const void* data, unsigned long length, unsigned long* written) {
    if (!data && length) return voErrnoSilent(VO_EINVAL);
    VoStreamMemoryRO input(data, length);
    return encrypt(input, length, written);
}

VOerrno VoAESEncrypt::encryptNoHeader(const void* data, unsigned long length, void* output, unsigned long outputSize,
                                      unsigned long* written) {
    if (length % 16 != 0 || outputSize < length) return voErrnoSilent(VO_EINVAL);
    if (length && (!output || !data)) return voErrnoSilent(VO_EINVAL);
    if (const VOerrno bad = checkKey()) return bad;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* out = static_cast<unsigned char*>(output);
    unsigned char stage[kChunk];
    for (unsigned long done = 0; done < length;) {
        const unsigned long chunk = length - done < kChunk ? length - done : kChunk;
        std::memcpy(stage, in + done, chunk);  // in and out may overlap
        encryptBlocks(stage, out + done, chunk / 16);
        done += chunk;
    }
    if (written) *written = length;
    return VO_EOK;
}

// ---------------------------------------------------------------- reader

VoAESDecrypt::VoAESDecrypt(const VoAESKey& key) : m_encrypt(key.getEncryptData()), m_decrypt(key.getDecryptData()) {}

VOerrno VoAESDecrypt::checkKey() const {
    if (!m_decrypt.direction || m_decrypt.rounds == 0) {
        voErrnoSilent(VO_EINVAL);
        return VO_EFAULT;
    }
    return VO_EOK;
}

void VoAESDecrypt::decryptBlocks(const unsigned char* in, unsigned char* out, unsigned long blocks) const {
    for (unsigned long b = 0; b < blocks; ++b) rijndaelDecrypt(m_decrypt.roundKeys, m_decrypt.rounds, in + 16 * b, out + 16 * b);
}

unsigned long VoAESDecrypt::getOverhead(unsigned long) const { return kHeader; }

namespace {
// The header's length must be carried by the blocks that follow it: a block
// whose header claims more than its data is refused before anything is
// written.
VOerrno checkHeader(std::uint64_t plain, unsigned long length) {
    const std::uint64_t blocks = length - kHeader;
    if (plain > blocks || (plain + 15) / 16 * 16 > blocks) return voErrnoSilent(VO_EFTYPE);
    return VO_EOK;
}
}  // namespace

VOerrno VoAESDecrypt::decrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                              unsigned long* plainLength) {
    if (!data || !output) return voErrnoSilent(VO_EINVAL);
    if (const VOerrno bad = checkKey()) return bad;
    if (length < kHeader) return voErrnoSilent(VO_EFTYPE);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    const std::uint64_t plain = loadLength(in);
    if (plainLength) *plainLength = static_cast<unsigned long>(plain);
    if (const VOerrno bad = checkHeader(plain, length)) return bad;
    if (plain > outputSize) return voErrnoSilent(VO_EOVERFLOW);
    in += kHeader;
    unsigned char* out = static_cast<unsigned char*>(output);
    unsigned char stage[kChunk];
    unsigned long missing = static_cast<unsigned long>(plain);
    const unsigned long cipher = length - kHeader;
    for (unsigned long done = 0; done < cipher && missing;) {
        unsigned long chunk = cipher - done < kChunk ? cipher - done : kChunk;
        chunk &= ~15ul;
        if (!chunk) break;
        decryptBlocks(in + done, stage, chunk / 16);
        const unsigned long take = chunk < missing ? chunk : missing;
        std::memcpy(out, stage, take);
        out += take;
        missing -= take;
        done += chunk;
    }
    return VO_EOK;
}

VOerrno VoAESDecrypt::decrypt(unsigned long length, VoIStream& output, unsigned long* plainLength) {
    if (!output.canWrite() || !m_stream->canRead()) return voErrnoSilent(VO_EIO);
    if (const VOerrno bad = checkKey()) return bad;
    if (length < kHeader) return voErrnoSilent(VO_EFTYPE);
    unsigned char header[kHeader];
    if (m_stream->read(header, kHeader) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
    const std::uint64_t plain = loadLength(header);
    if (plainLength) *plainLength = static_cast<unsigned long>(plain);
    if (length == kHeader && plain == 0) return VO_EOK;
    if (const VOerrno bad = checkHeader(plain, length)) return bad;
    // A stream over memory tells its room; anything else refuses a short write.
    if (output.getData() && plain > output.getRemainingSize()) return voErrnoSilent(VO_EOVERFLOW);
    unsigned char stage[kChunk];
    unsigned long missing = static_cast<unsigned long>(plain);
    const unsigned long cipher = length - kHeader;
    for (unsigned long done = 0; done < cipher;) {
        const unsigned long chunk = cipher - done < kChunk ? cipher - done : kChunk;
        if (m_stream->read(stage, chunk) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        decryptBlocks(stage, stage, chunk / 16);
        const unsigned long take = chunk < missing ? chunk : missing;
        if (take && output.write(stage, take) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        missing -= take;
        done += chunk;
    }
    return VO_EOK;
}

VOerrno VoAESDecrypt::decrypt(unsigned long length, void* output, unsigned long outputSize, unsigned long* plainLength) {
    if (!output) return voErrnoSilent(VO_EINVAL);
    VoStreamMemory out(output, outputSize);
    return decrypt(length, out, plainLength);
}

VOerrno VoAESDecrypt::decryptNoHeader(unsigned long length, const void* data, unsigned long outputSize, void* output,
                                      unsigned long* plainLength) {
    if (length % 16 != 0 || outputSize < length) return voErrnoSilent(VO_EINVAL);
    if (length && (!output || !data)) return voErrnoSilent(VO_EINVAL);
    if (const VOerrno bad = checkKey()) return bad;
    if (plainLength) *plainLength = length;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* out = static_cast<unsigned char*>(output);
    unsigned char stage[kChunk];
    for (unsigned long done = 0; done < length;) {
        const unsigned long chunk = length - done < kChunk ? length - done : kChunk;
        std::memcpy(stage, in + done, chunk);  // in and out may overlap
        decryptBlocks(stage, out + done, chunk / 16);
        done += chunk;
    }
    return VO_EOK;
}

VOerrno VoAESDecrypt::decryptNoHeader(unsigned long length, VoIStream& output, unsigned long* plainLength) {
    if (!output.canWrite() || !m_stream->canRead()) return voErrnoSilent(VO_EIO);
    if (length % 16 != 0) return voErrnoSilent(VO_EINVAL);
    if (const VOerrno bad = checkKey()) return bad;
    if (plainLength) *plainLength = length;
    unsigned char stage[kChunk];
    for (unsigned long done = 0; done < length;) {
        const unsigned long chunk = length - done < kChunk ? length - done : kChunk;
        if (m_stream->read(stage, chunk) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        decryptBlocks(stage, stage, chunk / 16);
        if (output.write(stage, chunk) != VO_EOK) return voErrnoSilent(VO_EOVERFLOW);
        done += chunk;
    }
    return VO_EOK;
}

VOerrno VoAESDecrypt::decryptNoHeader(unsigned long length, void* output, unsigned long outputSize,
                                      unsigned long* plainLength) {
    if (!output) return voErrnoSilent(VO_EINVAL);
    VoStreamMemory out(output, outputSize);
    return decryptNoHeader(length, out, plainLength);
}

}  // namespace vorn
