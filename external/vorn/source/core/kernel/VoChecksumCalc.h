#pragma once
// A checksum value with a flag that tells whether computing it succeeded;
// the wrapper gives the digest its storage and its algorithm.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

struct VoChecksumSHA256HashDigestWrapper {
    static constexpr std::size_t kSize = 32;
    // SHA-256 of the block into `digest`.
    static VOerrno compute(const void* data, std::size_t size, std::uint8_t* digest);

    std::uint8_t m_digest[kSize];
};

template <class Wrapper>
class VoChecksumCalcBase : public Wrapper {
public:
    VoChecksumCalcBase() : Wrapper{} {}

    VoChecksumCalcBase& getChecksum(const void* data, std::size_t size) {
        m_valid = false;
        m_valid = Wrapper::compute(data, size, this->m_digest) == VO_EOK;
        return *this;
    }
    bool isValid() const { return m_valid; }
    const std::uint8_t* getDigest() const { return this->m_digest; }

private:
    bool m_valid = false;
};

using VoChecksumSHA256 = VoChecksumCalcBase<VoChecksumSHA256HashDigestWrapper>;

}  // namespace vorn
