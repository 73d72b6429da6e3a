#include "Tovrash/WinCrypt.h"

#include <gtest/gtest.h>
#include <nettle/md2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../TestLocales.h"
#include "Cryptography/CHCrypt.h"
#include "Tovrash/CRT.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "TestSupport/Tools.h"

using namespace Tovrash;

namespace {

const char kVectors[] = "/usr/lib/python3/dist-packages/cryptography_vectors/hashes/";

std::string Hex(const std::vector<BYTE>& bytes) { return testsupport::Hex(bytes.data(), bytes.size()); }


using testsupport::RunCommand;

// One hash handle, destroyed at the end of the scope.
class Hash {
public:
    explicit Hash(ALG_ID algorithm) {
        EXPECT_TRUE(CryptCreateHash(0, algorithm, 0, 0, &mHash)) << std::hex << algorithm;
    }
    ~Hash() {
        if (mHash) CryptDestroyHash(mHash);
    }
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    void Add(const void* data, std::size_t size) {
        EXPECT_TRUE(CryptHashData(mHash, static_cast<const BYTE*>(data), static_cast<DWORD>(size), 0));
    }
    std::string Value() {
        DWORD size = 0;
        DWORD length = sizeof size;
        EXPECT_TRUE(CryptGetHashParam(mHash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &length, 0));
        std::vector<BYTE> digest(size);
        length = size;
        EXPECT_TRUE(CryptGetHashParam(mHash, HP_HASHVAL, digest.data(), &length, 0));
        EXPECT_EQ(length, size);
        return Hex(digest);
    }
    HCRYPTHASH Get() const { return mHash; }

private:
    HCRYPTHASH mHash = 0;
};

std::string Digest(ALG_ID algorithm, const std::vector<BYTE>& data) {
    Hash hash(algorithm);
    hash.Add(data.data(), data.size());
    return hash.Value();
}

struct Algorithm {
    ALG_ID id;
    const char* name;   // OpenSSL's and hashlib's name
    DWORD size;
    const char* vectorFiles;  // NIST/RFC files among the vectors, space separated
};

const Algorithm kAlgorithms[] = {
    {CALG_MD2, "md2", 16, ""},
    {CALG_MD4, "md4", 16, ""},
    {CALG_MD5, "md5", 16, "MD5/rfc-1321.txt"},
    {CALG_SHA1, "sha1", 20, "SHA1/SHA1ShortMsg.rsp SHA1/SHA1LongMsg.rsp"},
    {CALG_SHA_256, "sha256", 32, "SHA2/SHA256ShortMsg.rsp SHA2/SHA256LongMsg.rsp"},
    {CALG_SHA_384, "sha384", 48, "SHA2/SHA384ShortMsg.rsp SHA2/SHA384LongMsg.rsp"},
    {CALG_SHA_512, "sha512", 64, "SHA2/SHA512ShortMsg.rsp SHA2/SHA512LongMsg.rsp"},
};

// The RFC 1319 and RFC 1320 test suites (the vectors package has none).
const char* const kRfcMessages[] = {
    "", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};
const char* const kMd2Digests[] = {
    "8350e5a3e24c153df2275c9f80692773", "32ec01ec4a6dac72c0ab96fb34c0b5d1", "da853b0d3f88d99b30283a69e6ded6bb",
    "ab4f496bfb2a530b219ff33031fe06b0", "4e8ddff3650292ab5a4108c3aa47940b", "da33def2a42df13975352846c30338cd",
    "d5976f79d83d3a0dc9806c3c66f3efd8"};
const char* const kMd4Digests[] = {
    "31d6cfe0d16ae931b73c59d7e0c089c0", "bde52cb31de33e46245e05fbdbd6fb24", "a448017aaf21d8525fc10ae87aa6729d",
    "d9130a8164549fe818874806e1c7014b", "d79e1c308aa5bbcdeea8ed63df412da9", "043f8582f241db351ce627e153e7f0e4",
    "e33b4ddc9c38f2199c3e7b164fcc0536"};

}  // namespace

TEST(TovrashCryptTest, Rfc1319And1320Suites) {
    for (std::size_t i = 0; i < std::size(kRfcMessages); ++i) {
        const std::string text = kRfcMessages[i];
        const std::vector<BYTE> bytes(text.begin(), text.end());
        EXPECT_EQ(Digest(CALG_MD2, bytes), kMd2Digests[i]) << text;
        EXPECT_EQ(Digest(CALG_MD4, bytes), kMd4Digests[i]) << text;
    }
}

