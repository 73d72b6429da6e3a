#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/cryptography/VoAES.h"
#include "core/kernel/VoStreamMemory.h"

using namespace vorn;

namespace {

VoAESKey keyFrom(const std::string& hex) {
    VoAESKey key;
    EXPECT_EQ(key.setKey(hex.c_str()), VO_EOK);
    return key;
}

using Vector = testsupport::CipherVector;

// Known-answer and multi-block tests of the AES validation suite, as shipped
// in python3-cryptography-vectors.
std::vector<Vector> readNistEcb256(const char* name) {
    return testsupport::ReadCipherVectors(
        std::string("/usr/lib/python3/dist-packages/cryptography_vectors/ciphers/AES/ECB/") + name);
}

void expectVector(const Vector& v) {
    const VoAESKey key = keyFrom(v.key);
    const std::vector<unsigned char> plain = testsupport::FromHex(v.plain), cipher = testsupport::FromHex(v.cipher);
    std::vector<unsigned char> out(plain.size());
    unsigned long written = 0;
    VoAESEncrypt encrypt(key);
    ASSERT_EQ(encrypt.encryptNoHeader(plain.data(), plain.size(), out.data(), out.size(), &written), VO_EOK);
    EXPECT_EQ(testsupport::Hex(out.data(), out.size()), v.cipher) << v.key;
    VoAESDecrypt decrypt(key);
    ASSERT_EQ(decrypt.decryptNoHeader(cipher.size(), cipher.data(), out.size(), out.data(), &written), VO_EOK);
    EXPECT_EQ(testsupport::Hex(out.data(), out.size()), v.plain) << v.key;
}

}  // namespace

