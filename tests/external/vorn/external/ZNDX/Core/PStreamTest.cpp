#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PMemoryStream.h"
#include "ZNDX/Core/PResourceType.h"
#include "external/vorn/external/ZNDX/Core/PStreamTestSupport.h"

using namespace ZNDX;
using stream_test::MemoryName;

namespace {

std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = char((i * 131 + i / 7) & 0xFF);
    return data;
}

// A source whose primitives are recorded: where each read went and how
// much was asked.
class ScriptedStream : public PStream {
public:
    struct Call {
        char kind;
        const void* where;
        unsigned count;
    };

    ScriptedStream(std::string data, unsigned size, unsigned alignment)
        : PStream("scripted", nullptr, size, alignment), m_data(std::move(data)) {}

    unsigned getInternal(void* destination, unsigned count) override {
        m_calls.push_back({'g', destination, count});
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_position);
        std::memcpy(destination, m_data.data() + m_position, n);
        m_position += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        m_calls.push_back({'s', nullptr, count});
        if (count > m_data.size() - m_position) return false;
        m_position += count;
        return true;
    }
    bool putInternal(const void* source, unsigned count) override {
        m_calls.push_back({'p', source, count});
        if (m_failWrites) return false;
        m_written.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::vector<Call> m_calls;
    std::string m_written;
    bool m_failWrites = false;

private:
    std::string m_data;
    std::size_t m_position = 0;
};

TEST(PStream, GetReadsWholeBuffersStraightIntoAnAlignedDestination) {
    ScriptedStream stream(Pattern(5000), 2048, 0);
    ASSERT_EQ(stream.getAlignment(), 2048u);
    alignas(2048) static unsigned char destination[6144];
    ASSERT_EQ(stream.get(destination, 5000), 5000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(destination), 5000), Pattern(5000));
    // A fresh buffer counts as not consumed; the second 2048 go straight
    // to the caller; the last 904 come through a refilled buffer.
    ASSERT_EQ(stream.m_calls.size(), 3u);
    EXPECT_NE(stream.m_calls[0].where, destination);
    EXPECT_EQ(stream.m_calls[0].count, 2048u);
    EXPECT_EQ(stream.m_calls[1].where, destination + 2048);
    EXPECT_EQ(stream.m_calls[1].count, 2048u);
    EXPECT_EQ(stream.m_calls[2].where, stream.m_calls[0].where);
    EXPECT_EQ(stream.get(destination, 10), 0u);
}

TEST(PStream, GetThroughAnUnalignedDestinationAndInSmallPieces) {
    ScriptedStream stream(Pattern(9000), 2048, 0);
    std::vector<unsigned char> out(9001);
    unsigned got = stream.get(out.data() + 1, 3000);
    got += stream.get(out.data() + 1 + got, 1);
    while (unsigned n = stream.get(out.data() + 1 + got, 777)) got += n;
    EXPECT_EQ(got, 9000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 1, 9000), Pattern(9000));
    for (const auto& call : stream.m_calls) EXPECT_EQ(call.count, 2048u);
}

TEST(PStream, PeekLooksOnlyAtWhatTheBufferHolds) {
    ScriptedStream stream(Pattern(2051), 2048, 1);
    std::vector<unsigned char> out(2048);
    ASSERT_EQ(stream.get(out.data(), 2048), 2048u);
    unsigned char look[8] = {};
    unsigned delivered = 99;
    // Buffer consumed: the peek refills it with the last 3 bytes.
    EXPECT_EQ(stream.peek(look, 8, &delivered), PRESULT_BAD_DATA);
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(look), 3), Pattern(2051).substr(2048));
    EXPECT_EQ(stream.peek(look, 3, nullptr), PRESULT_OK);
    EXPECT_EQ(stream.peek(nullptr, 1, nullptr), PRESULT_INVALID_ARGUMENT);
    ASSERT_EQ(stream.get(out.data(), 8), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), 3), Pattern(2051).substr(2048));
    EXPECT_EQ(stream.peek(look, 1, &delivered), PRESULT_BAD_DATA);
    EXPECT_EQ(delivered, 0u);
}

TEST(PStream, SkipSucceedsOnlyWhenEveryByteWasSkipped) {
    struct Case {
        std::size_t size;
        unsigned first;  // read before skipping
        unsigned skip;
        bool skipped;
    } cases[] = {
        {10000, 0, 9000, true},    // buffered, whole buffers by skipInternal, buffered again
        {10000, 0, 10000, true},   // exactly to the end
        {10000, 100, 9901, false},  // past a short last buffer
        {4096, 0, 4097, false},    // the last buffer was exactly full
        {4096, 0, 6000, false},
        {0, 0, 1, false},
    };
    for (const Case& c : cases) {
        ScriptedStream stream(Pattern(c.size), 2048, 1);
        std::vector<unsigned char> out(c.first + 1);
        ASSERT_EQ(stream.get(out.data(), c.first), c.first);
        EXPECT_EQ(stream.skip(c.skip), c.skipped) << c.size << " " << c.skip;
        if (c.skipped && c.first + c.skip < c.size) {
            unsigned char next = 0;
            ASSERT_EQ(stream.get(&next, 1), 1u);
            EXPECT_EQ(next, static_cast<unsigned char>(Pattern(c.size)[c.first + c.skip]));
        }
    }
}