// Every byte-oriented vector of the FIPS 180 (NIST CAVS) and RFC 1321 files.
TEST(TovrashCryptTest, PublishedVectors) {
    for (const Algorithm& algorithm : kAlgorithms) {
        std::istringstream files(algorithm.vectorFiles);
        std::string name;
        while (files >> name) {
            const std::vector<testsupport::HashVector> vectors =
                testsupport::ReadHashVectors(std::string(kVectors) + name);
            ASSERT_FALSE(vectors.empty()) << name << ": python3-cryptography-vectors is missing";
            int checked = 0;
            for (const testsupport::HashVector& vector : vectors) {
                EXPECT_EQ(Digest(algorithm.id, vector.message), vector.digest) << name << " length " << vector.bitLength;
                ++checked;
            }
            EXPECT_GE(checked, 7) << name;
        }
    }
}

// Random inputs, whole and fed in random pieces, against OpenSSL's dgst
// (MD4 through its legacy provider), Python's hashlib and, for MD2, which
// neither offers any more, Nettle.
TEST(TovrashCryptTest, RandomInputsMatchOpensslHashlibAndNettle) {
    char folder[] = "/tmp/tovrashcrypt-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::mt19937 generator(2024);
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 55, 56, 63, 64, 111, 112, 127, 128, 129, 1000, 65537, 300001};
    std::vector<std::vector<BYTE>> inputs;
    std::string paths;
    for (std::size_t size : sizes) {
        std::vector<BYTE> data(size);
        for (auto& b : data) b = static_cast<BYTE>(generator());
        const std::string path = std::string(folder) + "/" + std::to_string(size);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        paths += " '" + path + "'";
        inputs.push_back(std::move(data));
    }

    for (const Algorithm& algorithm : kAlgorithms) {
        const std::string name = algorithm.name;
        // One digest per line, in the order of the inputs.
        std::istringstream openssl, python;
        if (name != "md2") {
            bool ok = false;
            const std::string provider = name == "md4" ? " -provider legacy -provider default" : "";
            openssl.str(RunCommand("openssl dgst -" + name + provider + " -r" + paths, &ok));
            ASSERT_TRUE(ok) << name;
        }
        if (name != "md2" && name != "md4") {
            bool ok = false;
            python.str(RunCommand("python3 -c \"import hashlib, sys\n"
                                  "for p in sys.argv[2:]: print(hashlib.new(sys.argv[1], open(p, 'rb').read()).hexdigest())\" " +
                                  name + paths, &ok));
            ASSERT_TRUE(ok) << name;
        }
        for (const auto& data : inputs) {
            Hash pieces(algorithm.id);
            for (std::size_t at = 0; at < data.size();) {
                const std::size_t piece = std::min<std::size_t>(data.size() - at, generator() % 200);
                pieces.Add(data.data() + at, piece);
                at += piece;
            }
            const std::string ours = pieces.Value();
            EXPECT_EQ(Digest(algorithm.id, data), ours) << name << " " << data.size();

            std::string line;
            if (name == "md2") {
                md2_ctx context;
                md2_init(&context);
                md2_update(&context, data.size(), data.data());
                std::vector<BYTE> digest(MD2_DIGEST_SIZE);
                md2_digest(&context, MD2_DIGEST_SIZE, digest.data());
                EXPECT_EQ(ours, Hex(digest)) << "nettle md2 " << data.size();
                continue;
            }
            ASSERT_TRUE(std::getline(openssl, line));
            EXPECT_EQ(line.substr(0, ours.size()), ours) << "openssl " << name << " " << data.size();
            if (name == "md4") continue;
            ASSERT_TRUE(std::getline(python, line));
            EXPECT_EQ(line, ours) << "hashlib " << name << " " << data.size();
        }
    }
    RunCommand(std::string("rm -rf '") + folder + "'");
}