TEST(VoAES, Fips197AndSp80038aVectors) {
    // FIPS-197 appendix C.3 and SP 800-38A F.1.5 / F.1.6 (ECB-AES256).
    expectVector({"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                  "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"});
    expectVector({"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
                  "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                  "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710",
                  "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
                  "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"});

    // FIPS-197 appendix A.3: the expanded 256-bit key.
    VoAESKey::VoAESKeyData data{};
    ASSERT_EQ(VoAESKey::makeKey(&data, false, 256,
                                "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
              VO_EOK);
    EXPECT_EQ(data.rounds, 14);
    EXPECT_EQ(data.roundKeys[8], 0x9ba35411u);
    EXPECT_EQ(data.roundKeys[59], 0x706c631eu);
    // The 128- and 192-bit forms of the same expansion (appendix A.1, A.2).
    ASSERT_EQ(VoAESKey::makeKey(&data, false, 128, "2b7e151628aed2a6abf7158809cf4f3c"), VO_EOK);
    EXPECT_EQ(data.rounds, 10);
    EXPECT_EQ(data.roundKeys[43], 0xb6630ca6u);
    ASSERT_EQ(VoAESKey::makeKey(&data, true, 192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b"), VO_EOK);
    EXPECT_EQ(data.rounds, 12);
    EXPECT_EQ(data.encryptRoundKeys[51], 0x01002202u);
    EXPECT_TRUE(data.direction);
}

TEST(VoAES, NistValidationSuite256) {
    std::size_t count = 0;
    for (const char* file : {"ECBGFSbox256.rsp", "ECBKeySbox256.rsp", "ECBVarKey256.rsp", "ECBVarTxt256.rsp",
                             "ECBMMT256.rsp"}) {
        const std::vector<Vector> vectors = readNistEcb256(file);
        ASSERT_FALSE(vectors.empty()) << file;
        for (const Vector& v : vectors) expectVector(v);
        count += vectors.size();
    }
    EXPECT_GT(count, 500u);
}

TEST(VoAES, RandomBlocksMatchOpenSslEcb) {
    char folder[] = "/tmp/voaesXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::mt19937 random(20261217);
    for (int round = 0; round < 8; ++round) {
        std::string keyHex;
        std::vector<unsigned char> keyBytes(32);
        for (auto& b : keyBytes) b = static_cast<unsigned char>(random());
        keyHex = testsupport::Hex(keyBytes.data(), 32);
        std::vector<unsigned char> plain(16 * (1 + random() % 40));
        for (auto& b : plain) b = static_cast<unsigned char>(random());
        const std::string in = std::string(folder) + "/plain", out = std::string(folder) + "/cipher";
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(plain.data()), plain.size());
        const std::string command = "openssl enc -aes-256-ecb -nopad -K " + keyHex + " -in " + in + " -out " + out;
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream result(out, std::ios::binary);
        std::vector<unsigned char> expected((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
        ASSERT_EQ(expected.size(), plain.size());

        const VoAESKey key = keyFrom(keyHex);
        std::vector<unsigned char> mine(8 + plain.size());
        unsigned long written = 0;
        VoAESEncrypt encrypt(key);
        ASSERT_EQ(encrypt.encrypt(plain.data(), plain.size(), mine.data(), mine.size(), &written), VO_EOK);
        ASSERT_EQ(written, mine.size());
        EXPECT_EQ(std::memcmp(mine.data() + 8, expected.data(), expected.size()), 0) << keyHex;
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
    rmdir(folder);
}

TEST(VoAES, BlockFormatRoundTripsAtChunkEdges) {
    const VoAESKey key = keyFrom("000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f");
    VoAESEncrypt encrypt(key);
    VoAESDecrypt decrypt(key);
    EXPECT_EQ(encrypt.getOverhead(300), 8u);
    // 0: header only; 17: two blocks; 300: chunks of 128, 128 and 44 -> 48.
    for (unsigned long length : {0ul, 1ul, 16ul, 17ul, 128ul, 129ul, 300ul}) {
        std::vector<unsigned char> plain(length);
        for (unsigned long i = 0; i < length; ++i) plain[i] = static_cast<unsigned char>(i * 7 + 3);
        const unsigned long expected = 8 + (length + 15) / 16 * 16;
        std::vector<unsigned char> memory(expected);
        unsigned long written = 0;
        ASSERT_EQ(encrypt.encrypt(plain.data(), length, memory.data(), memory.size(), &written), VO_EOK);
        ASSERT_EQ(written, expected);
        std::uint64_t header = 0;
        std::memcpy(&header, memory.data(), 8);
        EXPECT_EQ(header, length);

        // The stream form writes the same bytes.
        std::vector<unsigned char> streamed(expected);
        VoStreamMemory sink(streamed.data(), streamed.size());
        encrypt.setStream(&sink);
        ASSERT_EQ(encrypt.encrypt(plain.data(), length, &written), VO_EOK);
        encrypt.setStream(nullptr);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(streamed, memory);

        // Each block is the ECB encryption of the zero-padded plaintext.
        std::vector<unsigned char> padded(expected - 8, 0), blocks(expected - 8);
        std::copy(plain.begin(), plain.end(), padded.begin());
        ASSERT_EQ(encrypt.encryptNoHeader(padded.data(), padded.size(), blocks.data(), blocks.size(), nullptr), VO_EOK);
        EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), memory.begin() + 8));

        std::vector<unsigned char> back(length + 1, 0xEE);
        unsigned long plainLength = 99;
        ASSERT_EQ(decrypt.decrypt(memory.data(), memory.size(), back.data(), length, &plainLength), VO_EOK);
        EXPECT_EQ(plainLength, length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
        EXPECT_EQ(back[length], 0xEE);

        // From the own stream into memory.
        std::fill(back.begin(), back.end(), 0xEE);
        VoStreamMemoryRO source(memory.data(), memory.size());
        decrypt.setStream(&source);
        ASSERT_EQ(decrypt.decrypt(memory.size(), back.data(), length, &plainLength), VO_EOK);
        decrypt.setStream(nullptr);
        EXPECT_EQ(plainLength, length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
        EXPECT_EQ(back[length], 0xEE);
    }
}

TEST(VoAES, NoHeaderFormsCheckLengthAndRoom) {
    const VoAESKey key = keyFrom("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    VoAESEncrypt encrypt(key);
    VoAESDecrypt decrypt(key);
    unsigned char in[128] = {}, out[128];
    unsigned long written = 0;
    EXPECT_EQ(encrypt.encryptNoHeader(in, 128, out, 128, &written), VO_EOK);
    EXPECT_EQ(written, 128u);
    VoErrnoCatch caught;
    EXPECT_EQ(encrypt.encryptNoHeader(in, 120, out, 128, &written), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    EXPECT_EQ(encrypt.encryptNoHeader(in, 128, out, 112, &written), VO_EINVAL);
    EXPECT_EQ(decrypt.decryptNoHeader(120, out, 128, in, &written), VO_EINVAL);
    EXPECT_EQ(decrypt.decryptNoHeader(128, out, 112, in, &written), VO_EINVAL);
    // In place, as the profile's encrypted strings are read.
    unsigned char text[128];
    for (int i = 0; i < 128; ++i) text[i] = static_cast<unsigned char>(i);
    ASSERT_EQ(encrypt.encryptNoHeader(text, 128, text, 128, nullptr), VO_EOK);
    ASSERT_EQ(decrypt.decryptNoHeader(128, text, 128, text, &written), VO_EOK);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(text[i], i);

    // Stream forms refuse the null stream.
    VoStreamMemory sink(out, sizeof out);
    EXPECT_EQ(decrypt.decryptNoHeader(16, sink, &written), VO_EIO);
    EXPECT_EQ(encrypt.encrypt(in, 16, &written), VO_EIO);
}

TEST(VoAES, DecryptRefusesAHeaderThatClaimsMoreThanItsData) {
    const VoAESKey key = keyFrom("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    VoAESEncrypt encrypt(key);
    VoAESDecrypt decrypt(key);
    unsigned char plain[40] = {1, 2, 3};
    unsigned char block[8 + 48];
    ASSERT_EQ(encrypt.encrypt(plain, 40, block, sizeof block, nullptr), VO_EOK);

    // A crafted header: the data holds 48 bytes but claims 4096.
    unsigned char crafted[sizeof block];
    std::memcpy(crafted, block, sizeof block);
    const std::uint64_t huge = 4096;
    std::memcpy(crafted, &huge, 8);
    unsigned char out[64];
    std::memset(out, 0xEE, sizeof out);
    unsigned long plainLength = 0;
    VoErrnoCatch caught;
    EXPECT_EQ(decrypt.decrypt(crafted, sizeof crafted, out, 40, &plainLength), VO_EFTYPE);
    EXPECT_EQ(plainLength, 4096u);
    EXPECT_EQ(out[0], 0xEE);
    VoStreamMemoryRO source(crafted, sizeof crafted);
    decrypt.setStream(&source);
    EXPECT_EQ(decrypt.decrypt(sizeof crafted, out, sizeof out, &plainLength), VO_EFTYPE);
    decrypt.setStream(nullptr);
    EXPECT_EQ(out[0], 0xEE);

    // An honest header but an output smaller than it: refused, nothing written.
    EXPECT_EQ(decrypt.decrypt(block, sizeof block, out, 39, &plainLength), VO_EOVERFLOW);
    EXPECT_EQ(plainLength, 40u);
    EXPECT_EQ(out[0], 0xEE);
    VoStreamMemoryRO again(block, sizeof block);
    decrypt.setStream(&again);
    EXPECT_EQ(decrypt.decrypt(sizeof block, out, 39, &plainLength), VO_EOVERFLOW);
    decrypt.setStream(nullptr);
    EXPECT_EQ(out[0], 0xEE);

    // Shorter than a header, or a length that needs one more block than given.
    EXPECT_EQ(decrypt.decrypt(block, 7, out, sizeof out, &plainLength), VO_EFTYPE);
    EXPECT_EQ(decrypt.decrypt(block, 8 + 32, out, sizeof out, &plainLength), VO_EFTYPE);
    EXPECT_EQ(caught.m_errno, VO_EFTYPE);

    // Encrypting into a small output is refused too.
    EXPECT_EQ(encrypt.encrypt(plain, 40, block, sizeof block - 1, nullptr), VO_EOVERFLOW);
}

TEST(VoAES, KeysFromTextAndSeed) {
    VoAESKey key;
    VoErrnoCatch caught;
    EXPECT_EQ(key.setKey("0123"), VO_EFTYPE);
    EXPECT_EQ(key.setKey("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1g"), VO_EFTYPE);
    EXPECT_EQ(VoAESKey::makeKey(nullptr, false, 256, "00"), VO_EINVAL);
    VoAESKey::VoAESKeyData data{};
    EXPECT_EQ(VoAESKey::makeKey(&data, false, 512, "00"), VO_EFTYPE);
    EXPECT_EQ(key.getKey(nullptr), VO_EINVAL);

    // A longer text uses its first 64 characters; getKey gives them back.
    VoStringStaticTemplate<char, 80> text("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FZZ");
    ASSERT_EQ(key.setKey(text), VO_EOK);
    char back[65] = {};
    ASSERT_EQ(key.getKey(back), VO_EOK);
    EXPECT_STREQ(back, "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");

    VoAESKey a, b;
    ASSERT_EQ(a.generateKey(0x1234), VO_EOK);
    ASSERT_EQ(b.generateKey(0x1234), VO_EOK);
    char textA[65] = {}, textB[65] = {};
    a.getKey(textA);
    b.getKey(textB);
    EXPECT_STREQ(textA, textB);
    EXPECT_EQ(std::strspn(textA, "0123456789ABCDE"), 64u);
    b.generateKey(0x1235);  // same as 0x1234 but for the lowest bit
    b.getKey(textB);
    EXPECT_STREQ(textA, textB);
    b.generateKey(7);
    b.getKey(textB);
    EXPECT_STRNE(textA, textB);

    // A key that was never set is refused by both ciphers.
    VoAESKey unset;
    unsigned char block[16] = {}, out[16];
    EXPECT_EQ(VoAESEncrypt(unset).encryptNoHeader(block, 16, out, 16, nullptr), VO_EFAULT);
    EXPECT_EQ(VoAESDecrypt(unset).decryptNoHeader(16, block, 16, out, nullptr), VO_EFAULT);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
}
