#include "core/transform/VoAESKey.h"

#include "core/cryptography/VoAES.h"
#include "core/kernel/VoString.h"

namespace vorn::Transform {

VoAESKey::VoAESKey() = default;

VoAESKey::VoAESKey(const char* text) { makeKey(256, text); }

VOerrno VoAESKey::makeKey(std::uint64_t bits, const char* text) {
    if (!text) return m_error = voErrnoSilent(VO_EINVAL);
    if (bits != 128 && bits != 192 && bits != 256) return m_error = voErrnoSilent(VO_EFTYPE);
    const std::uint64_t digits = bits / 4;
    std::uint64_t i = 0;
    for (; i < digits && text[i]; ++i) keyText[i] = text[i];
    for (std::uint64_t j = i; j <= kMaxKeyText; ++j) keyText[j] = 0;
    std::uint8_t key[32];
    for (std::uint64_t k = 0; k < bits / 8; ++k) {
        const int high = voHexDigitValue(keyText[2 * k]);
        const int low = voHexDigitValue(keyText[2 * k + 1]);
        if (high < 0 || low < 0) return m_error = voErrnoSilent(VO_EFTYPE);
        key[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    keyBits = bits;
    // One key expansion for the engine: the cryptography module's.
    static_assert(sizeof(unsigned int) == sizeof(std::uint32_t));
    rounds = vorn::VoAESKey::rijndaelKeySetupDec(reinterpret_cast<unsigned int*>(decryptSchedule), key,
                                                 static_cast<unsigned long>(bits));
    vorn::VoAESKey::rijndaelKeySetupEnc(reinterpret_cast<unsigned int*>(encryptSchedule), key,
                                        static_cast<unsigned long>(bits));
    return m_error = VO_EOK;
}

void rijndaelEncrypt(const VoAESKey& key, const std::uint8_t input[16], std::uint8_t output[16]) {
    vorn::VoAESEncrypt::rijndaelEncrypt(reinterpret_cast<const unsigned int*>(key.encryptSchedule), key.rounds,
                                        input, output);
}

void rijndaelDecrypt(const VoAESKey& key, const std::uint8_t input[16], std::uint8_t output[16]) {
    vorn::VoAESDecrypt::rijndaelDecrypt(reinterpret_cast<const unsigned int*>(key.decryptSchedule), key.rounds,
                                        input, output);
}

namespace {

// The whole blocks that fit both lengths, each through `cipher`; the bytes
// done are given back in outputLength.
VOerrno codeBlocks(const VoAESKey& key, void* output, std::uint32_t& outputLength, const void* input,
                   std::uint32_t inputLength,
                   void (*cipher)(const VoAESKey&, const std::uint8_t[16], std::uint8_t[16])) {
    if (!output || outputLength == 0 || !input || inputLength == 0 || !key.isValid())
        return voErrnoSilent(VO_EINVAL);
    const std::uint32_t blocks = (inputLength < outputLength ? inputLength : outputLength) / 16;
    const auto* in = static_cast<const std::uint8_t*>(input);
    auto* out = static_cast<std::uint8_t*>(output);
    for (std::uint32_t b = 0; b < blocks; ++b) cipher(key, in + 16 * b, out + 16 * b);
    outputLength = blocks * 16;
    return VO_EOK;
}

}  // namespace

VOerrno voAESEncode(const VoAESKey& key, void* output, std::uint32_t& outputLength, const void* input,
                    std::uint32_t inputLength) {
    return codeBlocks(key, output, outputLength, input, inputLength, &rijndaelEncrypt);
}

VOerrno voAESDecode(const VoAESKey& key, void* output, std::uint32_t& outputLength, const void* input,
                    std::uint32_t& inputLength) {
    const VOerrno result = codeBlocks(key, output, outputLength, input, inputLength, &rijndaelDecrypt);
    if (result == VO_EOK) inputLength = outputLength;
    return result;
}

}  // namespace vorn::Transform
