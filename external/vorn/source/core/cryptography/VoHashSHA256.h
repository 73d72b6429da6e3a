#pragma once
// SHA-256 digests through the CryptoAPI: one provider per hasher, one hash
// object per digest in progress. A hasher serves many digests in turn and
// belongs to one thread at a time.

#include <cstddef>
#include <cstdint>

#include "Tovrash/WinCrypt.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

class VoHashSHA256 {
public:
    // The digest in the standard SHA-256 byte order.
    struct Digest {
        std::uint8_t data[32];
    };

    VoHashSHA256();
    ~VoHashSHA256();
    VoHashSHA256(const VoHashSHA256&) = delete;
    VoHashSHA256& operator=(const VoHashSHA256&) = delete;

    // Adds bytes to the digest in progress, starting one when there is none.
    VOerrno add(const void* data, std::size_t count);
    // The digest of everything added since the last digest or reset; the next
    // add starts a new one. VO_EPERM when nothing was added.
    VOerrno getDigest(Digest& digest);
    // Drops the digest in progress.
    VOerrno reset();

private:
    Tovrash::HCRYPTPROV m_provider = 0;
    Tovrash::HCRYPTHASH m_hash = 0;
    VOerrno m_error = VO_EOK;
};

}  // namespace vorn
