#include "Carbon/Security/CDataEncrypt.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "SecurityTestTools.h"

using namespace securitytest;

namespace {

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(generator());
    return bytes;
}

std::string Hex(const MD5Digest& digest) { return ToHex(digest.bytes, sizeof digest.bytes); }

// Sizes around the Adler-32 run length, the MD5 block and its padding limit.
const std::size_t kSizes[] = {0, 1, 2, 3, 55, 56, 63, 64, 65, 119, 120, 128, 5551, 5552, 5553, 11104, 11105, 100003, 1 << 20};

}  // namespace

TEST(CDataEncryptTest, ValuesGivenForShortTexts) {
    const char* abc = "abc";
    EXPECT_EQ(CDataEncrypt::ChecksumAdler32(abc, 3, 0), 0x024A0126u);
    EXPECT_EQ(CDataEncrypt::ChecksumAdler32(abc, 3, 1), 0x024D0127u);
    EXPECT_EQ(CDataEncrypt::ChecksumCrc32(abc, 3, 0), 0x352441C2u);
    EXPECT_EQ(CDataEncrypt::ChecksumCrc32("c", 1, CDataEncrypt::ChecksumCrc32("ab", 2, 0)), 0x352441C2u);
    EXPECT_EQ(CDataEncrypt::ChecksumCrc32("123456789", 9, 0), 0xCBF43926u);
    EXPECT_EQ(Hex(CDataEncrypt::ChecksumMD5(abc, 3)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(CDataEncrypt::ChecksumInternet(abc, 3), 0x9D3Bu);
}

TEST(CDataEncryptTest, EmptyBlocks) {
    // Adler-32 hands back even an unreduced previous value untouched.
    for (std::uint32_t previous : {0u, 1u, 0xFFF1FFF1u, 0xFFFFFFFFu}) {
        EXPECT_EQ(CDataEncrypt::ChecksumAdler32("x", 0, previous), previous);
    }
    EXPECT_EQ(CDataEncrypt::ChecksumCrc32("x", 0, 0), 0u);
    EXPECT_EQ(CDataEncrypt::ChecksumCrc32("x", 0, 0x12345678u), 0x12345678u);
    for (std::int32_t size : {0, -1, -100000}) {
        EXPECT_EQ(Hex(CDataEncrypt::ChecksumMD5("abc", size)), "d41d8cd98f00b204e9800998ecf8427e") << size;
    }
    EXPECT_EQ(CDataEncrypt::ChecksumInternet("x", 0), 0xFFFFu);
    EXPECT_EQ(CDataEncrypt::ChecksumInternet("\x01", 1), 0xFFFEu);
}

TEST(CDataEncryptTest, Md5DigestAsNumberIsItsFirstBytesLittleEndian) {
    const MD5Digest digest = CDataEncrypt::ChecksumMD5("abc", 3);
    EXPECT_EQ(digest.GetLow64(), 0xb04fd23c98500190ull);
}

TEST(CDataEncryptTest, Rfc1321Suite) {
    std::ifstream file("/usr/lib/python3/dist-packages/cryptography_vectors/hashes/MD5/rfc-1321.txt");
    ASSERT_TRUE(file.good()) << "python3-cryptography-vectors is missing";
    std::string line;
    int length = -1;
    std::vector<unsigned char> message;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.rfind("Len = ", 0) == 0) length = std::stoi(line.substr(6));
        if (line.rfind("Msg = ", 0) == 0) message = FromHex(line.substr(6));
        if (line.rfind("MD = ", 0) == 0) {
            message.resize(static_cast<std::size_t>(length / 8));
            const MD5Digest digest = CDataEncrypt::ChecksumMD5(message.data(), static_cast<std::int32_t>(message.size()));
            EXPECT_EQ(Hex(digest), Trim(line.substr(5))) << "length " << length;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 7);
}

// CRC-32 and Adler-32 (standard start 1 and this system's start 0) against
// zlib, in one piece and continued over a split.
TEST(CDataEncryptTest, MatchesZlib) {
    for (std::size_t size : kSizes) {
        auto data = RandomBytes(size, static_cast<unsigned>(size) + 7);
        data.reserve(1);  // zlib answers 1 for a null block whatever the start
        const auto n = static_cast<std::uint32_t>(size);
        const uLong zCrc = crc32(0, data.data(), n);
        EXPECT_EQ(CDataEncrypt::ChecksumCrc32(data.data(), n, 0), zCrc) << size;
        for (uLong start : {0ul, 1ul}) {
            EXPECT_EQ(CDataEncrypt::ChecksumAdler32(data.data(), n, static_cast<std::uint32_t>(start)),
                      adler32(start, data.data(), n))
                << size << " from " << start;
        }
        const std::uint32_t split = n / 3;
        EXPECT_EQ(CDataEncrypt::ChecksumCrc32(data.data() + split, n - split,
                                              CDataEncrypt::ChecksumCrc32(data.data(), split, 0)),
                  zCrc)
            << size;
        EXPECT_EQ(CDataEncrypt::ChecksumAdler32(data.data() + split, n - split,
                                                CDataEncrypt::ChecksumAdler32(data.data(), split, 1)),
                  adler32(1, data.data(), n))
            << size;
    }
}

// Python computes every checksum independently: zlib's CRC-32 and Adler-32,
// Adler-32 from unreduced start values in exact integers, hashlib's MD5 and
// the RFC 1071 sum with unbounded carries; md5sum checks MD5 once more.
TEST(CDataEncryptTest, MatchesPythonAndMd5sum) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::vector<std::vector<unsigned char>> blocks;
    for (std::size_t size : kSizes) blocks.push_back(RandomBytes(size, static_cast<unsigned>(size) * 31 + 1));
    // All ones past 128 KiB: a 32-bit sum of 16-bit words would overflow here.
    blocks.emplace_back(300000, 0xFF);
    blocks.emplace_back(200001, 0xFE);

    const std::uint32_t unreduced = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_TRUE(WriteFile(folder.File(std::to_string(i)), blocks[i].data(), blocks[i].size()));
    }
    const std::string program =
        "import hashlib, sys, zlib\n"
        "folder, count = sys.argv[1], int(sys.argv[2])\n"
        "def adler(data, start):\n"
        "    if not data: return start\n"
        "    a = (start & 0xFFFF) + sum(data)\n"
        "    b = (start >> 16) + len(data) * (start & 0xFFFF) + sum((len(data) - i) * x for i, x in enumerate(data))\n"
        "    return (b % 65521) << 16 | (a % 65521)\n"
        "def internet(data):\n"
        "    s = sum(data[i] | data[i + 1] << 8 for i in range(0, len(data) - 1, 2))\n"
        "    if len(data) % 2: s += data[-1]\n"
        "    while s >> 16: s = (s & 0xFFFF) + (s >> 16)\n"
        "    return ~s & 0xFFFF\n"
        "for i in range(count):\n"
        "    d = open(folder + '/' + str(i), 'rb').read()\n"
        "    print(zlib.crc32(d), zlib.adler32(d, 0), adler(d, 0xFFFFFFFF), hashlib.md5(d).hexdigest(), internet(d))\n";
    ASSERT_TRUE(WriteFile(folder.File("sums.py"), program.data(), program.size()));
    bool ok = false;
    std::istringstream lines(
        RunCommand("python3 '" + folder.File("sums.py") + "' '" + folder.Path() + "' " + std::to_string(blocks.size()), &ok));
    ASSERT_TRUE(ok);

    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& data = blocks[i];
        const auto n = static_cast<std::uint32_t>(data.size());
        std::uint64_t crc = 0, adler0 = 0, adlerUnreduced = 0, internet = 0;
        std::string md5;
        ASSERT_TRUE(lines >> crc >> adler0 >> adlerUnreduced >> md5 >> internet) << i;
        EXPECT_EQ(CDataEncrypt::ChecksumCrc32(data.data(), n, 0), crc) << data.size();
        EXPECT_EQ(CDataEncrypt::ChecksumAdler32(data.data(), n, 0), adler0) << data.size();
        EXPECT_EQ(CDataEncrypt::ChecksumAdler32(data.data(), n, unreduced), adlerUnreduced) << data.size();
        EXPECT_EQ(Hex(CDataEncrypt::ChecksumMD5(data.data(), static_cast<std::int32_t>(n))), md5) << data.size();
        EXPECT_EQ(CDataEncrypt::ChecksumInternet(data.data(), n), internet) << data.size();

        const std::string md5sum = RunCommand("md5sum '" + folder.File(std::to_string(i)) + "'");
        EXPECT_EQ(md5sum.substr(0, 32), md5) << data.size();
    }
}

// RFC 1071's example: the words 0001 f203 f4f5 f6f7 sum to ddf2 and the
// checksum is 220d in network order. Read little-endian here, the value is
// byte-swapped, so its bytes in memory are those of the RFC's checksum.
TEST(CDataEncryptTest, Rfc1071Example) {
    const unsigned char data[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    const std::uint16_t checksum = CDataEncrypt::ChecksumInternet(data, sizeof data);
    EXPECT_EQ(checksum, 0x0d22u);
    const unsigned char* inMemory = reinterpret_cast<const unsigned char*>(&checksum);
    EXPECT_EQ(inMemory[0], 0x22);
    EXPECT_EQ(inMemory[1], 0x0d);
    // A block followed by its checksum sums to zero.
    unsigned char withChecksum[10];
    std::copy(data, data + 8, withChecksum);
    withChecksum[8] = inMemory[0];
    withChecksum[9] = inMemory[1];
    EXPECT_EQ(CDataEncrypt::ChecksumInternet(withChecksum, sizeof withChecksum), 0u);
}