TEST(TovrashCryptTest, HashValueRestartsTheHash) {
    Hash hash(CALG_SHA_256);
    hash.Add("abc", 3);
    EXPECT_EQ(hash.Value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hash.Value(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    hash.Add("ab", 2);
    hash.Add("c", 1);
    EXPECT_EQ(hash.Value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(TovrashCryptTest, HashParameters) {
    for (const Algorithm& algorithm : kAlgorithms) {
        Hash hash(algorithm.id);
        DWORD value = 0;
        DWORD length = 4;
        ASSERT_TRUE(CryptGetHashParam(hash.Get(), HP_ALGID, reinterpret_cast<BYTE*>(&value), &length, 0));
        EXPECT_EQ(value, algorithm.id);
        EXPECT_EQ(length, 4u);
        length = 4;
        ASSERT_TRUE(CryptGetHashParam(hash.Get(), HP_HASHSIZE, reinterpret_cast<BYTE*>(&value), &length, 0));
        EXPECT_EQ(value, algorithm.size) << algorithm.name;
        EXPECT_EQ(length, 4u);
        // Without a buffer only the size is told.
        length = 0;
        EXPECT_TRUE(CryptGetHashParam(hash.Get(), HP_HASHVAL, nullptr, &length, 0));
        EXPECT_EQ(length, algorithm.size);
        // An unknown parameter.
        length = 4;
        EXPECT_FALSE(CryptGetHashParam(hash.Get(), 3, reinterpret_cast<BYTE*>(&value), &length, 0));
    }
}

TEST(TovrashCryptTest, ShortDigestBufferKeepsTheDigestGoing) {
    Hash hash(CALG_SHA_256);
    hash.Add("abc", 3);
    BYTE digest[32] = {};
    DWORD length = 16;
    SetLastError(0);
    EXPECT_FALSE(CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(length, 32u);
    EXPECT_EQ(digest[0], 0);
    // Nothing was finished: the full buffer still gets the digest of abc.
    EXPECT_EQ(hash.Value(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    DWORD word = 0;
    length = 2;
    EXPECT_FALSE(CryptGetHashParam(hash.Get(), HP_ALGID, reinterpret_cast<BYTE*>(&word), &length, 0));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(word, 0u);
}

TEST(TovrashCryptTest, UnsupportedAlgorithmAndBadHandles) {
    HCRYPTHASH hash = 0;
    SetLastError(0);
    EXPECT_FALSE(CryptCreateHash(0, CALG_RC4, 0, 0, &hash));
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    EXPECT_EQ(hash, 0u);

    BYTE data[4] = {};
    DWORD length = 4;
    EXPECT_FALSE(CryptHashData(0, data, 4, 0));
    EXPECT_TRUE(CryptGetHashParam(0, HP_HASHVAL, data, &length, 0));  // null: TRUE, nothing written
    EXPECT_EQ(length, 4u);
    EXPECT_FALSE(CryptDestroyHash(0));

    int notAHandle = 0;
    const auto foreign = reinterpret_cast<HCRYPTHASH>(&notAHandle);
    EXPECT_FALSE(CryptHashData(foreign, data, 4, 0));
    EXPECT_FALSE(CryptGetHashParam(foreign, HP_HASHVAL, data, &length, 0));
    EXPECT_FALSE(CryptDestroyHash(foreign));
    EXPECT_FALSE(CryptReleaseContext(foreign, 0));
    EXPECT_EQ(notAHandle, 0);

    // A provider is not a hash, nor a hash a provider.
    HCRYPTPROV provider = 0;
    ASSERT_TRUE(CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    EXPECT_FALSE(CryptHashData(provider, data, 4, 0));
    EXPECT_FALSE(CryptDestroyHash(provider));
    Hash real(CALG_MD5);
    EXPECT_FALSE(CryptReleaseContext(real.Get(), 0));
    EXPECT_TRUE(CHObject::IsObject(reinterpret_cast<void*>(real.Get())));
    EXPECT_TRUE(CryptReleaseContext(provider, 0));
    EXPECT_FALSE(CHObject::IsObject(reinterpret_cast<void*>(provider)));

    // Null data with a length is refused; with none it adds nothing.
    EXPECT_FALSE(CryptHashData(real.Get(), nullptr, 4, 0));
    EXPECT_TRUE(CryptHashData(real.Get(), nullptr, 0, 0));
    EXPECT_EQ(real.Value(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TovrashCryptTest, ProvidersByContainerName) {
    HCRYPTPROV first = 0, second = 0, third = 0;
    ASSERT_TRUE(CryptAcquireContextW(&first, u"HashTestContainer", nullptr, PROV_RSA_AES, 0));
    ASSERT_TRUE(CryptAcquireContextA(&second, "HashTestContainer", MS_ENH_RSA_AES_PROV_A, PROV_RSA_AES, 0));
    EXPECT_EQ(first, second);
    ASSERT_TRUE(CryptAcquireContextA(&third, "OtherContainer", nullptr, PROV_RSA_AES, 0));
    EXPECT_NE(first, third);

    HCRYPTPROV unnamedA = 0, unnamedB = 0, emptyName = 0;
    ASSERT_TRUE(CryptAcquireContextA(&unnamedA, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptAcquireContextW(&unnamedB, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(CryptAcquireContextW(&emptyName, u"", nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
    EXPECT_NE(unnamedA, unnamedB);
    EXPECT_NE(unnamedA, emptyName);

    // Two references on the named provider: it lives until the second release.
    EXPECT_TRUE(CryptReleaseContext(first, 0));
    EXPECT_TRUE(CHObject::IsObject(reinterpret_cast<void*>(second)));
    EXPECT_TRUE(CryptReleaseContext(second, 0));
    EXPECT_FALSE(CHObject::IsObject(reinterpret_cast<void*>(second)));
    EXPECT_FALSE(CryptReleaseContext(second, 0));
    for (HCRYPTPROV provider : {third, unnamedA, unnamedB, emptyName}) EXPECT_TRUE(CryptReleaseContext(provider, 0));
    EXPECT_FALSE(CryptAcquireContextW(nullptr, nullptr, nullptr, PROV_RSA_AES, 0));
}

// The narrow name is decoded with the emulation's multi-byte encoding
// (Windows Latin 1 in the C locale) before it is looked up.
TEST(TovrashCryptTest, NarrowContainerNameInTheMultiByteEncoding) {
    tovrash_test::CTypeLocaleGuard restore;
    ASSERT_NE(tovrash_setlocale(LC_CTYPE, "C"), nullptr);
    HCRYPTPROV wide = 0, narrow = 0;
    ASSERT_TRUE(CryptAcquireContextW(&wide, u"Caf\u00e9 \u20ac", nullptr, PROV_RSA_AES, 0));
    ASSERT_TRUE(CryptAcquireContextA(&narrow, "Caf\xE9 \x80", nullptr, PROV_RSA_AES, 0));
    EXPECT_EQ(wide, narrow);
    EXPECT_TRUE(CryptReleaseContext(wide, 0));
    EXPECT_TRUE(CryptReleaseContext(narrow, 0));
}

TEST(TovrashCryptTest, CertificateStoreDoesNothing) {
    const HCERTSTORE dummyStore = reinterpret_cast<HCERTSTORE>(1);
    const PCCERT_CONTEXT dummyCertificate = reinterpret_cast<PCCERT_CONTEXT>(1);
    EXPECT_EQ(CertOpenStore(nullptr, 0, 0, 0, nullptr), dummyStore);
    CRYPT_DATA_BLOB blob{0, nullptr};
    EXPECT_EQ(PFXImportCertStore(&blob, u"password", 0), dummyStore);
    const PCCERT_CONTEXT untouched = reinterpret_cast<PCCERT_CONTEXT>(0x1234);
    PCCERT_CONTEXT added = untouched;
    const BYTE encoded[3] = {1, 2, 3};
    EXPECT_TRUE(CertAddEncodedCertificateToStore(dummyStore, X509_ASN_ENCODING, encoded, 3, CERT_STORE_ADD_NEW, &added));
    EXPECT_EQ(added, untouched);
    EXPECT_EQ(CertFindCertificateInStore(dummyStore, X509_ASN_ENCODING, 0, CERT_FIND_ANY, nullptr, nullptr),
              dummyCertificate);
    DWORD flags = 7;
    EXPECT_EQ(CertGetIssuerCertificateFromStore(dummyStore, dummyCertificate, nullptr, &flags), dummyCertificate);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(CertGetIssuerCertificateFromStore(dummyStore, dummyCertificate, nullptr, nullptr), dummyCertificate);
    EXPECT_FALSE(CertCloseStore(dummyStore, 0));

    EXPECT_FALSE(CertFreeCertificateContext(nullptr));
    EXPECT_FALSE(CertFreeCertificateContext(dummyCertificate));
    // A context the emulation never made is left alone (deleting it would
    // corrupt the caller's memory); one it made is freed (the leak checker
    // would tell otherwise).
    CERT_CONTEXT onStack{};
    EXPECT_FALSE(CertFreeCertificateContext(&onStack));
    PCCERT_CONTEXT made = NewCertificateContext(encoded, 3);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->cbCertEncoded, 3u);
    EXPECT_EQ(made->pbCertEncoded[2], 3);
    EXPECT_FALSE(CertFreeCertificateContext(made));
}
