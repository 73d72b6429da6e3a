#pragma once
// The RSA public-key operation: data prepared with the private key is opened
// by raising it to the public exponent modulo the modulus.

#include <cstdint>

#include "core/cryptography/VoBigInt.h"
#include "core/cryptography/VoEncryption.h"

namespace vorn {

class VoRSAPublicKey {
public:
    static constexpr std::uint32_t kMagic = 0x4B425550;         // "PUBK" from a little-endian writer
    static constexpr std::uint32_t kMagicSwapped = 0x5055424B;  // the same from a big-endian one
    // The largest serialised key for the modulus capacity.
    static constexpr unsigned long kMaxSerialisedSize = 2 * 2048 / 8 + 14;

    VOerrno deserialise(VoIStream& stream);
    VOerrno deserialise(const unsigned char* data);

    std::uint32_t magic = 0;
    VoBigIntStatic<2048> modulus;
    VoBigIntStatic<2048> exponent;
};

class VoRSAEncrypt : public VoEncryptionWriter {
public:
    // The key is not owned and must outlive the object.
    explicit VoRSAEncrypt(const VoRSAPublicKey& key);
    ~VoRSAEncrypt() override = default;

    VOerrno encrypt(VoIStream& input, unsigned long length, unsigned long* written) override;
    VOerrno encrypt(const void* data, unsigned long length, unsigned long* written) override;
    VOerrno encrypt(const void* data, unsigned long length, void* output, unsigned long outputSize,
                    unsigned long* written) override;
    unsigned long getOverhead(unsigned long length) const override;

    // output = input^exponent mod modulus.
    VOerrno usePublicKey(const VoBigIntStatic<2048>& input, VoBigIntStatic<2048>& output) const;

    // The modulus length in bytes, rounded down to an even count.
    unsigned long getBlockSize() const;

private:
    VoBigIntStatic<2048> m_block;
    VoBigIntStatic<2048> m_result;
    const VoRSAPublicKey* m_key;
};

}  // namespace vorn
