#include "core/cryptography/VoHashSHA256.h"
#include "TestSupport/Tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace vorn;

namespace {

std::string Hex(const VoHashSHA256::Digest& digest) { return testsupport::Hex(digest.data, sizeof digest.data); }


const char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

}  // namespace

TEST(VoHashSHA256Test, AbcWholeAndInPieces) {
    VoHashSHA256 hasher;
    VoHashSHA256::Digest digest{};
    ASSERT_EQ(hasher.add("abc", 3), VO_EOK);
    ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
    EXPECT_EQ(Hex(digest), kAbc);
    // The same hasher serves the next digest.
    ASSERT_EQ(hasher.add("a", 1), VO_EOK);
    ASSERT_EQ(hasher.add("bc", 2), VO_EOK);
    ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
    EXPECT_EQ(Hex(digest), kAbc);
}

TEST(VoHashSHA256Test, DigestWithoutDataIsRefused) {
    VoHashSHA256 hasher;
    VoHashSHA256::Digest digest{};
    {
        VoErrnoCatch caught;
        EXPECT_EQ(hasher.getDigest(digest), VO_EPERM);
        EXPECT_EQ(caught.m_errno, VO_EPERM);
    }
    ASSERT_EQ(hasher.add("abc", 3), VO_EOK);
    ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
    EXPECT_EQ(hasher.getDigest(digest), VO_EPERM);

    // A count of 0 still starts a digest: that of the empty input.
    ASSERT_EQ(hasher.add("", 0), VO_EOK);
    ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
    EXPECT_EQ(Hex(digest), kEmpty);
}

TEST(VoHashSHA256Test, ResetDropsTheDigestInProgress) {
    VoHashSHA256 hasher;
    VoHashSHA256::Digest digest{};
    EXPECT_EQ(hasher.reset(), VO_EOK);  // nothing in progress is fine
    ASSERT_EQ(hasher.add("xyz", 3), VO_EOK);
    EXPECT_EQ(hasher.reset(), VO_EOK);
    EXPECT_EQ(hasher.getDigest(digest), VO_EPERM);
    ASSERT_EQ(hasher.add("abc", 3), VO_EOK);
    ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
    EXPECT_EQ(Hex(digest), kAbc);
}

// The NIST long messages (FIPS 180-4 CAVS) fed in uneven pieces, and random
// inputs against Python's hashlib.
TEST(VoHashSHA256Test, MatchesNistVectorsAndHashlib) {
    const std::vector<testsupport::HashVector> vectors = testsupport::ReadHashVectors(
        "/usr/lib/python3/dist-packages/cryptography_vectors/hashes/SHA2/SHA256LongMsg.rsp");
    ASSERT_FALSE(vectors.empty()) << "python3-cryptography-vectors is missing";
    VoHashSHA256 hasher;
    VoHashSHA256::Digest digest{};
    int checked = 0;
    for (const testsupport::HashVector& vector : vectors) {
        const std::vector<std::uint8_t>& message = vector.message;
        ASSERT_EQ(hasher.add(message.data(), 0), VO_EOK);
        for (std::size_t at = 0, piece = 1; at < message.size(); at += piece, piece = piece * 3 + 1) {
            piece = std::min(piece, message.size() - at);
            ASSERT_EQ(hasher.add(message.data() + at, piece), VO_EOK);
        }
        ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
        EXPECT_EQ(Hex(digest), vector.digest) << "length " << vector.bitLength;
        ++checked;
    }
    EXPECT_EQ(checked, 64);

    char path[] = "/tmp/vohash-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::mt19937 generator(99);
    for (std::size_t size : {1u, 63u, 64u, 65u, 4096u, 100001u}) {
        std::vector<std::uint8_t> data(size);
        for (auto& b : data) b = static_cast<std::uint8_t>(generator());
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(size));
        }
        std::string expected;
        if (FILE* pipe = popen((std::string("python3 -c \"import hashlib, sys; "
                                            "print(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())\" ") +
                                path)
                                   .c_str(),
                               "r")) {
            char text[128] = {};
            if (std::fgets(text, sizeof text, pipe)) expected = text;
            pclose(pipe);
        }
        ASSERT_EQ(hasher.add(data.data(), data.size()), VO_EOK);
        ASSERT_EQ(hasher.getDigest(digest), VO_EOK);
        EXPECT_EQ(Hex(digest), expected.substr(0, 64)) << size;
    }
    std::remove(path);
}

TEST(VoHashSHA256Test, SeparateHashersOnSeparateThreads) {
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &results] {
            VoHashSHA256 hasher;
            VoHashSHA256::Digest digest{};
            for (int i = 0; i < 200; ++i) {
                hasher.add("a", 1);
                hasher.add("bc", 2);
                hasher.getDigest(digest);
            }
            results[static_cast<std::size_t>(t)] = Hex(digest);
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : results) EXPECT_EQ(result, kAbc);
}
