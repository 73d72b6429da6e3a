#pragma once
// Cipher objects that keep their key material in a memory buffer. The RSA
// variant checks signed downloads: PKCS #1 v1.5 signatures with SHA-1 under an
// X.509 SubjectPublicKeyInfo public key. Failures come back as false, never
// as exceptions.

#include <cstdint>

#include "Carbon/System/CMemBuffer.h"

class CString;

enum ECryptoPaddingMode : std::int32_t {
    kCryptoPaddingNone = 0,
    kCryptoPaddingPKCS1 = 1,
};

class CCrypto {
public:
    CCrypto() = default;
    virtual ~CCrypto();

    // Standard Base64 (RFC 4648); characters outside the alphabet, such as
    // line breaks, are skipped. On failure the buffer is left as it was; on
    // success its contents are replaced.
    static bool DecodeBase64(const CString& text, CMemBuffer& buffer);

    void SetKey(const CMemBuffer& key);
    const CMemBuffer& GetKey() const { return mKey; }
    void SetPaddingMode(ECryptoPaddingMode mode) { mPaddingMode = mode; }
    ECryptoPaddingMode GetPaddingMode() const { return mPaddingMode; }

protected:
    CMemBuffer mKey;
    ECryptoPaddingMode mPaddingMode = kCryptoPaddingNone;
};

class CCryptoRSA : public CCrypto {
public:
    CCryptoRSA() = default;
    ~CCryptoRSA() override;

    // Whether `signature` is a valid signature of `message` under the public
    // key held as DER bytes. The first modulus-length bytes of signature then
    // message are taken as the signature, so a signature of another length
    // fails.
    virtual bool Verify(const CMemBuffer& signature, const CMemBuffer& message);
};
