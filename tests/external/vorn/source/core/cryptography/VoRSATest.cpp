#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/cryptography/VoRSA.h"
#include "core/kernel/VoStreamMemory.h"

using namespace vorn;

namespace {

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> fromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A key made by openssl at set-up, with values raised by Python's pow().
class VoRSAOpenSslKey : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char folder[] = "/tmp/vorsaXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        s_folder = folder;
        const std::string command = std::string("python3 ") + TZ_SOURCE_DIR +
                                    "/tests/external/vorn/source/core/cryptography/make_rsa_fixture.py " + s_folder;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_folder); }
    static std::string path(const char* name) { return s_folder + "/" + name; }
    static std::string s_folder;
};
std::string VoRSAOpenSslKey::s_folder;

}  // namespace

TEST_F(VoRSAOpenSslKey, PublicKeyOperationMatchesPythonPow) {
    const std::vector<unsigned char> serialised = readFile(path("key_le.bin"));
    ASSERT_EQ(serialised.size(), 526u);
    VoRSAPublicKey key;
    ASSERT_EQ(key.deserialise(serialised.data()), VO_EOK);
    EXPECT_EQ(key.magic, VoRSAPublicKey::kMagic);
    EXPECT_EQ(key.modulus.getBits(), 1024);
    EXPECT_EQ(key.modulus.getBytes(), 128u);
    EXPECT_EQ(key.exponent.getBits(), 17);

    // The big-endian writer's form gives the same numbers.
    VoRSAPublicKey swapped;
    const std::vector<unsigned char> big = readFile(path("key_be.bin"));
    ASSERT_EQ(swapped.deserialise(big.data()), VO_EOK);
    EXPECT_EQ(swapped.magic, VoRSAPublicKey::kMagic);
    EXPECT_EQ(std::memcmp(swapped.modulus.getDigits(), key.modulus.getDigits(), 256), 0);
    EXPECT_EQ(std::memcmp(swapped.exponent.getDigits(), key.exponent.getDigits(), 256), 0);
    EXPECT_EQ(swapped.modulus.getBits(), 1024);

    VoRSAEncrypt rsa(key);
    std::ifstream numbers(path("numbers.txt"));
    std::string input, expected;
    int count = 0;
    while (numbers >> input >> expected) {
        const std::vector<unsigned char> in = fromHex(input), want = fromHex(expected);
        VoBigIntStatic<2048> value(true, in.data(), 256), result;
        ASSERT_EQ(rsa.usePublicKey(value, result), VO_EOK);
        unsigned char got[256];
        result.getByteArray(got, 256);
        EXPECT_EQ(std::memcmp(got, want.data(), 256), 0) << input;
        ++count;
    }
    EXPECT_EQ(count, 16);
}

TEST_F(VoRSAOpenSslKey, StreamEncryptionMatchesPythonPow) {
    VoRSAPublicKey key;
    ASSERT_EQ(key.deserialise(readFile(path("key_le.bin")).data()), VO_EOK);
    const std::vector<unsigned char> in = readFile(path("stream_in.bin")), want = readFile(path("stream_out.bin"));
    ASSERT_EQ(in.size(), 300u);
    ASSERT_EQ(want.size(), 398u);  // 8 + 3 * 130
    VoRSAEncrypt rsa(key);
    EXPECT_EQ(rsa.getOverhead(300), 12u);
    EXPECT_EQ(rsa.getBlockSize(), 128u);

    std::vector<unsigned char> out(400, 0xEE);
    unsigned long written = 0;
    ASSERT_EQ(rsa.encrypt(in.data(), in.size(), out.data(), out.size(), &written), VO_EOK);
    EXPECT_EQ(written, 398u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));

    // Without an output the null stream refuses; a small output overflows.
    VoErrnoCatch caught;
    EXPECT_EQ(rsa.encrypt(in.data(), in.size(), &written), VO_EIO);
    EXPECT_EQ(rsa.encrypt(in.data(), in.size(), out.data(), 397, &written), VO_EOVERFLOW);

    // A full block not below the modulus cannot be raised: the call fails.
    std::vector<unsigned char> high(128, 0xFF);
    EXPECT_EQ(rsa.encrypt(high.data(), high.size(), out.data(), out.size(), &written), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
}

