#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "savegame/ChunkComponent.h"
#include "savegame/SerialiseBuffer.h"
#include "savegame/VersionComponent.h"

using namespace vorn;
using voRacing::savegame::ChunkComponent;
using voRacing::savegame::SerialiseBuffer;
using voRacing::savegame::VersionComponent;

namespace {

// Chunk body: a 4-byte package id and the package's text. Packages in
// `known` are read, those in `obsolete` dropped, the rest kept.
class Packages : public ChunkComponent {
public:
    explicit Packages(std::uint8_t version = 3) : ChunkComponent("packages", *VoMemorySystem::getSingleton()), m_version(version) {}

    std::uint32_t getNumberOfChunks() override { return static_cast<std::uint32_t>(own.size()); }
    VOerrno serialiseChunk(VoSerialiseBuffer& buffer, std::uint32_t index) override {
        auto it = std::next(own.begin(), index);
        if (VOerrno result = buffer.write(&it->first, 4)) return result;
        return buffer.write(it->second.data(), it->second.size());
    }
    VOerrno deserialiseChunk(VoSerialiseBuffer& buffer, std::uint8_t version) override {
        std::uint32_t id = 0;
        if (VOerrno result = buffer.read(&id, 4)) return result;
        versions.push_back(version);
        if (obsolete.count(id)) return VO_EIDRM;
        if (!known.count(id)) return VO_ENOATTR;
        std::string text(buffer.getHighestPosition() - 4, '\0');
        if (VOerrno result = buffer.read(text.data(), text.size())) return result;
        own[id] = text;
        return VO_EOK;
    }
    std::uint8_t getComponentVersion() const override { return m_version; }

