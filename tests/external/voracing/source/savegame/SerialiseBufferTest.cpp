#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "savegame/SerialiseBuffer.h"

using namespace vorn;
using voRacing::savegame::SerialiseBuffer;

namespace {

std::vector<unsigned char> sample(std::size_t size) {
    std::mt19937 random(75101);
    std::vector<unsigned char> data(size);
    // Compressible but not trivially so: words from a small alphabet.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>('a' + random() % 6);
    return data;
}

std::string tempPath(const char* name) { return std::string(TZ_BUILD_DIR) + "/" + name; }

void writeFile(const std::string& path, const unsigned char* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::vector<unsigned char> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return data;
    unsigned char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) data.insert(data.end(), block, block + n);
    std::fclose(file);
    return data;
}

int python(const std::string& script) { return std::system(("python3 -c \"" + script + "\"").c_str()); }

}  // namespace

// What the buffer writes, in pieces of many sizes, is a raw deflate stream
// that Python's zlib (wbits -15) inflates to the same bytes.
TEST(SaveSerialiseBuffer, PythonInflatesWhatItWrites) {
    const auto data = sample(200000);
    std::vector<unsigned char> memory(262144);
    SerialiseBuffer buffer(*VoMemorySystem::getSingleton(), memory.data(), memory.size());
    ASSERT_EQ(buffer.initialiseEncoder(), VO_EOK);
    std::size_t at = 0;
    for (std::size_t piece : {1u, 3u, 4u, 8u, 100u, 4095u, 65536u}) {
        ASSERT_EQ(buffer.write(data.data() + at, piece), VO_EOK);
        at += piece;
    }
    ASSERT_EQ(buffer.write(data.data() + at, data.size() - at), VO_EOK);
    ASSERT_EQ(buffer.write(data.data(), 0), VO_EOK);
    ASSERT_EQ(buffer.finish(), VO_EOK);
    EXPECT_EQ(buffer.getHighestPosition(), buffer.getPosition());
    const std::string in = tempPath("sv-deflated.bin"), out = tempPath("sv-inflated.bin");
    writeFile(in, memory.data(), buffer.getHighestPosition());
    ASSERT_EQ(python("import zlib;d=zlib.decompressobj(-15);o=d.decompress(open('" + in +
                     "','rb').read());assert d.eof and not d.unused_data;open('" + out + "','wb').write(o)"),
              0);
    EXPECT_EQ(readFile(out), data);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// Raw deflate made by Python, at several levels and with a final flush of
// its own, reads back through the buffer in uneven pieces.
TEST(SaveSerialiseBuffer, ReadsRawDeflateFromPython) {
    const auto data = sample(100000);
    const std::string in = tempPath("sv-plain.bin");
    writeFile(in, data.data(), data.size());
    for (int level : {0, 1, 6, 9}) {
        const std::string out = tempPath("sv-py-deflated.bin");
        ASSERT_EQ(python("import zlib;c=zlib.compressobj(" + std::to_string(level) + ",zlib.DEFLATED,-15);open('" +
                         out + "','wb').write(c.compress(open('" + in + "','rb').read())+c.flush())"),
                  0);
        auto compressed = readFile(out);
        ASSERT_FALSE(compressed.empty());
        SerialiseBuffer buffer(*VoMemorySystem::getSingleton(), compressed.data(), compressed.size(),
                               compressed.size());
        ASSERT_EQ(buffer.initialiseDecoder(), VO_EOK);
        std::vector<unsigned char> back(data.size());
        std::size_t at = 0;
        for (std::size_t piece : {1u, 2u, 7u, 16u, 1000u, 30000u}) {
            ASSERT_EQ(buffer.read(back.data() + at, piece), VO_EOK) << "level " << level;
            at += piece;
        }
        ASSERT_EQ(buffer.read(back.data() + at, data.size() - at), VO_EOK);
        EXPECT_EQ(back, data) << "level " << level;
        unsigned char extra = 0;
        EXPECT_EQ(buffer.read(&extra, 1), VO_ENOBUFS);
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
}

TEST(SaveSerialiseBuffer, ShortDataFullBufferAndMisuse) {
    unsigned char memory[64];
    SerialiseBuffer writer(*VoMemorySystem::getSingleton(), memory, sizeof memory);
    const unsigned char three[3] = {1, 2, 3};
    // No encoder yet.
    EXPECT_EQ(writer.write(three, 3), VO_EINVAL);
    EXPECT_EQ(writer.finish(), VO_EINVAL);
    ASSERT_EQ(writer.initialiseEncoder(), VO_EOK);
    EXPECT_EQ(writer.initialiseDecoder(), VO_EEXIST);
    EXPECT_EQ(writer.peek(memory, 1), VO_EOPNOTSUPP);
    ASSERT_EQ(writer.write(three, 3), VO_EOK);
    ASSERT_EQ(writer.finish(), VO_EOK);

    SerialiseBuffer reader(*VoMemorySystem::getSingleton(), memory, sizeof memory, writer.getHighestPosition());
    unsigned char four[4] = {};
    EXPECT_EQ(reader.read(four, 4), VO_EINVAL);  // no decoder
    ASSERT_EQ(reader.initialiseDecoder(), VO_EOK);
    EXPECT_EQ(reader.read(nullptr, 4), VO_ENOMEM);
    EXPECT_EQ(reader.read(four, 0), VO_EOK);
    EXPECT_EQ(reader.read(four, 4), VO_ENOBUFS);
    EXPECT_EQ(four[0], 1);
    EXPECT_EQ(four[2], 3);
    EXPECT_EQ(reader.setPosition(sizeof memory), VO_EINVAL);

    // Incompressible data into a small buffer fills it.
    std::mt19937 random(7);
    std::vector<unsigned char> noise(4096);
    for (auto& byte : noise) byte = static_cast<unsigned char>(random());
    SerialiseBuffer small(*VoMemorySystem::getSingleton(), memory, sizeof memory);
    ASSERT_EQ(small.initialiseEncoder(), VO_EOK);
    VOerrno result = VO_EOK;
    for (int i = 0; i < 64 && result == VO_EOK; ++i) {
        for (auto& byte : noise) byte = static_cast<unsigned char>(random());
        result = small.write(noise.data(), noise.size());
    }
    EXPECT_EQ(result, VO_ENOBUFS);
    EXPECT_LE(small.getHighestPosition(), sizeof memory);

    // Corrupt input is the transform's error.
    unsigned char junk[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SerialiseBuffer bad(*VoMemorySystem::getSingleton(), junk, sizeof junk, sizeof junk);
    ASSERT_EQ(bad.initialiseDecoder(), VO_EOK);
    EXPECT_EQ(bad.read(four, 4), VO_EINVAL);
}

// Setting the position starts a new stream there: two streams side by side
// read back independently, and a reset starts over.
TEST(SaveSerialiseBuffer, PositionStartsANewStream) {
    unsigned char memory[256];
    SerialiseBuffer writer(*VoMemorySystem::getSingleton(), memory, sizeof memory);
    ASSERT_EQ(writer.initialiseEncoder(), VO_EOK);
    const char first[] = "first stream", second[] = "second one";
    ASSERT_EQ(writer.write(first, sizeof first), VO_EOK);
    ASSERT_EQ(writer.finish(), VO_EOK);
    const unsigned long secondAt = writer.getPosition();
    ASSERT_EQ(writer.setPosition(secondAt), VO_EOK);
    ASSERT_EQ(writer.write(second, sizeof second), VO_EOK);
    ASSERT_EQ(writer.finish(), VO_EOK);

    SerialiseBuffer reader(*VoMemorySystem::getSingleton(), memory, sizeof memory, writer.getHighestPosition());
    ASSERT_EQ(reader.initialiseDecoder(), VO_EOK);
    char text[16] = {};
    ASSERT_EQ(reader.setPosition(secondAt), VO_EOK);
    ASSERT_EQ(reader.read(text, sizeof second), VO_EOK);
    EXPECT_STREQ(text, second);
    reader.reset();
    EXPECT_EQ(reader.getHighestPosition(), 0u);
    ASSERT_EQ(reader.setHighestPosition(writer.getHighestPosition()), VO_EOK);
    ASSERT_EQ(reader.read(text, sizeof first), VO_EOK);
    EXPECT_STREQ(text, first);
}