TEST(VoRSA, KeyFormatErrors) {
    // Wrong magic.
    unsigned char bad[526] = {'K', 'E', 'Y', '!'};
    VoRSAPublicKey key;
    VoErrnoCatch caught;
    EXPECT_EQ(key.deserialise(bad), VO_EFTYPE);

    // A count of 258 bytes is more than 2048 bits: refused, nothing more read.
    unsigned char number[4 + 258 + 1] = {2, 1, 0, 0};
    VoStreamMemoryRO stream(number, sizeof number);
    VoBigIntStatic<2048> big;
    EXPECT_EQ(big.deserialise(stream, false), VO_EOVERFLOW);
    EXPECT_EQ(stream.getPosition(), 4u);

    // A key cut short reports the stream's failure.
    const unsigned char shortKey[] = {'P', 'U', 'B', 'K', 4, 0, 0, 0, 1, 2};
    VoStreamMemoryRO cut(shortKey, sizeof shortKey);
    EXPECT_NE(key.deserialise(cut), VO_EOK);

    // A negative number: sign byte 0.
    const unsigned char negative[] = {2, 0, 0, 0, 5, 0, 0};
    VoStreamMemoryRO in(negative, sizeof negative);
    ASSERT_EQ(big.deserialise(in, false), VO_EOK);
    EXPECT_EQ(big.getBits(), -3);
}

TEST(VoBigInt, ArithmeticAgainstWideIntegers) {
    // Products, remainders and shifts of random 64-bit operands, checked with
    // the compiler's 128-bit arithmetic.
    std::mt19937_64 random(7);
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t x = random() >> (random() % 64), y = (random() >> (random() % 64)) | 1;
        VoBigIntStatic<2048> a(true, &x, 8), b(true, &y, 8), product, quotient, remainder, shifted;
        ASSERT_EQ(a.operationMultiply(b, product), VO_EOK);
        const unsigned __int128 wide = static_cast<unsigned __int128>(x) * y;
        unsigned char bytes[16];
        product.getByteArray(bytes, 16);
        unsigned __int128 got = 0;
        for (int i = 15; i >= 0; --i) got = got << 8 | bytes[i];
        ASSERT_TRUE(got == wide);
        ASSERT_EQ(product.operationMod(b, quotient, remainder), VO_EOK);
        EXPECT_TRUE(remainder.isZero());
        ASSERT_EQ(a.operationMod(b, quotient, remainder), VO_EOK);
        std::uint64_t r = 0;
        remainder.getByteArray(reinterpret_cast<unsigned char*>(&r), 8);
        EXPECT_EQ(r, x % y);
        const unsigned shift = static_cast<unsigned>(random() % 70);
        ASSERT_EQ(a.operationShiftRight(shift, shifted), VO_EOK);
        std::uint64_t s = 0;
        shifted.getByteArray(reinterpret_cast<unsigned char*>(&s), 8);
        EXPECT_EQ(s, shift >= 64 ? 0 : x >> shift);
    }
}