TEST(PStream, PutCollectsPendingBytesAndWritesWholeBuffers) {
    ScriptedStream stream("", 2048, 0);
    const std::string data = Pattern(7000);
    alignas(2048) static unsigned char aligned[7000];
    std::memcpy(aligned, data.data(), data.size());
    EXPECT_TRUE(stream.put(aligned, 100));
    EXPECT_TRUE(stream.m_calls.empty());
    EXPECT_TRUE(stream.put(aligned + 100, 5000));  // fills up, then one whole buffer
    EXPECT_TRUE(stream.put(aligned + 5100, 1900));
    EXPECT_TRUE(stream.flushPending());
    EXPECT_EQ(stream.m_written, data);
    for (std::size_t i = 0; i + 1 < stream.m_calls.size(); ++i) EXPECT_EQ(stream.m_calls[i].count, 2048u);

    // An aligned source of whole buffers is written without copying.
    ScriptedStream direct("", 2048, 0);
    EXPECT_TRUE(direct.put(aligned, 4096));
    ASSERT_EQ(direct.m_calls.size(), 2u);
    EXPECT_EQ(direct.m_calls[0].where, aligned);
    EXPECT_EQ(direct.m_calls[1].where, aligned + 2048);

    ScriptedStream failing("", 2048, 0);
    failing.m_failWrites = true;
    EXPECT_TRUE(failing.put(aligned, 2047));
    EXPECT_FALSE(failing.put(aligned, 4096));
    EXPECT_TRUE(failing.put(aligned, 0));
}

TEST(PStream, ParseToBufferTakesTheRestOfTheStream) {
    ScriptedStream empty("", 2048, 1);
    unsigned size = 99;
    auto* text = static_cast<char*>(empty.parseToBuffer(&size, true));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(text[0], 0);
    PFree(text);

    ScriptedStream stream(Pattern(5000), 2048, 1);
    char first[10];
    ASSERT_EQ(stream.get(first, 10), 10u);
    auto* rest = static_cast<char*>(stream.parseToBuffer(&size, false));
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(size, 4990u);
    EXPECT_EQ(std::string(rest, 4990), Pattern(5000).substr(10));
    PFree(rest);

    // Memory running out at any step frees what was taken and gives null.
    for (long allowed = 0; allowed < 4; ++allowed) {
        ScriptedStream again(Pattern(5000), 2048, 1);
        stream_test::FailAllocationsAfter fail(allowed);
        EXPECT_EQ(again.parseToBuffer(&size, true), nullptr) << allowed;
    }
}

TEST(PStream, OutOfMemoryAtConstructionLeavesAnInertStream) {
    PStream* stream = nullptr;
    {
        stream_test::FailAllocationsAfter fail(1);  // the object only
        stream = PMemoryStream::create("(1000:16)", "memory", true);
    }
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getStatus(), PRESULT_OUT_OF_MEMORY);
    char byte;
    EXPECT_EQ(stream->get(&byte, 1), 0u);
    EXPECT_FALSE(stream->put(&byte, 1));
    EXPECT_FALSE(stream->skip(1));
    EXPECT_FALSE(stream->open("(1000:16)", "memory", true));
    PStream::closeAndDestroy(stream);
    PStream::closeAndDestroy(nullptr);
}

// ---- Memory stream ----------------------------------------------------------------------------

