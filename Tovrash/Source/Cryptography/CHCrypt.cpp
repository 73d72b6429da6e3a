#include "Cryptography/CHCrypt.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "Carbon/Text/CString.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace Tovrash {

// ---- hash object --------------------------------------------------------------

bool CHCryptHash::IsSupported(ALG_ID algorithm) {
    switch (algorithm) {
        case CALG_MD2:
        case CALG_MD4:
        case CALG_MD5:
        case CALG_SHA1:
        case CALG_SHA_256:
        case CALG_SHA_384:
        case CALG_SHA_512:
            return true;
        default:
            return false;
    }
}

CHCryptHash::CHCryptHash(ALG_ID algorithm) : CHObject(kHandleCryptHash, NString()), mAlgorithm(algorithm) {
    switch (algorithm) {
        case CALG_MD2: mTransform = &mHash.emplace<CryptoPP::Weak::MD2>(); break;
        case CALG_MD4: mTransform = &mHash.emplace<CryptoPP::Weak::MD4>(); break;
        case CALG_MD5: mTransform = &mHash.emplace<CryptoPP::Weak::MD5>(); break;
        case CALG_SHA1: mTransform = &mHash.emplace<CryptoPP::SHA1>(); break;
        case CALG_SHA_256: mTransform = &mHash.emplace<CryptoPP::SHA256>(); break;
        case CALG_SHA_384: mTransform = &mHash.emplace<CryptoPP::SHA384>(); break;
        case CALG_SHA_512: mTransform = &mHash.emplace<CryptoPP::SHA512>(); break;
        default: break;
    }
}

DWORD CHCryptHash::GetSize() const { return mTransform ? mTransform->DigestSize() : 0; }

void CHCryptHash::GetValue(BYTE* out) {
    if (mTransform) mTransform->Final(out);  // Final also restarts
}

void CHCryptHash::AddData(const void* bytes, std::size_t count) {
    if (mTransform && count > 0) mTransform->Update(static_cast<const CryptoPP::byte*>(bytes), count);
}

// ---- certificate contexts -----------------------------------------------------

namespace {

struct ContextRegistry {
    std::mutex lock;
    std::unordered_set<const CERT_CONTEXT*> contexts;
};

ContextRegistry& Contexts() {
    static auto* registry = new ContextRegistry();
    return *registry;
}

HCERTSTORE const kDummyStore = reinterpret_cast<HCERTSTORE>(static_cast<ULONG_PTR>(1));
PCCERT_CONTEXT const kDummyCertificate = reinterpret_cast<PCCERT_CONTEXT>(static_cast<ULONG_PTR>(1));

template <typename T>
CHRef<T> RetainTyped(ULONG_PTR handle, HandleType type) {
    CHObject* object = CHObject::RetainHandle(reinterpret_cast<const void*>(handle));
    if (object && object->GetType() != type) {
        object->Release();
        object = nullptr;
    }
    return CHRef<T>(static_cast<T*>(object));
}

// Drops the caller's reference on a handle of the given type.
BOOL ReleaseTyped(ULONG_PTR handle, HandleType type) {
    CHRef<CHObject> object = RetainTyped<CHObject>(handle, type);
    if (!object) return FALSE;
    object->Release();  // the caller's; the lookup's goes with `object`
    return TRUE;
}

}  // namespace

PCCERT_CONTEXT NewCertificateContext(const BYTE* encoded, DWORD length) {
    auto* context = new CERT_CONTEXT{X509_ASN_ENCODING, nullptr, length, nullptr, kDummyStore};
    if (length > 0) {
        context->pbCertEncoded = new BYTE[length];
        if (encoded) std::memcpy(context->pbCertEncoded, encoded, length);
    }
    ContextRegistry& registry = Contexts();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.contexts.insert(context);
    return context;
}

// ---- provider contexts --------------------------------------------------------