TEST(VoBigInt, SignsBitsAndLimits) {
    VoBigIntStatic<2048> zero;
    EXPECT_EQ(zero.countBits(), VO_EOK);
    EXPECT_EQ(zero.getBits(), 1);
    EXPECT_EQ(zero.getBytes(), 2u);

    const std::uint32_t seven = 7, three = 3;
    VoBigIntStatic<2048> minusSeven(false, &seven, 4), plusThree(true, &three, 4), out, quotient;
    EXPECT_EQ(minusSeven.getBits(), -3);
    EXPECT_TRUE(minusSeven < plusThree);
    EXPECT_FALSE(plusThree < minusSeven);
    EXPECT_FALSE(plusThree < plusThree);
    VoBigIntStatic<2048> minusThree(false, &three, 4);
    EXPECT_TRUE(minusSeven < minusThree);
    ASSERT_EQ(minusSeven.operationMultiply(plusThree, out), VO_EOK);
    EXPECT_EQ(out.getBits(), -5);  // -21
    ASSERT_EQ(minusSeven.operationMod(plusThree, quotient, out), VO_EOK);
    EXPECT_EQ(out.getDigits()[0], 1);  // -7 = -2 * 3 - 1
    EXPECT_TRUE(out.isNegative());

    VoErrnoCatch caught;
    EXPECT_EQ(plusThree.operationMod(minusThree, quotient, out), VO_EINVAL);  // a negative divisor
    EXPECT_EQ(minusSeven.operationMod(zero, quotient, out), VO_EINVAL);
    EXPECT_TRUE(out.isZero());

    // Products must fit the capacity.
    std::vector<unsigned char> ones(130, 0xFF);
    VoBigIntStatic<2048> wide(true, ones.data(), 130);
    EXPECT_EQ(wide.operationMultiply(wide, out), VO_EOVERFLOW);
    EXPECT_TRUE(out.isZero());
    EXPECT_EQ(caught.m_errno, VO_EOVERFLOW);

    // Modular power: base must be below the modulus; exponent 0 gives 1.
    const std::uint32_t modulusValue = 1000003, baseValue = 12345, exponentValue = 65537;
    VoBigIntStatic<2048> modulus(true, &modulusValue, 4), base(true, &baseValue, 4), exponent(true, &exponentValue, 4);
    VoBigIntStatic<2048> result, none;
    ASSERT_EQ(voModularPower(base, result, exponent, modulus), VO_EOK);
    std::uint64_t expected = 1, b = baseValue;
    for (std::uint32_t e = exponentValue; e; e >>= 1, b = b * b % modulusValue)
        if (e & 1) expected = expected * b % modulusValue;
    EXPECT_EQ(result.getDigits()[0] | std::uint32_t{result.getDigits()[1]} << 16, expected);
    ASSERT_EQ(voModularPower(base, result, none, modulus), VO_EOK);
    EXPECT_EQ(result.getDigits()[0], 1);
    EXPECT_EQ(result.getBits(), 1);
    result.setValue(99);
    EXPECT_EQ(voModularPower(modulus, result, exponent, modulus), VO_EINVAL);
    EXPECT_EQ(result.getDigits()[0], 99);
}

TEST(VoBigInt, ProductsThatFillTheCapacityAndFailedPowers) {
    // (2^1024 + 1) * (2^1022 + 1): 1025 and 1023 bits, 65 and 64 digits; the
    // last row's carry would land one digit past the storage (ASan sees it).
    std::vector<unsigned char> a(129, 0), b(128, 0);
    a[0] = 1, a[128] = 1;
    b[0] = 1, b[127] = 0x40;
    VoBigIntStatic<2048> x(true, a.data(), 129), y(true, b.data(), 128), product;
    ASSERT_EQ(x.operationMultiply(y, product), VO_EOK);
    EXPECT_EQ(product.getBits(), 2047);
    EXPECT_EQ(product.getDigits()[127], 0x4000);
    EXPECT_EQ(product.getDigits()[64], 1);
    EXPECT_EQ(product.getDigits()[63], 0x4000);
    EXPECT_EQ(product.getDigits()[0], 1);

    // A modulus too wide for the squares: the power reports the overflow it
    // met instead of giving a wrong number as a success.
    std::vector<unsigned char> m(137, 0), base(131, 0);
    m[0] = 1, m[136] = 4;  // 2^1090 + 1
    base[130] = 1;         // 2^1040
    const std::uint32_t two = 2;
    VoBigIntStatic<2048> modulus(true, m.data(), 137), value(true, base.data(), 131), exponent(true, &two, 4), result;
    VoErrnoCatch caught;
    EXPECT_EQ(voModularPower(value, result, exponent, modulus), VO_EOVERFLOW);
    EXPECT_EQ(caught.m_errno, VO_EOVERFLOW);
}