TEST(PMemoryStream, NamesGiveTheBlockOrAStatus) {
    static char block[64];
    struct Case {
        std::string name;
        PResult status;
    } cases[] = {
        {MemoryName(block, sizeof block), PRESULT_OK},
        {"(0x" + MemoryName(block, 1).substr(1), PRESULT_OK},
        {MemoryName(block, 0), PRESULT_OK},
        {"(12345678:", PRESULT_INVALID_TYPE},
        {"(:12)", PRESULT_INVALID_TYPE},
        {"(12:)", PRESULT_INVALID_TYPE},
        {"12:4", PRESULT_INVALID_TYPE},
        {"(1g:4)", PRESULT_INVALID_TYPE},
        {"(12:4)x", PRESULT_INVALID_TYPE},
        {"(0:4)", PRESULT_INVALID_TYPE},                    // no block at 0
        {"(10000000000000000:4)", PRESULT_INVALID_TYPE},    // wider than a pointer
        {"(12:4294967296)", PRESULT_INVALID_TYPE},          // longer than 32 bits
        {"(ffffffffffffffff:2)", PRESULT_INVALID_TYPE},     // wraps around
        {"", PRESULT_INVALID_TYPE},
    };
    for (const Case& c : cases) {
        PMemoryStream stream(c.name.c_str(), "memory", true);
        EXPECT_EQ(stream.getStatus(), c.status) << c.name;
        EXPECT_EQ(stream.isOpen(), c.status == PRESULT_OK) << c.name;
    }
    PMemoryStream unnamed(nullptr, nullptr, true);
    EXPECT_FALSE(unnamed.isOpen());
    EXPECT_FALSE(unnamed.open(nullptr, nullptr, true));
    EXPECT_EQ(unnamed.getStatus(), PRESULT_INVALID_ARGUMENT);
    EXPECT_TRUE(unnamed.open(MemoryName(block, 4).c_str(), nullptr, true));
    EXPECT_EQ(unnamed.getStatus(), PRESULT_OK);
}

TEST(PMemoryStream, ReadsSkipsAndWritesWithinItsBlock) {
    const std::string data = Pattern(10000);
    PMemoryStream reader(MemoryName(data.data(), data.size()).c_str(), "memory", true);
    std::string out(data.size(), '\0');
    ASSERT_EQ(reader.get(out.data(), 3000), 3000u);
    // Skipping through whole buffers lands exactly on the end.
    EXPECT_TRUE(reader.skip(7000));
    EXPECT_EQ(reader.get(out.data(), 1), 0u);

    PMemoryStream again(MemoryName(data.data(), data.size()).c_str(), "memory", true);
    ASSERT_EQ(again.get(out.data(), 10000), 10000u);
    EXPECT_EQ(out, data);

    std::string target(5000, '.');
    PMemoryStream writer(MemoryName(target.data(), target.size()).c_str(), "memory", false);
    EXPECT_TRUE(writer.put(data.data(), 4096));
    // The flush of the next full buffer does not fit: nothing of it is kept.
    EXPECT_FALSE(writer.put(data.data() + 4096, 2048));
    EXPECT_EQ(target.substr(0, 4096), data.substr(0, 4096));
    EXPECT_EQ(target.substr(4096), std::string(904, '.'));
}

TEST(PMemoryStream, OnlyPathsThatSelectTheMemoryTypeAreReportedAsSuch) {
    PResourceType* saved = PResourceType::s_list;
    PResourceType::s_list = nullptr;
    EXPECT_FALSE(PMemoryStream::isMemoryPath("memory:"));
    PResourceType::registerResourceType(PFileStream::s_resourceType);
    PResourceType::registerResourceType(PMemoryStream::s_resourceType);
    EXPECT_TRUE(PMemoryStream::isMemoryPath("memory:/"));
    EXPECT_TRUE(PMemoryStream::isMemoryPath("memory"));
    EXPECT_FALSE(PMemoryStream::isMemoryPath("file:C:\\memory"));
    EXPECT_TRUE(PMemoryStream::isMemoryPath("Memory:"));
    EXPECT_FALSE(PMemoryStream::isMemoryPath(nullptr));
    // A type registered in front with a longer name wins the prefix.
    PResourceType longer("memoryCard", &PFileStream::create, nullptr);
    PResourceType::registerResourceType(longer);
    EXPECT_FALSE(PMemoryStream::isMemoryPath("memoryCard:x"));
    EXPECT_TRUE(PMemoryStream::isMemoryPath("memory:x"));
    PResourceType::s_list = saved;
}

// ---- File stream ------------------------------------------------------------------------------

class PFileStreamTest : public tovrash_test::GameFolderTest {};

TEST_F(PFileStreamTest, ReadsAFileThroughEachFormOfTypeString) {
    const std::string data = Pattern(70000);
    Put("data.bin", data);
    const char* types[] = {"file:C:\\Game", "file://C:\\Game", "file:C:/Game"};
    for (const char* type : types) {
        PFileStream stream("data.bin", type, true);
        ASSERT_TRUE(stream.isOpen()) << type;
        EXPECT_EQ(stream.getStatus(), PRESULT_OK);
        EXPECT_GE(stream.getBufferSize(), 2048u);
        EXPECT_EQ(stream.getBufferSize() & (stream.getBufferSize() - 1), 0u);
        std::string out(data.size() + 10, '\0');
        unsigned got = stream.get(out.data(), 100);
        EXPECT_TRUE(stream.skip(30000));
        got += stream.get(out.data() + 100, unsigned(out.size() - 100));
        EXPECT_EQ(got, data.size() - 30000) << type;
        EXPECT_EQ(out.substr(100, data.size() - 30100), data.substr(30100)) << type;
        EXPECT_TRUE(stream.closeInternal());
        EXPECT_FALSE(stream.isOpen());
    }
    // Without a folder the name is the path.
    PFileStream whole("C:\\Game\\data.bin", nullptr, true);
    EXPECT_TRUE(whole.isOpen());
    PFileStream bare("C:\\Game\\data.bin", "file", true);
    EXPECT_TRUE(bare.isOpen());
    EXPECT_EQ(win32GetSectorSize("file:C:\\Game", "data.bin") % 512, 0u);
}

