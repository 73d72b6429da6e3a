#pragma once
// AES (FIPS-197) in electronic-codebook mode, with the engine's block format:
// an 8-byte little-endian plaintext length, then the plaintext padded to whole
// 16-byte blocks and encrypted block by block. The no-header forms take and
// give whole blocks only.

#include <cstdint>

#include "core/cryptography/VoEncryption.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoAESKey {
public:
    static constexpr int kMaxRounds = 14;
    static constexpr int kScheduleWords = 4 * (kMaxRounds + 1);  // 60
    static constexpr int kMaxKeyTextLength = 64;

    // One expanded key for one direction.
    struct VoAESKeyData {
        bool direction;              // false: encryption, true: decryption
        std::uint64_t keyLength;     // bits: 128, 192 or 256
        char keyText[kMaxKeyTextLength + 1];
        std::int32_t rounds;         // 10, 12 or 14
        std::uint32_t roundKeys[kScheduleWords];
        std::uint32_t encryptRoundKeys[kScheduleWords];
    };

    // Usable after setKey or generateKey succeeded; until then a cipher built
    // from it refuses to work.
    VoAESKey() : m_encrypt(), m_decrypt(), m_reserved() {}

    static VOerrno makeKey(VoAESKeyData* data, bool decrypt, unsigned long bits, const char* keyText);
    // Standard key expansion; returns the round count (0 for a bad length).
    static int rijndaelKeySetupEnc(unsigned int* roundKeys, const unsigned char* key, unsigned long bits);
    // The equivalent inverse cipher's schedule.
    static int rijndaelKeySetupDec(unsigned int* roundKeys, const unsigned char* key, unsigned long bits);

    // 64 hexadecimal digits make a 256-bit key for both directions.
    VOerrno setKey(const char* keyText);
    VOerrno setKey(const VoStringBase& keyText);
    // A key derived from the seed: the same seed always gives the same key.
    VOerrno generateKey(unsigned int seed);
    // Copies the key text (bits / 4 characters, no terminator).
    VOerrno getKey(char* output) const;

    const VoAESKeyData& getEncryptData() const { return m_encrypt; }
    const VoAESKeyData& getDecryptData() const { return m_decrypt; }

private:
    VoAESKeyData m_encrypt;
    VoAESKeyData m_decrypt;
    unsigned char m_reserved[16];
};

class VoAESEncrypt : public VoEncryptionWriter {
public:
    explicit VoAESEncrypt(const VoAESKey& key);
    ~VoAESEncrypt() override = default;

    VOerrno encrypt(VoIStream& input, unsigned long length, unsigned long* written) override;
    VOerrno encrypt(const void* data, unsigned long length, unsigned long* written) override;
    VOerrno encrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                    unsigned long* written) override;
    unsigned long getOverhead(unsigned long length) const override;

    // Whole blocks, no header: length must be a multiple of 16.
    VOerrno encryptNoHeader(const void* data, unsigned long length, void* output, unsigned long outputSize,
                            unsigned long* written);

    static void rijndaelEncrypt(const unsigned int* roundKeys, int rounds, const unsigned char* in,
                                unsigned char* out);

private:
    VOerrno checkKey() const;
    void encryptBlocks(const unsigned char* in, unsigned char* out, unsigned long blocks) const;

    VoAESKey::VoAESKeyData m_encrypt;
    VoAESKey::VoAESKeyData m_decrypt;
};

class VoAESDecrypt : public VoEncryptionReader {
public:
    explicit VoAESDecrypt(const VoAESKey& key);
    ~VoAESDecrypt() override = default;

    VOerrno decrypt(unsigned long length, VoIStream& output, unsigned long* plainLength) override;
    VOerrno decrypt(unsigned long length, void* output, unsigned long outputSize, unsigned long* plainLength) override;
    VOerrno decrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                    unsigned long* plainLength) override;
    unsigned long getOverhead(unsigned long length) const override;

    // Whole blocks, no header: length must be a multiple of 16 and fit the
    // output. Note the memory form's argument order.
    virtual VOerrno decryptNoHeader(unsigned long length, VoIStream& output, unsigned long* plainLength);
    virtual VOerrno decryptNoHeader(unsigned long length, void* output, unsigned long outputSize,
                                    unsigned long* plainLength);
    virtual VOerrno decryptNoHeader(unsigned long length, const void* data, unsigned long outputSize, void* output,
                                    unsigned long* plainLength);

    static void rijndaelDecrypt(const unsigned int* roundKeys, int rounds, const unsigned char* in,
                                unsigned char* out);

private:
    VOerrno checkKey() const;
    void decryptBlocks(const unsigned char* in, unsigned char* out, unsigned long blocks) const;

    VoAESKey::VoAESKeyData m_encrypt;
    VoAESKey::VoAESKeyData m_decrypt;
};

}  // namespace vorn
