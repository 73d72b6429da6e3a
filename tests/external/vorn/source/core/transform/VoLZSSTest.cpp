#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransformTestSupport.h"
#include "core/transform/VoTransforms.h"

using namespace vorn;
using namespace vorn::Transform;
using transformtest::Bytes;
using transformtest::RunSplit;
using transformtest::RunWhole;

namespace {

using Compress = VoLZSSCompress<VoTransformSource>;
using Decompress = VoLZSSDecompress<VoTransformSource>;

std::string hex(const Bytes& bytes) { return testsupport::Hex(bytes.data(), bytes.size()); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Files nobody here wrote: game data, a licence text, the start of a program.
std::vector<std::pair<std::string, Bytes>> realFiles() {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const std::string path : {std::string(TZ_DATA_DIR) + "/actionmap/devInput.xml",
                                   std::string("/usr/share/common-licenses/GPL-3"), std::string("/usr/bin/python3")}) {
        Bytes bytes = transformtest::ReadFile(path);
        if (bytes.size() > 40000) bytes.resize(40000);
        if (!bytes.empty()) files.emplace_back(path, std::move(bytes));
    }
    return files;
}

// The codec of tests/.../transform/lzss_reference.py, written from the format.
std::string reference() { return std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/core/transform/lzss_reference.py"; }

}  // namespace

TEST(LZSSTest, VectorsOfTheFormat) {
    Compress compress;
    Decompress decompress;
    Bytes out, back;
    // An empty input is one empty group.
    std::uint32_t produced = 0;
    std::uint8_t buffer[64];
    ASSERT_EQ(VO_EOK, compress.setSource(nullptr, 0));
    ASSERT_EQ(VO_EOK, compress.flushInput(buffer, sizeof buffer, produced));
    ASSERT_EQ(1u, produced);
    EXPECT_EQ(0x00, buffer[0]);
    ASSERT_EQ(VO_EOK, RunWhole(decompress, Bytes{0x00}, 16, back));
    EXPECT_TRUE(back.empty());

    ASSERT_EQ(VO_EOK, RunWhole(compress, text("abc"), 64, out));
    EXPECT_EQ("07616263", hex(out));

    // Eighteen spaces: one reference into the window of spaces.
    ASSERT_EQ(VO_EOK, RunWhole(compress, Bytes(18, ' '), 64, out));
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(0, out[0] & 1);
    EXPECT_EQ(15, out[2] & 0x0F);  // length 18
    ASSERT_EQ(VO_EOK, RunWhole(decompress, out, 64, back));
    EXPECT_EQ(Bytes(18, ' '), back);

    // Eight references make a complete group of 17 bytes, with nothing after.
    ASSERT_EQ(VO_EOK, RunWhole(compress, Bytes(8 * 18, ' '), 64, out));
    ASSERT_EQ(17u, out.size());
    EXPECT_EQ(0x00, out[0]);
    ASSERT_EQ(VO_EOK, RunWhole(decompress, out, 256, back));
    EXPECT_EQ(Bytes(8 * 18, ' '), back);
}

TEST(LZSSTest, ReferenceJustBehindTheWritePositionRepeatsOneByte) {
    Decompress decompress;
    Bytes back;
    // A literal x at 4078, then 10 bytes from 4078 (0xFEE) while writing 4079.
    ASSERT_EQ(VO_EOK, RunWhole(decompress, Bytes{0x01, 'x', 0xEE, 0xF7}, 64, back));
    EXPECT_EQ(Bytes(11, 'x'), back);
    // Any position and length is inside the ring: 0xFFF, length 18, from the
    // spaces of a fresh window.
    ASSERT_EQ(VO_EOK, RunWhole(decompress, Bytes{0x00, 0xFF, 0xFF}, 64, back));
    EXPECT_EQ(Bytes(18, ' '), back);
}

TEST(LZSSTest, DecodingAByteAtATimeEqualsOneCall) {
    Compress compress;
    Decompress decompress;
    const Bytes data = transformtest::SampleData(20000, 21);
    Bytes packed, whole, bytewise;
    ASSERT_EQ(VO_EOK, RunWhole(compress, data, data.size() * 2, packed));
    ASSERT_EQ(VO_EOK, RunWhole(decompress, packed, data.size() + 1, whole));
    ASSERT_EQ(VO_EOK, RunSplit(decompress, packed, 1, 1, bytewise));
    EXPECT_EQ(data, whole);
    EXPECT_EQ(whole, bytewise);
    EXPECT_LT(packed.size(), data.size());
}

TEST(LZSSTest, RealFilesRoundTripAtEveryInputAndOutputSplit) {
    Compress compress;
    Decompress decompress;
    const auto files = realFiles();
    ASSERT_GE(files.size(), 2u);
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        Bytes expected;
        ASSERT_EQ(VO_EOK, RunWhole(compress, data, data.size() * 2, expected));
        for (std::size_t inSplit : {1, 2, 3, 17, 18, 19, 4095, 4096, 0}) {
            for (std::size_t outSplit : {1, 2, 16, 17, 18, 100000}) {
                SCOPED_TRACE(testing::Message() << inSplit << " " << outSplit);
                Bytes packed, back;
                ASSERT_EQ(VO_EOK, RunSplit(compress, data, inSplit, outSplit, packed));
                EXPECT_EQ(expected, packed);  // the splits never change the stream
                ASSERT_EQ(VO_EOK, RunSplit(decompress, packed, outSplit == 100000 ? 0 : outSplit, inSplit ? inSplit : 100000,
                                           back));
                EXPECT_EQ(data, back);
            }
        }
    }
}