    std::map<std::uint32_t, std::string> own;
    std::map<std::uint32_t, bool> known, obsolete;
    std::vector<int> versions;
    std::uint8_t m_version;
};

std::vector<unsigned char> serialised(ChunkComponent& component) {
    std::vector<unsigned char> memory(4096);
    VoSerialiseBuffer buffer(memory.data(), memory.size());
    EXPECT_EQ(component.serialiseInternal(buffer), VO_EOK);
    memory.resize(buffer.getHighestPosition());
    return memory;
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

TEST(SaveChunkComponent, EmptyWritesOnlyTheCount) {
    Packages empty;
    EXPECT_EQ(serialised(empty), (std::vector<unsigned char>{3, 0, 0, 0, 0}));
    EXPECT_EQ(empty.calcFileSize(true), 5u);
}

// Two chunks answered "keep" come back after the own chunks, the one read
// last first, with their stored versions and bytes unchanged; a dropped
// chunk is gone.
TEST(SaveChunkComponent, KeptChunksSurviveByteForByte) {
    std::vector<unsigned char> save{3};
    put32(save, 4);
    auto chunk = [&](std::uint32_t version, std::uint32_t id, const std::string& text) {
        put32(save, 4 + static_cast<std::uint32_t>(text.size()));
        put32(save, version);
        put32(save, id);
        save.insert(save.end(), text.begin(), text.end());
    };
    chunk(3, 10, "mine");
    chunk(2, 77, "foreign-a");
    chunk(1, 99, "old");
    chunk(3, 78, "foreign-b");

    Packages reader;
    reader.known[10] = true;
    reader.obsolete[99] = true;
    VoSerialiseBuffer in(save.data(), save.size(), save.size());
    ASSERT_EQ(reader.deserialiseInternal(in), VO_EOK);
    EXPECT_EQ(reader.versions, (std::vector<int>{3, 2, 1, 3}));
    EXPECT_EQ(reader.own[10], "mine");
    EXPECT_EQ(reader.getNumberOfKeptChunks(), 2u);

    std::vector<unsigned char> expected{3};
    put32(expected, 3);
    save.swap(expected);
    chunk(3, 10, "mine");
    chunk(3, 78, "foreign-b");
    chunk(2, 77, "foreign-a");
    save.swap(expected);
    EXPECT_EQ(serialised(reader), expected);

    ASSERT_EQ(reader.reset(), VO_EOK);
    EXPECT_EQ(reader.getNumberOfKeptChunks(), 0u);
}

// Version 2 wrote 4-byte chunk headers; version 3 reads them with the
// stored version and writes 8-byte headers back.
TEST(SaveChunkComponent, ReadsVersionTwoHeaders) {
    std::vector<unsigned char> save{2};
    put32(save, 1);
    put32(save, 8);
    put32(save, 5);
    save.insert(save.end(), {'a', 'b', 'c', 'd'});
    Packages reader;
    reader.known[5] = true;
    VoSerialiseBuffer in(save.data(), save.size(), save.size());
    ASSERT_EQ(reader.deserialiseInternal(in), VO_EOK);
    EXPECT_EQ(reader.versions, (std::vector<int>{2}));
    std::vector<unsigned char> expected{3};
    put32(expected, 1);
    put32(expected, 8);
    put32(expected, 3);
    put32(expected, 5);
    expected.insert(expected.end(), {'a', 'b', 'c', 'd'});
    EXPECT_EQ(serialised(reader), expected);
}

// Sizes from a damaged save are refused before any allocation: one that
// would wrap the terminator, and one beyond the data left, plain or
// compressed.
TEST(SaveChunkComponent, SizesBeyondTheDataAreCorrupt) {
    for (std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF0u, 13u, 1u << 30}) {
        std::vector<unsigned char> save{3};
        put32(save, 1);
        put32(save, size);
        put32(save, 3);
        save.insert(save.end(), 12, 'x');
        Packages reader;
        VoSerialiseBuffer in(save.data(), save.size(), save.size());
        EXPECT_EQ(reader.deserialiseInternal(in), VO_EILSEQ) << size;

        std::vector<unsigned char> packed(256);
        SerialiseBuffer writer(*VoMemorySystem::getSingleton(), packed.data(), packed.size());
        ASSERT_EQ(writer.initialiseEncoder(), VO_EOK);
        ASSERT_EQ(writer.write(save.data(), save.size()), VO_EOK);
        ASSERT_EQ(writer.finish(), VO_EOK);
        SerialiseBuffer compressed(*VoMemorySystem::getSingleton(), packed.data(), packed.size(),
                                   writer.getHighestPosition());
        ASSERT_EQ(compressed.initialiseDecoder(), VO_EOK);
        const VOerrno result = reader.deserialiseInternal(compressed);
        // Within the inflate bound the short read reports itself.
        EXPECT_TRUE(result == VO_EILSEQ || (size == 13u && result == VO_ENOBUFS)) << size << " " << result;
    }
}

// Written through the compressing buffer and read back through it.
TEST(SaveChunkComponent, RoundTripThroughCompression) {
    Packages writer;
    writer.own[1] = std::string(5000, 'q');
    writer.own[2] = "two";
    std::vector<unsigned char> packed(1024);
    SerialiseBuffer out(*VoMemorySystem::getSingleton(), packed.data(), packed.size());
    ASSERT_EQ(out.initialiseEncoder(), VO_EOK);
    ASSERT_EQ(writer.serialiseInternal(out), VO_EOK);
    ASSERT_EQ(out.finish(), VO_EOK);
    Packages reader;
    reader.known[1] = reader.known[2] = true;
    SerialiseBuffer in(*VoMemorySystem::getSingleton(), packed.data(), packed.size(), out.getHighestPosition());
    ASSERT_EQ(in.initialiseDecoder(), VO_EOK);
    ASSERT_EQ(reader.deserialiseInternal(in), VO_EOK);
    EXPECT_EQ(reader.own, writer.own);
}

// The record of format 856 is 58 03 00 00 and the time as 8 bytes.
TEST(SaveVersionComponent, RecordIsTwelveBytes) {
    VersionComponent version(*VoMemorySystem::getSingleton(), 856);
    EXPECT_STREQ(version.getName(), "version");
    EXPECT_EQ(version.getKey(), 0x73006C4Bu);
    unsigned char memory[32];
    VoSerialiseBuffer buffer(memory, sizeof memory);
    const std::uint64_t before = static_cast<std::uint64_t>(std::time(nullptr));
    ASSERT_EQ(version.serialiseInternal(buffer), VO_EOK);
    const std::uint64_t after = static_cast<std::uint64_t>(std::time(nullptr));
    ASSERT_EQ(buffer.getHighestPosition(), 12u);
    EXPECT_EQ(memory[0], 0x58);
    EXPECT_EQ(memory[1], 0x03);
    EXPECT_EQ(memory[2], 0);
    EXPECT_EQ(memory[3], 0);
    std::uint64_t stamp = 0;
    for (int i = 7; i >= 0; --i) stamp = stamp << 8 | memory[4 + i];
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(version.getLastSaveTime(), stamp);
    EXPECT_EQ(version.calcFileSize(true), 12u);

    VersionComponent same(*VoMemorySystem::getSingleton(), 856);
    VoSerialiseBuffer in(memory, sizeof memory, 12);
    ASSERT_EQ(same.deserialiseInternal(in), VO_EOK);
    EXPECT_EQ(same.getLastSaveTime(), stamp);

    VersionComponent other(*VoMemorySystem::getSingleton(), 857);
    VoSerialiseBuffer again(memory, sizeof memory, 12);
    EXPECT_EQ(other.deserialiseInternal(again), VO_EINVAL);
    EXPECT_EQ(again.getPosition(), 4u);
    EXPECT_EQ(other.getLastSaveTime(), 0u);
}
