#include "core/storage/VoVolumeSplitterFileReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoFileSystem.h"
#include "external/vorn/source/core/storage/TestContent.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;
using vofstest::BuildToc;
using vofstest::CountingPool;

namespace {

constexpr std::uint32_t kMiB = 1048576;

// Piece files in memory. A read copies at once but stays in flight until
// `complete` is set; open and read can be made to fail.
class PieceReader : public VoIFileReader {
public:
    explicit PieceReader(std::map<std::string, std::string>& files) : m_files(files) {}
    VOerrno wait(std::uint32_t) const override {
        if (!m_open) return VO_EPERM;
        return pending && !complete ? VO_ETIMEDOUT : VO_EOK;
    }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    VOerrno open(const char* path, std::uint32_t flags) override {
        if (m_open) return VO_EALREADY;
        opens.push_back(path);
        lastFlags = flags;
        if (failOpen || !m_files.count(path)) return VO_ENOENT;
        m_path = path;
        m_open = true;
        return VO_EOK;
    }
    VOerrno getOpenFileSize(std::uint64_t* size) override {
        *size = m_files[m_path].size();
        return VO_EOK;
    }
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* count,
                 const VoSignal*) override {
        if (!m_open) return VO_EPERM;
        reads.push_back({m_path, offset, size});
        if (failRead) return failRead;
        const std::string& data = m_files[m_path];
        const std::size_t n = offset < data.size() ? std::min<std::size_t>(size, data.size() - offset) : 0;
        std::memcpy(destination, data.data() + offset, n);
        if (count) *count = static_cast<std::uint32_t>(n);
        pending = true;
        return VO_EOK;
    }
    VOerrno close() override {
        if (!m_open) return VO_EPERM;
        m_open = false;
        pending = false;
        ++closes;
        return VO_EOK;
    }
    VOerrno cancel() override { return VO_EOK; }
    VOerrno getResult() const override { return pending && !complete ? VO_EINPROGRESS : result; }
    void setErrorHandlerAbortSignal(const VoSignal* signal) override { m_signal = signal; }
    const VoSignal* getErrorHandlerAbortSignal() const override { return m_signal; }
    VOerrno cache(VoFileCachePriority, std::uint64_t, std::uint32_t) override { return VO_EOK; }

    struct Read {
        std::string path;
        std::uint64_t offset;
        std::uint32_t size;
        bool operator==(const Read& o) const { return path == o.path && offset == o.offset && size == o.size; }
    };
    std::vector<std::string> opens;
    std::vector<Read> reads;
    bool complete = true;
    bool pending = false;
    bool failOpen = false;
    VOerrno failRead = VO_EOK;
    VOerrno result = VO_EOK;
    int closes = 0;
    std::uint32_t lastFlags = 0;

private:
    std::map<std::string, std::string>& m_files;
    std::string m_path;
    bool m_open = false;
    const VoSignal* m_signal = nullptr;
};

