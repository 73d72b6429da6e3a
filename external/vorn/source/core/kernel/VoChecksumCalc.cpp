#include "core/kernel/VoChecksumCalc.h"

#include <cstring>

#include "core/cryptography/VoHashSHA256.h"

namespace vorn {

VOerrno VoChecksumSHA256HashDigestWrapper::compute(const void* data, std::size_t size, std::uint8_t* digest) {
    VoHashSHA256 hash;
    // Adding nothing still starts the digest: the empty block has one too.
    if (VOerrno result = hash.add(size ? data : "", size)) return result;
    VoHashSHA256::Digest out;
    if (VOerrno result = hash.getDigest(out)) return result;
    std::memcpy(digest, out.data, kSize);
    return VO_EOK;
}

}  // namespace vorn
