#include "Carbon/Security/CCrypto.h"

#include <string>

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/rsa.h>
#include <cryptopp/sha.h>

#include "Carbon/Text/CString.h"

namespace {

const CryptoPP::byte* BytesOf(const CMemBuffer& buffer) {
    return static_cast<const CryptoPP::byte*>(buffer.GetBufferData());
}

}  // namespace

CCrypto::~CCrypto() = default;

CCryptoRSA::~CCryptoRSA() = default;

bool CCrypto::DecodeBase64(const CString& text, CMemBuffer& buffer) {
    // Only ASCII can be part of the alphabet; anything else is skipped
    // by the decoder anyway.
    const long count = text.GetUTF16CodeUnitCount();
    const char16_t* units = text.GetUTF16();
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        if (units[i] < 0x80) ascii.push_back(static_cast<char>(units[i]));
    }

    std::string decoded;
    try {
        CryptoPP::StringSource source(ascii, true,
                                      new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    } catch (const std::exception&) {
        return false;
    }

    CMemBuffer result;
    if (!decoded.empty() && result.AddToBuffer(static_cast<unsigned long>(decoded.size()), decoded.data()) == nullptr) {
        return false;  // out of memory: the caller's buffer stays as it was
    }
    buffer = result;
    return buffer.GetBufferSize() == result.GetBufferSize();
}

void CCrypto::SetKey(const CMemBuffer& key) { mKey = key; }

bool CCryptoRSA::Verify(const CMemBuffer& signature, const CMemBuffer& message) {
    try {
        CryptoPP::RSA::PublicKey key;
        CryptoPP::ArraySource keySource(BytesOf(mKey), mKey.GetBufferSize(), true);
        key.BERDecode(keySource);

        std::string joined;
        joined.reserve(signature.GetBufferSize() + message.GetBufferSize());
        if (signature.GetBufferSize() > 0) {
            joined.append(reinterpret_cast<const char*>(BytesOf(signature)), signature.GetBufferSize());
        }
        if (message.GetBufferSize() > 0) {
            joined.append(reinterpret_cast<const char*>(BytesOf(message)), message.GetBufferSize());
        }

        CryptoPP::RSASS<CryptoPP::PKCS1v15, CryptoPP::SHA1>::Verifier verifier(key);
        CryptoPP::StringSource check(
            joined, true,
            new CryptoPP::SignatureVerificationFilter(
                verifier, nullptr,
                CryptoPP::SignatureVerificationFilter::SIGNATURE_AT_BEGIN |
                    CryptoPP::SignatureVerificationFilter::THROW_EXCEPTION));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