TEST_F(PFileStreamTest, SkipPastTheEndOfAFileFails) {
    Put("small.bin", Pattern(9000));
    PFileStream stream("small.bin", "file:C:\\Game", true);
    ASSERT_TRUE(stream.isOpen());
    const unsigned buffer = stream.getBufferSize();
    std::string out(buffer, '\0');
    ASSERT_EQ(stream.get(out.data(), buffer), buffer);
    // Whole buffers past the end go to skipInternal, which sees the size.
    EXPECT_FALSE(stream.skip(4 * buffer + 100000));
}

TEST_F(PFileStreamTest, WritesAndTruncatesOnClose) {
    Put("out.bin", std::string(50000, 'x'));
    auto* stream = PFileStream::create("out.bin", "file:C:\\Game", false);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->isOpen());
    const std::string data = Pattern(12345);
    EXPECT_TRUE(stream->put(data.data(), 5000));
    EXPECT_TRUE(stream->put(data.data() + 5000, 7345));
    PStream::closeAndDestroy(stream);
    EXPECT_EQ(Get("out.bin"), data);

    // A stream its owner never closed still writes what it holds.
    {
        PFileStream forgotten("late.bin", "file:C:\\Game", false);
        EXPECT_TRUE(forgotten.put("late", 4));
    }
    EXPECT_EQ(Get("late.bin"), "late");
}

TEST_F(PFileStreamTest, OpenFailuresGiveTheirStatus) {
    Put("locked.bin", "locked");
    ASSERT_EQ(chmod(Native("locked.bin").c_str(), 0444), 0);
    // Root writes whatever the mode says: the open is tried as nobody.
    const auto writeStatus = [] {
        PFileStream readOnly("locked.bin", "file:C:\\Game", false);
        return readOnly.isOpen() ? 100 : int(readOnly.getStatus());
    };
    if (geteuid() != 0) {
        EXPECT_EQ(writeStatus(), int(PRESULT_READ_ONLY));
    } else {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(setgid(65534) == 0 && setuid(65534) == 0 ? writeStatus() : 101);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), int(PRESULT_READ_ONLY));
    }
    PFileStream missingFolder("new.bin", "file:C:\\Game\\missing", false);
    EXPECT_FALSE(missingFolder.isOpen());
    EXPECT_EQ(missingFolder.getStatus(), PRESULT_FILE_NOT_OPENED);
    PFileStream missingFile("none.bin", "file:C:\\Game", true);
    EXPECT_EQ(missingFile.getStatus(), PRESULT_FILE_NOT_OPENED);
    PFileStream noName(nullptr, "file:C:\\Game", true);
    EXPECT_EQ(noName.getStatus(), PRESULT_NO_DATA);
    EXPECT_FALSE(noName.open(nullptr, nullptr, true));
    EXPECT_EQ(noName.getStatus(), PRESULT_INVALID_ARGUMENT);
    char byte;
    EXPECT_EQ(noName.getInternal(&byte, 1), 0u);
    EXPECT_FALSE(noName.skipInternal(1));
    EXPECT_FALSE(noName.putInternal(&byte, 1));
    EXPECT_TRUE(noName.closeInternal());
}

TEST_F(PFileStreamTest, NamesAreUTF8AndEndAtAMalformedSequence) {
    Put("caf\xC3\xA9-\xF0\x9F\x9A\x97.bin", "car");
    PFileStream stream("caf\xC3\xA9-\xF0\x9F\x9A\x97.bin", "file:C:\\Game", true);
    ASSERT_TRUE(stream.isOpen());
    char out[4] = {};
    EXPECT_EQ(stream.get(out, 4), 3u);
    EXPECT_STREQ(out, "car");

    // The name is cut at the bad byte: "trunc" is opened.
    Put("trunc", "cut");
    for (const char* name : {"trunc\xFFtail", "trunc\xC0\x80", "trunc\xED\xA0\x80", "trunc\xF4\x90\x80\x80", "trunc\xE2\x82"}) {
        PFileStream cut(name, "file:C:\\Game", true);
        EXPECT_TRUE(cut.isOpen()) << testsupport::Hex(name, std::strlen(name));
    }
}

}  // namespace