std::string Pattern(std::size_t size, unsigned seed) {
    std::string s(size, 0);
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

class Splitter : public ::testing::Test {
protected:
    void SetUp() override {
        // Split size 1 MiB (32 units), volume data from 256 on.
        toc = BuildToc({{"archive_000.ext", 256 + 3 * kMiB, 256}, {"archive_001.ext", 256 + 2 * kMiB + 10, 256}}, 32);
        ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
        for (unsigned v = 0; v < 2; ++v) {
            for (unsigned k = 0; k < 3; ++k) {
                char name[32];
                std::snprintf(name, sizeof name, "d\\archive_%03u.%03u", v, k);
                files[name] = Pattern(v == 1 && k == 2 ? 10 : kMiB, v * 10 + k);
            }
        }
    }

    std::vector<std::uint8_t> toc;
    CountingPool pool;
    VoFileSystem archive{pool};
    std::map<std::string, std::string> files;
    PieceReader first{files}, second{files};
    VoVolumeSplitterFileReader reader{archive, first, second, 0};
};

TEST_F(Splitter, OpenTakesTheVolumeNameApart) {
    std::uint64_t size = 0;
    EXPECT_EQ(reader.getOpenFileSize(&size), VO_EPERM);
    EXPECT_EQ(reader.open("d\\archive_002.ext", 0), VO_ENOENT);
    EXPECT_EQ(reader.open("d\\ARCHIVE_001.ext", 0), VO_ENOENT) << "names compare exactly";
    ASSERT_EQ(reader.open("d\\archive_001.ext", 5), VO_EOK);
    EXPECT_EQ(reader.open("d\\archive_001.ext", 5), VO_EPERM);
    EXPECT_STREQ(reader.getNameFormat(), "archive_001.%03u");
    EXPECT_STREQ(reader.getDirectory(), "d\\");
    EXPECT_EQ(reader.getVolume(), 1u);
    EXPECT_EQ(reader.getResult(), VO_EINPROGRESS);
    ASSERT_EQ(reader.getOpenFileSize(&size), VO_EOK);
    EXPECT_EQ(size, 256 + 2 * kMiB + 10);
    // Piece 2 is d\archive_001.002, opened with the open flags.
    std::uint8_t out[10];
    std::uint32_t count = 0;
    ASSERT_EQ(reader.read(out, 256 + 2 * kMiB, 10, &count, nullptr), VO_EOK);
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(first.opens, std::vector<std::string>{"d\\archive_001.002"});
    EXPECT_EQ(first.lastFlags, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), files["d\\archive_001.002"]);
    EXPECT_EQ(reader.close(), VO_EOK);
    EXPECT_EQ(reader.close(), VO_EPERM);
    // A path without a backslash has an empty folder.
    ASSERT_EQ(reader.open("archive_000.ext", 0), VO_EOK);
    EXPECT_STREQ(reader.getDirectory(), "");
    EXPECT_STREQ(reader.getNameFormat(), "archive_000.%03u");
}