TEST(LZSSTest, AgreesWithAnIndependentPythonCodec) {
    transformtest::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    Compress compress;
    Decompress decompress;
    for (const auto& [name, data] : realFiles()) {
        SCOPED_TRACE(name);
        Bytes packed;
        ASSERT_EQ(VO_EOK, RunWhole(compress, data, data.size() * 2, packed));
        transformtest::WriteFile(dir.file("packed"), packed);
        bool ok = false;
        testsupport::RunCommand("python3 '" + reference() + "' decode '" + dir.file("packed") + "' '" + dir.file("plain") + "'", &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(data, transformtest::ReadFile(dir.file("plain")));
    }
    // The other way: the Python encoder's matches (brute force over the
    // window) decode here. A small file keeps it quick.
    const Bytes small = transformtest::ReadFile(std::string(TZ_DATA_DIR) + "/system/workerMap.xml");
    ASSERT_FALSE(small.empty());
    for (const Bytes& data : {small, Bytes(300, ' '), text("abababababababababababababab"), Bytes()}) {
        transformtest::WriteFile(dir.file("plain"), data);
        bool ok = false;
        testsupport::RunCommand("python3 '" + reference() + "' encode '" + dir.file("plain") + "' '" + dir.file("packed") + "'", &ok);
        ASSERT_TRUE(ok);
        Bytes back;
        ASSERT_EQ(VO_EOK, RunSplit(decompress, transformtest::ReadFile(dir.file("packed")), 7, 5, back));
        EXPECT_EQ(data, back);
    }
}

TEST(LZSSTest, StreamCutInsideAReferenceIsRefused) {
    Compress compress;
    Decompress decompress;
    Bytes packed, back;
    ASSERT_EQ(VO_EOK, RunWhole(compress, Bytes(36, ' '), 64, packed));
    ASSERT_EQ(5u, packed.size());  // flag, two references
    packed.pop_back();
    EXPECT_EQ(VO_EINVAL, RunWhole(decompress, packed, 64, back));
    // A flag byte with no items after it is a whole (empty) stream.
    ASSERT_EQ(VO_EOK, RunWhole(decompress, Bytes{0x00}, 64, back));
    EXPECT_TRUE(back.empty());
    std::uint32_t produced = 0;
    EXPECT_EQ(VO_EINVAL, compress.transformInput(nullptr, 4, produced));
    EXPECT_EQ(VO_EINVAL, decompress.flushInput(back.data(), 0, produced));
}
