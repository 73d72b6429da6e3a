#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PInflateStream.h"
#include "ZNDX/Core/PMemoryStream.h"
#include "external/vorn/external/ZNDX/Core/PStreamTestSupport.h"

using namespace ZNDX;
using stream_test::MemoryName;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The gzip files of gzip_fixtures.py, made once for the whole run.
class GzipFixtures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/zndx_gzipXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_folder = pattern;
        bool ok = false;
        testsupport::RunCommand(std::string("python3 " TZ_SOURCE_DIR
                                            "/tests/external/vorn/external/ZNDX/Core/gzip_fixtures.py ") +
                                    s_folder,
                                &ok);
        ASSERT_TRUE(ok);
        std::istringstream manifest(ReadFile(s_folder + "/manifest.txt"));
        std::string kind, name;
        while (manifest >> kind >> name) (kind == "good" ? s_good : s_bad).push_back(name);
    }
    static void TearDownTestSuite() { testsupport::RunCommand("rm -rf '" + s_folder + "'"); }

    static std::string Path(const std::string& name) { return s_folder + "/" + name; }

    static std::string s_folder;
    static std::vector<std::string> s_good;
    static std::vector<std::string> s_bad;
};

std::string GzipFixtures::s_folder;
std::vector<std::string> GzipFixtures::s_good;
std::vector<std::string> GzipFixtures::s_bad;

struct Decoded {
    bool opened = false;  // the filter gave a stream
    bool wrapped = false;
    std::string bytes;
    PResult status = PRESULT_OK;
};

// Reads the whole of `data` through a memory stream and the inflate filter,
// `piece` bytes a get.
Decoded Decode(const std::string& data, unsigned piece = 4096) {
    Decoded result;
    const std::string name = MemoryName(data.empty() ? "" : data.data(), data.size());
    PStream* source = PMemoryStream::create(name.c_str(), "memory", true);
    if (!source) return result;
    PStream* stream = PInflateStream::create(source);
    if (!stream) {
        PStream::closeAndDestroy(source);
        return result;
    }
    result.opened = true;
    result.wrapped = stream != source;
    std::vector<char> buffer(piece);
    while (unsigned n = stream->get(buffer.data(), piece)) result.bytes.append(buffer.data(), n);
    result.status = stream->getStatus();
    PStream::closeAndDestroy(stream);
    return result;
}

TEST_F(GzipFixtures, SoundFilesGiveWhatGzipGives) {
    ASSERT_GE(s_good.size(), 15u);
    for (const std::string& name : s_good) {
        bool ok = false;
        const std::string expected = testsupport::RunCommand("gzip -dc '" + Path(name) + "'", &ok);
        ASSERT_TRUE(ok) << name;
        // Pieces smaller than a burst, of odd size, and larger than the output area.
        for (unsigned piece : {1000u, 4097u, 65536u}) {
            const Decoded decoded = Decode(ReadFile(Path(name)), piece);
            ASSERT_TRUE(decoded.opened) << name;
            EXPECT_TRUE(decoded.wrapped) << name;
            EXPECT_EQ(decoded.status, PRESULT_OK) << name << " " << piece;
            EXPECT_EQ(decoded.bytes.size(), expected.size()) << name << " " << piece;
            EXPECT_TRUE(decoded.bytes == expected) << name << " " << piece;
        }
    }
}

TEST_F(GzipFixtures, DamagedFilesFail) {
    ASSERT_GE(s_bad.size(), 20u);
    for (const std::string& name : s_bad) {
        // The fixture is damaged in gzip's eyes too.
        bool ok = true;
        testsupport::RunCommand("gzip -t '" + Path(name) + "' 2>/dev/null", &ok);
        ASSERT_FALSE(ok) << name;
        const std::string data = ReadFile(Path(name));
        const Decoded decoded = Decode(data);
        if (data.size() < 2) {
            EXPECT_FALSE(decoded.opened) << name;
            continue;
        }
        ASSERT_TRUE(decoded.opened) << name;
        EXPECT_NE(decoded.status, PRESULT_OK) << name;
    }
}

