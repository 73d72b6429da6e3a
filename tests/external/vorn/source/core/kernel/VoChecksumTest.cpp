#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/kernel/VoChecksum.h"
#include "core/kernel/VoChecksumCalc.h"

using namespace vorn;

TEST(VoChecksum, PublishedCheckValueAndEmptyBlocks) {
    EXPECT_EQ(voChecksumCRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(voChecksumCRC32("", 0), 0u);
    EXPECT_EQ(voChecksumCRC32Continue(0x1234u, "", 0), 0x1234u);
    EXPECT_EQ(voChecksumCRC32Continue(0, "123456789", 9), 0xCBF43926u);
}

TEST(VoChecksum, ChainingFromTheEngineStart) {
    const std::uint32_t begin = voChecksumCRC32Begin();
    EXPECT_NE(begin, 0u);
    EXPECT_NE(begin, 0xFFFFFFFFu);
    EXPECT_EQ(voChecksumCRC32Continue(voChecksumCRC32Continue(begin, "abc", 3), "def", 3),
              voChecksumCRC32Continue(begin, "abcdef", 6));
}

// Random blocks at every alignment and length around the eight-byte step,
// each continued from the previous CRC, against Python's zlib.crc32.
TEST(VoChecksum, ContinuingEqualsZlib) {
    std::mt19937 random(20261217);
    std::vector<unsigned char> data(8192);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    const std::string path = std::string(TZ_BUILD_DIR) + "/crc32-oracle.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);

    // Pieces: (offset, length) pairs, chained in order.
    std::vector<std::pair<size_t, size_t>> pieces;
    size_t offset = 0;
    for (size_t length : {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 63, 64, 100, 1000, 2900}) {
        pieces.emplace_back(offset, length);
        offset += length;
    }
    std::string script = "import zlib;d=open('" + path + "','rb').read();c=0\n";
    for (auto [at, length] : pieces)
        script += "c=zlib.crc32(d[" + std::to_string(at) + ":" + std::to_string(at + length) + "],c);print(c)\n";
    const std::string command = "python3 -c \"" + script + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::uint32_t crc = 0;
    for (auto [at, length] : pieces) {
        unsigned long expected = 0;
        ASSERT_EQ(std::fscanf(pipe, "%lu", &expected), 1);
        crc = voChecksumCRC32Continue(crc, data.data() + at, length);
        EXPECT_EQ(crc, expected) << "after " << length << " bytes at " << at;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // One call over everything equals the chain.
    EXPECT_EQ(voChecksumCRC32(data.data(), offset), crc);
    // Every misalignment of the start gives the same answer as a plain loop.
    for (size_t shift = 0; shift < 8; ++shift) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (size_t i = shift; i < shift + 77; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        EXPECT_EQ(voChecksumCRC32(data.data() + shift, 77), ~c);
    }
    std::remove(path.c_str());
}

// The checksum helper against Python's hashlib, the empty block included.
TEST(VoChecksum, SHA256HelperAgreesWithHashlib) {
    const std::string inputs[] = {"", "abc", std::string(1000, 'x') + "tail"};
    for (const std::string& input : inputs) {
        std::string command = "python3 -c \"import hashlib,sys;print(hashlib.sha256(sys.argv[1].encode()).hexdigest())\" '" +
                              input + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char expected[65] = {};
        ASSERT_EQ(std::fscanf(pipe, "%64s", expected), 1);
        pclose(pipe);
        VoChecksumSHA256 checksum;
        EXPECT_FALSE(checksum.isValid());
        ASSERT_TRUE(checksum.getChecksum(input.data(), input.size()).isValid()) << input.size();
        char hex[65] = {};
        for (int i = 0; i < 32; ++i) std::snprintf(hex + 2 * i, 3, "%02x", checksum.getDigest()[i]);
        EXPECT_STREQ(hex, expected) << input.size();
    }
}