BOOL CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container, LPCWSTR, DWORD, DWORD) {
    if (provider == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const NString name = container ? NString(CString(container)) : NString();
    // Lookup and creation under one lock, so two callers of a name share one provider.
    std::lock_guard<std::recursive_mutex> hold(CHObject::GetNameLock());
    CHObject* object = CHObject::RetainByName(kHandleCryptProv, name);
    if (object == nullptr) object = CHObject::New<CHCryptProv>(name);
    *provider = reinterpret_cast<HCRYPTPROV>(object->GetHandle());
    return TRUE;
}

BOOL CryptAcquireContextA(HCRYPTPROV* provider, LPCSTR container, LPCSTR, DWORD providerType, DWORD flags) {
    if (container == nullptr) return CryptAcquireContextW(provider, nullptr, nullptr, providerType, flags);
    const CString wide = DecodeVrashMultiByte(container);
    return CryptAcquireContextW(provider, wide.GetUTF16(), nullptr, providerType, flags);
}

BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD) { return ReleaseTyped(provider, kHandleCryptProv); }

// ---- hashes -------------------------------------------------------------------

BOOL CryptCreateHash(HCRYPTPROV, ALG_ID algorithm, HCRYPTKEY, DWORD, HCRYPTHASH* hash) {
    if (!CHCryptHash::IsSupported(algorithm)) {
        SetLastError(NTE_BAD_ALGID);
        return FALSE;
    }
    if (hash == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *hash = reinterpret_cast<HCRYPTHASH>(CHObject::New<CHCryptHash>(algorithm)->GetHandle());
    return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD length, DWORD) {
    CHRef<CHCryptHash> object = RetainTyped<CHCryptHash>(hash, kHandleCryptHash);
    if (!object) return FALSE;
    if (data == nullptr && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    object->AddData(data, length);
    return TRUE;
}

BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD parameter, BYTE* data, DWORD* length, DWORD) {
    if (hash == 0) return TRUE;
    CHRef<CHCryptHash> object = RetainTyped<CHCryptHash>(hash, kHandleCryptHash);
    if (!object) return FALSE;
    if (length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    DWORD needed;
    DWORD word = 0;
    switch (parameter) {
        case HP_ALGID: needed = sizeof(DWORD); word = object->GetAlgID(); break;
        case HP_HASHSIZE: needed = sizeof(DWORD); word = object->GetSize(); break;
        case HP_HASHVAL: needed = object->GetSize(); break;
        default: return FALSE;
    }
    // No buffer asks for the size only, as on Windows; the digest goes on.
    if (data == nullptr) {
        *length = needed;
        return TRUE;
    }
    if (*length < needed) {
        *length = needed;
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    if (parameter == HP_HASHVAL) {
        object->GetValue(data);
    } else {
        std::memcpy(data, &word, sizeof word);
    }
    *length = needed;
    return TRUE;
}

BOOL CryptDestroyHash(HCRYPTHASH hash) { return ReleaseTyped(hash, kHandleCryptHash); }

// ---- certificate stores -------------------------------------------------------

HCERTSTORE CertOpenStore(LPCSTR, DWORD, HCRYPTPROV_LEGACY, DWORD, const void*) { return kDummyStore; }

HCERTSTORE PFXImportCertStore(CRYPT_DATA_BLOB*, LPCWSTR, DWORD) { return kDummyStore; }

BOOL CertAddEncodedCertificateToStore(HCERTSTORE, DWORD, const BYTE*, DWORD, DWORD, PCCERT_CONTEXT*) { return TRUE; }

PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE, DWORD, DWORD, DWORD, const void*, PCCERT_CONTEXT) {
    return kDummyCertificate;
}

PCCERT_CONTEXT CertGetIssuerCertificateFromStore(HCERTSTORE, PCCERT_CONTEXT, PCCERT_CONTEXT, DWORD* flags) {
    if (flags) *flags = 0;
    return kDummyCertificate;
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT context) {
    if (context == nullptr || context == kDummyCertificate) return FALSE;
    ContextRegistry& registry = Contexts();
    {
        std::lock_guard<std::mutex> hold(registry.lock);
        if (registry.contexts.erase(context) == 0) return FALSE;
    }
    delete[] context->pbCertEncoded;
    delete context;
    return FALSE;
}

BOOL CertCloseStore(HCERTSTORE, DWORD) { return FALSE; }

}  // namespace Tovrash