TEST_F(Splitter, ReadsCrossAtMostOnePieceBoundary) {
    ASSERT_EQ(reader.open("d\\archive_000.ext", 0), VO_EOK);
    std::vector<std::uint8_t> out(100, 0);
    std::uint32_t count = 0;
    // 1048800 - 256 = 1048544: 32 bytes of piece 0, 68 of piece 1.
    ASSERT_EQ(reader.read(out.data(), 1048800, 100, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(first.reads, (std::vector<PieceReader::Read>{{"d\\archive_000.000", 1048544, 32}}));
    EXPECT_EQ(second.reads, (std::vector<PieceReader::Read>{{"d\\archive_000.001", 0, 68}}));
    const std::string expected = files["d\\archive_000.000"].substr(1048544) + files["d\\archive_000.001"].substr(0, 68);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
    EXPECT_EQ(reader.getResult(), VO_EOK);
    EXPECT_EQ(first.closes + second.closes, 2) << "base readers close when the read ends";

    // Ending exactly at a boundary touches one piece; without a count.
    first.reads.clear();
    second.reads.clear();
    ASSERT_EQ(reader.read(out.data(), 256 + kMiB - 100, 100, nullptr, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(first.reads, (std::vector<PieceReader::Read>{{"d\\archive_000.000", kMiB - 100, 100}}));
    EXPECT_TRUE(second.reads.empty());
    // A whole piece's worth from the middle of one piece into the next.
    std::vector<std::uint8_t> big(kMiB);
    ASSERT_EQ(reader.read(big.data(), 256 + kMiB + 5, kMiB, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(count, kMiB);
    EXPECT_EQ(std::string(big.begin(), big.end()),
              files["d\\archive_000.001"].substr(5) + files["d\\archive_000.002"].substr(0, 5));
}

TEST_F(Splitter, RefusesReadsThatNoTwoPiecesHold) {
    std::uint8_t out[16];
    std::uint32_t count = 0;
    EXPECT_EQ(reader.read(out, 256, 16, &count, nullptr), VO_EPERM) << "closed";
    ASSERT_EQ(reader.open("d\\archive_000.ext", 0), VO_EOK);
    std::vector<std::uint8_t> big(kMiB + 1);
    EXPECT_EQ(reader.read(big.data(), 256, kMiB + 1, &count, nullptr), VO_EINVAL) << "longer than the split size";
    EXPECT_EQ(reader.read(out, 255, 16, &count, nullptr), VO_EINVAL) << "before the data offset";
    EXPECT_EQ(reader.read(out, 0, 16, &count, nullptr), VO_EINVAL);
    EXPECT_EQ(reader.read(nullptr, 256, 16, &count, nullptr), VO_EINVAL);
    EXPECT_TRUE(first.opens.empty());
    // A zero-length read is done at once.
    count = 7;
    EXPECT_EQ(reader.read(out, 256, 0, &count, nullptr), VO_EOK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.wait(0), VO_EOK);
}

TEST_F(Splitter, OneReadInFlightAtATime) {
    ASSERT_EQ(reader.open("d\\archive_000.ext", 0), VO_EOK);
    first.complete = second.complete = false;
    std::vector<std::uint8_t> out(100);
    std::uint32_t count = 0;
    ASSERT_EQ(reader.read(out.data(), 1048800, 100, &count, nullptr), VO_EOK);
    EXPECT_EQ(reader.getResult(), VO_EINPROGRESS);
    EXPECT_EQ(reader.read(out.data(), 256, 10, &count, nullptr), VO_EBUSY);
    EXPECT_EQ(reader.wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(reader.wait(5), VO_ETIMEDOUT) << "still in flight";
    EXPECT_EQ(reader.read(out.data(), 256, 10, &count, nullptr), VO_EBUSY);
    first.complete = true;
    EXPECT_EQ(reader.wait(0), VO_ETIMEDOUT) << "the second piece is still reading";
    second.complete = true;
    EXPECT_EQ(reader.wait(0), VO_EOK);
    EXPECT_EQ(count, 100u);
    // Cancel drops a read in flight.
    first.complete = false;
    ASSERT_EQ(reader.read(out.data(), 256, 10, &count, nullptr), VO_EOK);
    EXPECT_EQ(reader.cancel(), VO_EOK);
    EXPECT_EQ(reader.getResult(), VO_ECANCELED);
    EXPECT_EQ(reader.read(out.data(), 256, 10, &count, nullptr), VO_EOK) << "nothing in flight after cancel";
    first.complete = true;
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(reader.close(), VO_EOK);
    EXPECT_EQ(reader.cancel(), VO_EPERM);
}

TEST_F(Splitter, FailedPiecesEndTheRead) {
    ASSERT_EQ(reader.open("d\\archive_000.ext", 0), VO_EOK);
    std::vector<std::uint8_t> out(100);
    std::uint32_t count = 0;
    // The second piece cannot be opened: the first is closed again and the
    // reader takes another read.
    second.failOpen = true;
    EXPECT_EQ(reader.read(out.data(), 1048800, 100, &count, nullptr), VO_ENOENT);
    EXPECT_EQ(reader.getResult(), VO_ENOENT);
    EXPECT_EQ(first.closes, 1);
    second.failOpen = false;
    // A piece whose read fails when waited for.
    first.result = VO_EIO;
    ASSERT_EQ(reader.read(out.data(), 1048800, 100, &count, nullptr), VO_EOK);
    EXPECT_EQ(reader.wait(VO_INFINITE), VO_EIO);
    EXPECT_EQ(reader.getResult(), VO_EIO);
    first.result = VO_EOK;
    // A short first piece: only the bytes without a gap are counted.
    files["d\\archive_000.000"].resize(kMiB - 40);
    ASSERT_EQ(reader.read(out.data(), 1048800, 100, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(reader.read(out.data(), 256 + kMiB - 50, 100, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(count, 10u);
}

TEST_F(Splitter, AbortSignalGoesToThePiecesInFlight) {
    VoSignal signal(false, false);
    reader.setErrorHandlerAbortSignal(&signal);
    EXPECT_EQ(first.getErrorHandlerAbortSignal(), nullptr) << "none in flight";
    ASSERT_EQ(reader.open("d\\archive_000.ext", 0), VO_EOK);
    first.complete = second.complete = false;
    std::vector<std::uint8_t> out(100);
    ASSERT_EQ(reader.read(out.data(), 1048800, 100, nullptr, nullptr), VO_EOK);
    reader.setErrorHandlerAbortSignal(&signal);
    EXPECT_EQ(first.getErrorHandlerAbortSignal(), &signal);
    EXPECT_EQ(second.getErrorHandlerAbortSignal(), &signal);
    EXPECT_EQ(reader.getErrorHandlerAbortSignal(), &signal);
    VoIFileReader* bases[2];
    reader.getFileReaders(bases);
    EXPECT_EQ(bases[0], &first);
    EXPECT_EQ(bases[1], &second);
    EXPECT_EQ(reader.cache(static_cast<VoFileCachePriority>(0), 1048800, 100), VO_EOK);
    EXPECT_EQ(reader.getWaitableHandle(), nullptr);
}

// Piece names are formatted only in their number: a name holding "%" is
// text.
TEST(SplitterNames, PercentInAVolumeNameIsText) {
    CountingPool pool;
    auto toc = BuildToc({{"a%s%n.vol", 100, 0}}, 1);
    VoFileSystem archive(pool);
    ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
    std::map<std::string, std::string> files{{"x\\a%s%n.000", "0123456789"}};
    PieceReader first(files), second(files);
    VoVolumeSplitterFileReader reader(archive, first, second, 0);
    ASSERT_EQ(reader.open("x\\a%s%n.vol", 0), VO_EOK);
    std::uint8_t out[4];
    std::uint32_t count = 0;
    ASSERT_EQ(reader.read(out, 2, 4, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(first.opens, std::vector<std::string>{"x\\a%s%n.000"});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "2345");
}

TEST(SplitterNames, DefaultSplitSizeServesAnArchiveWithoutOne) {
    CountingPool pool;
    auto toc = BuildToc({{"v.vol", 100, 0}}, 0);
    VoFileSystem archive(pool);
    ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
    std::map<std::string, std::string> files{{"v.000", std::string(40, 'a')}, {"v.001", std::string(40, 'b')}};
    PieceReader first(files), second(files);
    VoVolumeSplitterFileReader reader(archive, first, second, 40);
    ASSERT_EQ(reader.open("v.vol", 0), VO_EOK);
    std::uint8_t out[20];
    std::uint32_t count = 0;
    ASSERT_EQ(reader.read(out, 30, 20, &count, nullptr), VO_EOK);
    ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 20), std::string(10, 'a') + std::string(10, 'b'));
    VoVolumeSplitterFileReader none(archive, first, second, 0);
    ASSERT_EQ(none.open("v.vol", 0), VO_EOK);
    EXPECT_EQ(none.read(out, 0, 1, &count, nullptr), VO_EINVAL) << "no split size at all";
}

// ---------------------------------------------------------------- real files

// Archives packed by the writer, read through content file readers: pieces
// made by the writer, and pieces cut out of whole volumes by the split file
// reader, give every volume byte for byte.
class SplitArchive : public tztest::ContentFolderTest {
protected:
    void SetUp() override {
        ContentFolderTest::SetUp();
        const std::string src = mFolder + "/src";
        std::system(("mkdir -p '" + src + "/d' '" + mFolder + "/whole' '" + mFolder + "/split' '" + mFolder +
                     "/apart'").c_str());
        std::ofstream(src + "/big.bin", std::ios::binary) << Pattern(5 * 32768 + 77, 1);
        std::ofstream(src + "/c.bin", std::ios::binary) << Pattern(100000, 3);
        std::ofstream(src + "/d/text.txt", std::ios::binary) << Pattern(70000, 2);
        std::ofstream(src + "/d/small", std::ios::binary) << "small";
        const std::string tool = "python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' pack '" + src + "' ";
        const std::string options = " --volume-size 200000 --type 'd/*=7' 2>&1";
        // Volumes with the TOC in volume 0, the same cut into pieces, and
        // volumes named <stem>_NNN.vol with the TOC apart.
        ASSERT_EQ(std::system((tool + "'" + mFolder + "/whole/disc.vofs'" + options).c_str()), 0);
        ASSERT_EQ(std::system((tool + "'" + mFolder + "/split/disc.vofs' --split-units 1" + options).c_str()), 0);
        ASSERT_EQ(std::system((tool + "'" + mFolder + "/apart/disc.vofs' --toc-apart" + options).c_str()), 0);
        std::system(("rm -rf '" + src + "'").c_str());
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Every volume of the archive read through the reader in steps that
    // cross piece boundaries, compared with the whole volume file.
    // The bytes before the data offset (the TOC) are the reference's.
    void readAll(VoFileSystem& archive, VoIFileReader& reader, const std::string& folder,
                 const std::string& reference) {
        for (unsigned v = 0; v < archive.getNumVolumes(); ++v) {
            SCOPED_TRACE(v);
            const std::string volume = ReadFile(mFolder + "/" + reference + "/" + archive.getVolumeName(v));
            ASSERT_EQ(volume.size(), archive.getVolumeSize(v));
            ASSERT_EQ(reader.open((folder + archive.getVolumeName(v)).c_str(), 0), VO_EOK);
            std::string got(volume.substr(0, archive.getVolumeDataOffset(v)));
            std::vector<std::uint8_t> buffer(32768);
            for (std::uint64_t at = got.size(); at < volume.size();) {
                const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(20000, volume.size() - at));
                std::uint32_t count = 0;
                ASSERT_EQ(reader.read(buffer.data(), at, want, &count, nullptr), VO_EOK);
                ASSERT_EQ(reader.wait(VO_INFINITE), VO_EOK) << at << " " << want;
                ASSERT_EQ(reader.getResult(), VO_EOK);
                ASSERT_EQ(count, want);
                got.append(reinterpret_cast<char*>(buffer.data()), count);
                at += count;
            }
            EXPECT_TRUE(got == volume);
            ASSERT_EQ(reader.close(), VO_EOK);
        }
    }

    CountingPool pool;
};

TEST_F(SplitArchive, WriterPiecesReadAsWholeVolumes) {
    const std::string toc = ReadFile(mFolder + "/split/disc.vofs");
    VoFileSystem archive(pool);
    ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
    EXPECT_GT(archive.getVolumeDataOffset(0), 0u);
    ASSERT_EQ(archive.getSplitSize(), 32768u);
    ASSERT_GT(archive.getNumVolumes(), 1u);
    VoContentFileReader first(manager(), id, 20), second(manager(), id, 20);
    VoVolumeSplitterFileReader reader(archive, first, second, 0);
    readAll(archive, reader, "split\\", "whole");
}

TEST_F(SplitArchive, SplitFileReaderCutsPiecesOutOfWholeVolumes) {
    const std::string toc = ReadFile(mFolder + "/apart/disc.vofs");
    VoFileSystem archive(pool);
    ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
    ASSERT_EQ(archive.getSplitSize(), 0u);
    CountingPool readers;
    VoSplitFileReader first(readers, archive, "apart\\", manager(), id, 0, 32768, 0, 0xFFFFFFFF, 20);
    VoSplitFileReader second(readers, archive, "apart\\", manager(), id, 0, 32768, 0, 0xFFFFFFFF, 20);
    EXPECT_EQ(first.getVolumeCount(), archive.getNumVolumes());
    EXPECT_EQ(readers.live, 2);
    // The piece 000.003 of volume 0 starts 3 split sizes after its data.
    ASSERT_EQ(first.open("ignored\\disc_000.003", 0), VO_EOK);
    EXPECT_EQ(first.getPartOffset(), 3 * 32768u + archive.getVolumeDataOffset(0));
    std::uint64_t size = 0;
    ASSERT_EQ(first.getOpenFileSize(&size), VO_EOK);
    EXPECT_EQ(size, 32768u);
    std::uint8_t out[64];
    std::uint32_t count = 0;
    ASSERT_EQ(first.read(out, 10, 64, &count, nullptr), VO_EOK);
    ASSERT_EQ(first.wait(VO_INFINITE), VO_EOK);
    ASSERT_EQ(first.getResult(), VO_EOK);
    ASSERT_EQ(count, 64u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 64),
              ReadFile(mFolder + "/apart/disc_000.vol").substr(3 * 32768 + 10, 64));
    EXPECT_EQ(first.read(out, 32768 - 10, 64, &count, nullptr), VO_EINVAL) << "past the piece";
    EXPECT_EQ(first.close(), VO_EOK);
    EXPECT_EQ(first.getCurrentVolume(), -1);
    // Names the reader cannot take apart.
    EXPECT_EQ(first.open("x00.003", 0), VO_ENOENT);
    EXPECT_EQ(first.open("00.003", 0), VO_EINVAL) << "shorter than seven characters";
    EXPECT_EQ(first.open(nullptr, 0), VO_EINVAL);
    EXPECT_EQ(first.open("099.000", 0), VO_ENOENT) << "no such volume";
    EXPECT_EQ(first.open("00-1.000", 0), VO_ENOENT);
    EXPECT_EQ(first.read(out, 0, 1, &count, nullptr), VO_EPERM) << "no piece open";
    EXPECT_EQ(first.wait(0), VO_EPERM);
    EXPECT_EQ(first.cancel(), VO_EPERM);
    EXPECT_EQ(first.getResult(), VO_EPERM);
    EXPECT_EQ(first.cache(static_cast<VoFileCachePriority>(0), 0, 1), VO_EDOOFUS);

    // Both readers as the two bases of a volume splitter give every volume.
    VoVolumeSplitterFileReader reader(archive, first, second, 32768);
    readAll(archive, reader, "", "apart");
}

TEST_F(SplitArchive, SplitFileReaderVolumeRange) {
    const std::string toc = ReadFile(mFolder + "/apart/disc.vofs");
    VoFileSystem archive(pool);
    ASSERT_EQ(archive.processToc<false>(toc.data()), VO_EOK);
    const std::uint32_t volumes = archive.getNumVolumes();
    CountingPool readers;
    VoSplitFileReader past(readers, archive, "apart\\", manager(), id, 0, 32768, volumes + 3, 0xFFFFFFFF, 20);
    EXPECT_EQ(past.getVolumeCount(), 0u);
    VoSplitFileReader bounded(readers, archive, "apart\\", manager(), id, 0, 32768, 1, 2, 20);
    EXPECT_EQ(bounded.getVolumeCount(), 1u);
    VoSplitFileReader below(readers, archive, "apart\\", manager(), id, 0, 32768, 2, 1, 20);
    EXPECT_EQ(below.getVolumeCount(), 0u);
    readers.refuse = true;
    VoSplitFileReader refused(readers, archive, "apart\\", manager(), id, 0, 32768, 0, 0xFFFFFFFF, 20);
    EXPECT_EQ(refused.getVolumeCount(), 0u);
    EXPECT_EQ(refused.open("000.000", 0), VO_ENOENT);
    EXPECT_EQ(readers.live, 1);
}

}  // namespace
