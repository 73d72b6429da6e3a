#pragma once
// The key of the AES transform steps: both expanded schedules, and the
// electronic-codebook helpers that work on whole 16-byte blocks.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn::Transform {

class VoAESKey {
public:
    static constexpr int kScheduleWords = 60;
    static constexpr int kMaxKeyText = 64;

    // No key yet: isValid is false until makeKey succeeds.
    VoAESKey();
    // A 256-bit key from 64 hexadecimal digits; the text is read up to its
    // terminator. A bad text leaves the key invalid (getError tells why).
    explicit VoAESKey(const char* keyText);
    virtual ~VoAESKey() = default;

    // VO_EFTYPE for bits other than 128, 192 or 256 or a character that is
    // not a hexadecimal digit (a text shorter than bits / 4 included),
    // VO_EINVAL for a null text. Must not run while requests use the key.
    VOerrno makeKey(std::uint64_t bits, const char* keyText);

    bool isValid() const { return m_error == VO_EOK; }
    VOerrno getError() const { return m_error; }

    std::uint64_t keyBits = 0;
    char keyText[kMaxKeyText + 1] = {};
    std::int32_t rounds = 0;
    std::uint32_t decryptSchedule[kScheduleWords] = {};
    std::uint32_t encryptSchedule[kScheduleWords] = {};

private:
    VOerrno m_error = VO_EINVAL;
};

// One FIPS-197 block with the key's schedules.
void rijndaelEncrypt(const VoAESKey& key, const std::uint8_t input[16], std::uint8_t output[16]);
void rijndaelDecrypt(const VoAESKey& key, const std::uint8_t input[16], std::uint8_t output[16]);

// Whole blocks of the shorter length, each on its own; the remainder is left
// alone and the lengths become the bytes processed. VO_EINVAL for null or
// empty buffers or a key that is not valid.
VOerrno voAESEncode(const VoAESKey& key, void* output, std::uint32_t& outputLength, const void* input,
                    std::uint32_t inputLength);
VOerrno voAESDecode(const VoAESKey& key, void* output, std::uint32_t& outputLength, const void* input,
                    std::uint32_t& inputLength);

}  // namespace vorn::Transform
