#pragma once
// Packed archives written by scripts/vofs-pack into the test's content
// folder (C:\Game, content "dlcN"), and what the archive device tests share:
// trees of files, reading whole files through a file stream, and resealing
// a two-part table of contents after a test changed it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/cryptography/VoHashSHA256.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileSystem.h"
#include "external/vorn/source/core/storage/TestContent.h"

namespace archivetest {

using namespace vorn;

using Tree = std::map<std::string, std::string>;

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadWhole(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
    const std::string folder = path.substr(0, path.rfind('/'));
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Random(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text(size, 0);
    for (char& c : text) c = static_cast<char>(rng());
    return text;
}

inline std::string Text(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line) + " of a text file\n";
    text.resize(size);
    return text;
}

// Runs the packer; its error output goes to the test's log.
inline bool Pack(const std::string& arguments) {
    bool ok = false;
    const std::string said =
        testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' " + arguments + " 2>&1", &ok);
    if (!ok) ADD_FAILURE() << "vofs-pack " << arguments << ": " << said;
    return ok;
}

inline std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The digest of a two-part table of contents after a change.
inline void Reseal(std::vector<std::uint8_t>& readOnly, const std::vector<std::uint8_t>& writable) {
    VoHashSHA256 hasher;
    hasher.add(readOnly.data(), 4);
    hasher.add(readOnly.data() + 36, readOnly.size() - 36);
    hasher.add(writable.data(), writable.size());
    VoHashSHA256::Digest digest{};
    hasher.getDigest(digest);
    std::memcpy(readOnly.data() + 4, digest.data, 32);
}

// The content folder with packed archives in it, and their file stream.
class ArchiveTest : public tztest::ContentFolderTest {
protected:
    void SetUp() override {
        ContentFolderTest::SetUp();
        source = mFolder + "-src";
        std::system(("rm -rf '" + source + "'").c_str());
    }
    void TearDown() override {
        std::system(("rm -rf '" + source + "'").c_str());
        ContentFolderTest::TearDown();
    }

    // Writes the tree under the source folder `tree` (below the test's
    // own source folder).
    std::string writeTree(const std::string& tree, const Tree& files) const {
        const std::string root = source + "/" + tree;
        std::system(("mkdir -p '" + root + "'").c_str());
        for (const auto& [path, bytes] : files) WriteWhole(root + "/" + path, bytes);
        return root;
    }

    // The whole file through the stream, or the error it ended with.
    static VOerrno readThrough(VoFileStream& stream, const char* path, std::string& out) {
        std::uint64_t size = 0, stored = 0;
        VOerrno code = stream.getSize(path, size, stored, ~0u);
        if (code != VO_EOK) return code;
        std::vector<std::uint8_t> bytes(size + 16);
        VoBuffer buffer{bytes.data(), bytes.size()};
        VoFileStreamOpRef op = stream.read(path, buffer, VoFilePriority::normal, 0, 0, true, ~0u);
        if (!op) return VO_ENOMEM;
        EXPECT_EQ(op->wait(20000), VO_EOK) << path;
        if (op->m_result != VO_EOK) return op->m_result;
        out.assign(reinterpret_cast<const char*>(bytes.data()), op->getByteCount());
        return VO_EOK;
    }

    std::string source;
};

}  // namespace archivetest