TEST_F(GzipFixtures, TruncationAnywhereHoldsBackAtLeastTheLastByte) {
    const std::string plain = ReadFile(Path("plain.txt")).substr(0, 100000);
    for (const std::string& name : s_bad) {
        if (name.rfind("cut_", 0) != 0) continue;
        const std::string data = ReadFile(Path(name));
        if (data.size() < 2) continue;
        const Decoded decoded = Decode(data);
        EXPECT_LT(decoded.bytes.size(), plain.size()) << name;
        EXPECT_EQ(decoded.bytes, plain.substr(0, decoded.bytes.size())) << name;
        EXPECT_TRUE(decoded.status == PRESULT_BAD_DATA || decoded.status == PRESULT_FORMAT_ERROR) << name;
    }
}

TEST_F(GzipFixtures, EachFaultGivesItsStatus) {
    const struct {
        const char* name;
        PResult status;
    } cases[] = {
        {"block_type_3.gz", PRESULT_FORMAT_ERROR},     {"bad_distance.gz", PRESULT_FORMAT_ERROR},
        {"bad_stored_length.gz", PRESULT_FORMAT_ERROR}, {"bad_literal_symbol.gz", PRESULT_FORMAT_ERROR},
        {"crc_mismatch.gz", PRESULT_FORMAT_ERROR},      {"length_mismatch.gz", PRESULT_FORMAT_ERROR},
        {"bad_method.gz", PRESULT_FORMAT_ERROR},        {"reserved_flag.gz", PRESULT_FORMAT_ERROR},
        {"header_crc_mismatch.gz", PRESULT_FORMAT_ERROR}, {"too_many_lengths.gz", PRESULT_FORMAT_ERROR},
        {"repeat_first.gz", PRESULT_FORMAT_ERROR},      {"oversubscribed.gz", PRESULT_FORMAT_ERROR},
        {"cut_12.gz", PRESULT_BAD_DATA},
    };
    for (const auto& c : cases) {
        const Decoded decoded = Decode(ReadFile(Path(c.name)));
        ASSERT_TRUE(decoded.opened) << c.name;
        EXPECT_EQ(decoded.status, c.status) << c.name;
        EXPECT_TRUE(decoded.bytes.empty()) << c.name;
    }
    // A damaged second member keeps nothing of its burst.
    const Decoded second = Decode(ReadFile(Path("second_member_damaged.gz")));
    EXPECT_EQ(second.status, PRESULT_FORMAT_ERROR);
    EXPECT_LT(second.bytes.size(), 5000u + 20000u);
}

TEST_F(GzipFixtures, DecodingAllocatesNothingAfterConstruction) {
    const std::string data = ReadFile(Path("gzip_named.gz"));
    const std::string name = MemoryName(data.data(), data.size());
    PStream* stream = PInflateStream::create(PMemoryStream::create(name.c_str(), "memory", true));
    ASSERT_NE(stream, nullptr);
    std::string out;
    {
        stream_test::FailAllocationsAfter none(0);
        std::vector<char> buffer;
        buffer.resize(3000);
        while (unsigned n = stream->get(buffer.data(), 3000)) out.append(buffer.data(), n);
        EXPECT_EQ(stream->getStatus(), PRESULT_OK);
    }
    PStream::closeAndDestroy(stream);
    EXPECT_EQ(out, ReadFile(Path("plain.txt")));
}

TEST(PInflateStream, TheFilterWrapsOnlyGzipData) {
    // Fewer than two bytes: no stream at all.
    EXPECT_FALSE(Decode("").opened);
    EXPECT_FALSE(Decode("\x1f").opened);
    // Anything else comes back unchanged.
    const Decoded plain = Decode("ok");
    ASSERT_TRUE(plain.opened);
    EXPECT_FALSE(plain.wrapped);
    EXPECT_EQ(plain.bytes, "ok");
    // The magic alone, with nothing decodable behind it: no bytes, an error.
    const Decoded magic = Decode("\x1f\x8b");
    ASSERT_TRUE(magic.opened);
    EXPECT_TRUE(magic.wrapped);
    EXPECT_TRUE(magic.bytes.empty());
    EXPECT_EQ(magic.status, PRESULT_BAD_DATA);
    EXPECT_EQ(PInflateStream::create(nullptr), nullptr);
}

