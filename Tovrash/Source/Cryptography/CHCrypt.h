#pragma once
// Handle objects behind the emulated CryptoAPI: a provider context (a name
// and nothing else) and a hash object that computes its digest with Crypto++.

#include <cstddef>
#include <variant>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md2.h>
#include <cryptopp/md4.h>
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>

#include "Dizi/NData.h"
#include "System/CHObject.h"
#include "Tovrash/WinCrypt.h"

namespace Tovrash {

class CHCryptProv : public CHObject {
public:
    explicit CHCryptProv(const NString& name) : CHObject(kHandleCryptProv, name) {}
};

class CHCryptHash : public CHObject {
public:
    // Whether the algorithm is one of the hashes offered.
    static bool IsSupported(ALG_ID algorithm);
    // Builds the hash for a supported id; IsSupported must hold (the Win32
    // entry refuses other ids with NTE_BAD_ALGID before getting here).
    explicit CHCryptHash(ALG_ID algorithm);

    ALG_ID GetAlgID() const { return mAlgorithm; }
    DWORD GetSize() const;
    // Finishes the digest into `out` (GetSize() bytes) and restarts.
    void GetValue(BYTE* out);
    void AddData(const void* bytes, std::size_t count);
    void AddData(const NData& data) { AddData(data.GetData(), data.GetSize()); }

private:
    // Held in place: creating a hash costs no allocation beyond the handle.
    using Hash = std::variant<std::monostate, CryptoPP::Weak::MD2, CryptoPP::Weak::MD4, CryptoPP::Weak::MD5,
                              CryptoPP::SHA1, CryptoPP::SHA256, CryptoPP::SHA384, CryptoPP::SHA512>;

    ALG_ID mAlgorithm;
    Hash mHash;
    CryptoPP::HashTransformation* mTransform = nullptr;
};

// A certificate context that CertFreeCertificateContext will free: a copy of
// the encoded certificate, registered so that foreign pointers are never
// deleted. For the parts of the emulation that hand contexts out.
PCCERT_CONTEXT NewCertificateContext(const BYTE* encoded, DWORD length);

}  // namespace Tovrash
