#include "core/cryptography/VoHashSHA256.h"

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace vorn {

using namespace Tovrash;

namespace {

const char kProviderName[] = "Microsoft Enhanced RSA and AES Cryptographic Provider";

VOerrno HashFailure() {
    const DWORD error = GetLastError();
    return voErrnoSilent(error == NTE_NO_MEMORY || error == ERROR_NOT_ENOUGH_MEMORY ? VO_ENOMEM : VO_EDOOFUS);
}

}  // namespace

VoHashSHA256::VoHashSHA256() {
    if (CryptAcquireContextA(&m_provider, nullptr, kProviderName, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return;
    DWORD error = GetLastError();
    if (error == NTE_BAD_KEYSET) {
        if (CryptAcquireContextA(&m_provider, nullptr, kProviderName, PROV_RSA_AES,
                                 CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET)) {
            return;
        }
        error = GetLastError();
    }
    m_provider = 0;
    if (error == 0) return;
    m_error = voErrnoSilent(error == ERROR_NOT_ENOUGH_MEMORY   ? VO_ENOMEM
                            : error == ERROR_INVALID_PARAMETER ? VO_EINVAL
                                                               : VO_EDOOFUS);
}

VoHashSHA256::~VoHashSHA256() {
    if (m_hash) CryptDestroyHash(m_hash);
    if (m_provider) CryptReleaseContext(m_provider, 0);
}

VOerrno VoHashSHA256::add(const void* data, std::size_t count) {
    if (m_error != VO_EOK) return voErrnoSilent(VO_EINVAL);
    if (!m_hash && !CryptCreateHash(m_provider, CALG_SHA_256, 0, 0, &m_hash)) {
        m_hash = 0;
        return HashFailure();
    }
    // The CryptoAPI takes 32-bit lengths: feed longer blocks in pieces
    // rather than cutting the count.
    const auto* bytes = static_cast<const BYTE*>(data);
    do {
        const DWORD piece = count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(count);
        if (!CryptHashData(m_hash, bytes, piece, 0)) return HashFailure();
        bytes += piece;
        count -= piece;
    } while (count > 0);
    return VO_EOK;
}

VOerrno VoHashSHA256::getDigest(Digest& digest) {
    if (m_error != VO_EOK) return voErrnoSilent(VO_EINVAL);
    if (!m_hash) return voErrnoSilent(VO_EPERM);
    VOerrno result = VO_EOK;
    DWORD length = sizeof digest.data;
    if (!CryptGetHashParam(m_hash, HP_HASHVAL, digest.data, &length, 0)) {
        result = voErrnoSilent(GetLastError() == ERROR_MORE_DATA ? VO_ENOBUFS : VO_EDOOFUS);
    }
    CryptDestroyHash(m_hash);
    m_hash = 0;
    return result;
}

VOerrno VoHashSHA256::reset() {
    if (m_error != VO_EOK) return voErrnoSilent(VO_EINVAL);
    if (m_hash) {
        CryptDestroyHash(m_hash);
        m_hash = 0;
    }
    return VO_EOK;
}

}  // namespace vorn