TEST(PInflateStream, TheStreamCannotBeWrittenSkippedOrReopened) {
    const std::string data(reinterpret_cast<const char*>("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00"
                                                          "\x00\x00\x00\x00\x00\x00\x00\x00"),
                           20);  // gzip of nothing
    const std::string name = MemoryName(data.data(), data.size());
    PStream* source = PMemoryStream::create(name.c_str(), "memory", true);
    PStream* stream = PInflateStream::create(source);
    ASSERT_NE(stream, source);
    auto* inflate = static_cast<PInflateStream*>(stream);
    EXPECT_TRUE(inflate->isType(PStream::s_element));
    EXPECT_TRUE(inflate->isOpen());
    EXPECT_EQ(inflate->getWrappedStream(), source);
    EXPECT_FALSE(inflate->open("x", "y", true));
    EXPECT_FALSE(inflate->putInternal("x", 1));
    EXPECT_FALSE(inflate->skipInternal(1));
    char byte;
    EXPECT_EQ(inflate->get(&byte, 1), 0u);
    EXPECT_EQ(inflate->getStatus(), PRESULT_OK);
    PStream::closeAndDestroy(stream);

    // Without a stream to wrap it is never open and gives nothing.
    PInflateStream orphan(nullptr);
    EXPECT_FALSE(orphan.isOpen());
    EXPECT_EQ(orphan.get(&byte, 1), 0u);
}

TEST(PInflateStream, CrcMatchesZlib) {
    std::string data(100003, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + (i >> 9));
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(9), data.size()}) {
        const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
        EXPECT_EQ(PCrc32(0, data.data(), size), crc32(0, bytes, uInt(size))) << size;
    }
    // Continued in pieces.
    EXPECT_EQ(PCrc32(PCrc32(0, data.data(), 12345), data.data() + 12345, data.size() - 12345),
              crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

TEST(PInflateStream, TheUtilityRegistersTheFilterOnce) {
    PResourceType* saved = PResourceType::s_list;
    PResourceType::s_list = nullptr;
    EXPECT_EQ(PUtilityInflate::s_utility.initialize(), PRESULT_OK);
    EXPECT_EQ(PUtilityInflate::s_utility.initialize(), PRESULT_OK);
    ASSERT_EQ(PResourceType::s_list, &PInflateStream::s_filterResourceType);
    EXPECT_EQ(PResourceType::s_list->getNext(), nullptr);
    EXPECT_EQ(PResourceType::s_list->getName(), nullptr);
    EXPECT_EQ(PResourceType::s_list->getFilter(), &PInflateStream::create);
    PUtilityInflate::s_utility.terminate();
    EXPECT_EQ(PResourceType::s_list, nullptr);
    PResourceType::s_list = saved;
    bool listed = false;
    for (PUtility* utility = PUtility::s_utilities; utility; utility = utility->getNext())
        listed = listed || utility == &PUtilityInflate::s_utility;
    EXPECT_TRUE(listed);
}

// Files opened for reading through the resource types pass the filter.
class InflateFilterTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        m_saved = PResourceType::s_list;
        PResourceType::s_list = nullptr;
        PResourceType::registerResourceType(PFileStream::s_resourceType);
        PUtilityInflate::s_utility.initialize();
    }
    void TearDown() override {
        PUtilityInflate::s_utility.terminate();
        PResourceType::s_list = m_saved;
        GameFolderTest::TearDown();
    }
    PResourceType* m_saved = nullptr;
};

TEST_F(InflateFilterTest, GzipFilesAreUnpackedAndShortOnesRefused) {
    const std::string text = "<ZNDXFILE>\n" + std::string(50000, 'x') + "\n</ZNDXFILE>\n";
    Put("car.xml", text);
    bool ok = false;
    testsupport::RunCommand("cd '" + mFolder + "' && gzip -k car.xml", &ok);
    ASSERT_TRUE(ok);
    Put("one.bin", "o");
    Put("two.bin", "tw");

    PStream* stream = PResourceType::getStream("car.xml.gz", "file:C:\\Game", true);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isType(PInflateStream::s_element));
    EXPECT_TRUE(stream->isOpen());
    std::string out(text.size() + 100, '\0');
    EXPECT_EQ(stream->get(out.data(), unsigned(out.size())), text.size());
    EXPECT_EQ(out.substr(0, text.size()), text);
    PStream::closeAndDestroy(stream);

    // Without filtering the file comes as it is.
    stream = PResourceType::getStream("car.xml.gz", "file:C:\\Game", false);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isType(PInflateStream::s_element));
    PStream::closeAndDestroy(stream);

    EXPECT_EQ(PResourceType::getStream("one.bin", "file:C:\\Game", true), nullptr);
    stream = PResourceType::getStream("two.bin", "file:C:\\Game", true);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isType(PInflateStream::s_element));
    PStream::closeAndDestroy(stream);
}

}  // namespace
