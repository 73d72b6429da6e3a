#include "core/storage/VoFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/cryptography/VoRSA.h"
#include "core/storage/VoIFileReader.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;
using vofstest::CountingPool;
using vofstest::Get32;
using vofstest::Put16;
using vofstest::Put32;
using vofstest::Reseal;

namespace {

using Entry = VoFileSystemTocEntry;
constexpr std::uint32_t kUnit = 32768;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return text;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
    std::ofstream(path, std::ios::binary) << bytes;
}

void Walk(const VoFileSystem& fs, const Entry* entry, const std::string& prefix, std::vector<std::string>& lines,
          int depth) {
    ASSERT_LT(depth, 64);
    for (int guard = 0; entry; entry = fs.getNextSiblingEntry(*entry), ++guard) {
        ASSERT_LT(guard, 100000);
        const std::string path = prefix + Lower(fs.getName(*entry));
        if (fs.isDirectory(*entry)) {
            lines.push_back("D " + path);
            Walk(fs, fs.getFirstChildEntry(*entry), path + "/", lines, depth + 1);
            continue;
        }
        std::ostringstream line;
        line << "F " << path << " size=" << fs.getSize(*entry) << " stored=" << fs.getSizeInVolume(*entry)
             << " vol=" << fs.getVolume(*entry) << " start=" << fs.getStart(*entry) << " blocks=";
        for (unsigned b = 0; b < fs.getNumBlocks(*entry); ++b) {
            line << (b ? "," : "") << fs.getBlockStart(*entry, b) << ":" << fs.getBlockSize(*entry, b) << ":"
                 << fs.getBlockTransformationType(*entry, b);
        }
        line << " dups=";
        bool first = true;
        for (const Entry* d = fs.getFirstDuplicateEntry(*entry); d; d = fs.getNextDuplicateEntry(*d)) {
            line << (first ? "" : ",") << fs.getVolume(*d) << ":" << fs.getStart(*d);
            first = false;
        }
        line << " flags=" << (fs.isTransformed(*entry) | fs.isDuplicated(*entry) << 2 | fs.isCacheable(*entry) << 3);
        lines.push_back(line.str());
    }
}

// The same listing as vofs_dump.py, from the engine's reader: the base
// archive (through which every lookup goes) and each archive of its chain.
std::string EngineDump(const VoFileSystem& fs, const std::vector<const VoFileSystem*>& archives) {
    std::vector<std::string> lines;
    for (unsigned v = 0; v < fs.getNumVolumes(); ++v) {
        lines.push_back("V " + std::to_string(v) + " " + fs.getVolumeName(v) + " size=" +
                        std::to_string(fs.getVolumeSize(v)) + " data=" + std::to_string(fs.getVolumeDataOffset(v)));
    }
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const VoFileSystem& a = *archives[i];
        lines.push_back("A " + std::to_string(i) + " entries=" + std::to_string(a.getHeader()->entryCount) +
                        " block=" + std::to_string(a.getUntransformedBlockSize()) +
                        " hash=" + std::to_string(a.getHashBlockSize()) + " split=" + std::to_string(a.getSplitSize()));
        for (std::uint64_t k = 0; k < a.getNumHashBlocks(); ++k) {
            unsigned char digest[32];
            EXPECT_EQ(a.getHashDigest(k, digest, 32), VO_EOK);
            lines.push_back("H " + std::to_string(i) + " " + std::to_string(k) + " " +
                            testsupport::Hex(digest, 32));
        }
    }
    Walk(fs, fs.getFirstRootEntry(), "", lines, 0);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

class VofsArchive : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/vofs-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        tmp = name;
    }
    void TearDown() override { std::system(("rm -rf '" + tmp + "'").c_str()); }

    std::string run(const std::string& command) const {
        bool ok = false;
        std::string out = testsupport::RunCommand(command + " 2>&1", &ok);
        EXPECT_TRUE(ok) << command << "\n" << out;
        return out;
    }
    void pack(const std::string& source, const std::string& output, const std::string& options) const {
        const std::string path = tmp + "/" + output;
        std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
        run("python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' pack '" + tmp + "/" + source + "' '" + tmp + "/" +
            output + "' " + options);
    }
    std::string pythonDump(const std::string& specs) const {
        return run("cd '" + tmp + "' && python3 '" TZ_SOURCE_DIR
                   "/tests/external/vorn/source/core/storage/vofs_dump.py' " + specs) ;
    }
    void write(const std::string& rel, const std::string& bytes) const { WriteBytes(tmp + "/" + rel, bytes); }
    std::vector<std::uint8_t> bytes(const std::string& rel) const { return ReadBytes(tmp + "/" + rel); }

    // A tree with empty, tiny, block-sized and multi-block files, mixed
    // case and nested folders.
    std::map<std::string, std::string> makeTree(const std::string& root) const {
        std::mt19937 random(7);
        auto noise = [&](std::size_t n) {
            std::string s(n, 0);
            for (char& c : s) c = static_cast<char>(random());
            return s;
        };
        std::string text;
        for (int i = 0; i < 6000; ++i) text += "line " + std::to_string(i) + " of a compressible text file\n";
        std::map<std::string, std::string> files = {
            {"empty.bin", ""},
            {"one.bin", "x"},
            {"sixteen.bin", std::string("0123456789abcdef")},
            {"Upper/Mixed Case.TXT", "case kept as written\n"},
            {"data/random.bin", noise(3 * kUnit + 100)},
            {"data/exact.bin", noise(2 * kUnit)},
            {"data/text.txt", text},
            {"data/deep/er/leaf.txt", text.substr(0, 5000)},
            {"zeros.bin", std::string(kUnit + 1, '\0')},
        };
        for (const auto& [rel, data] : files) write(root + "/" + rel, data);
        std::system(("mkdir -p '" + tmp + "/" + root + "/empty folder'").c_str());
        return files;
    }

    // The stored bytes of a file whose blocks are all stored as is, read
    // from its whole volume file in `folder`.
    std::string storedFile(const VoFileSystem& fs, const Entry& entry, const std::string& folder) const {
        const std::vector<std::uint8_t> volume = bytes(folder + "/" + fs.getVolumeName(fs.getVolume(entry)));
        const std::uint64_t start = fs.getStart(entry);
        EXPECT_LE(start + fs.getSizeInVolume(entry), volume.size());
        return std::string(volume.begin() + static_cast<long>(start),
                           volume.begin() + static_cast<long>(start + fs.getSizeInVolume(entry)));
    }

    std::string tmp;
    CountingPool pool;
};

// ---------------------------------------------------------------- plain forms

TEST_F(VofsArchive, EveryPlainFormReadsAsThePythonReaderReadsIt) {
    const auto files = makeTree("src");
    struct Case {
        const char* options;
        const char* toc;  // the file that holds the TOC
    } cases[] = {
        {"", "a.vofs"},
        {"--type '*.txt=7' --type '*.bin=4' --volume-size 100000 --hash-units 1", "a.vofs"},
        {"--toc-apart --duplicate 'data/*=3' --cacheable '*.txt' --volume-size 300000", "a.vofs"},
        {"--block-units 1 --hash-units 2 --type 'zeros.bin=7'", "a.vofs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::system(("rm -rf '" + tmp + "/out'").c_str());
        pack("src", std::string("out/") + c.toc, c.options);
        const std::vector<std::uint8_t> stored = bytes(std::string("out/") + c.toc);
        VoFileSystem fs(pool);
        ASSERT_EQ(fs.processToc<false>(stored.data()), VO_EOK);
        EXPECT_EQ(pool.allocations, 1) << "one copy of the TOC";
        EXPECT_EQ(EngineDump(fs, {&fs}), pythonDump(std::string("plain:out/") + c.toc));
        // Lookups ignore case; stored files read back as their sources.
        for (const auto& [rel, data] : files) {
            const Entry* entry = fs.getEntryByPath(Upper(rel).c_str());
            ASSERT_NE(entry, nullptr) << rel;
            EXPECT_EQ(fs.getEntryByPath(("/" + rel).c_str()), entry);
            EXPECT_EQ(fs.getSize(*entry), data.size());
            bool stored = true;
            for (unsigned b = 0; b < fs.getNumBlocks(*entry); ++b) stored &= fs.getBlockTransformationType(*entry, b) == 0;
            if (stored) EXPECT_EQ(storedFile(fs, *entry, "out"), data) << rel;
        }
        EXPECT_EQ(pool.allocations, 1) << "lookups allocate nothing";
        pool.allocations = 0;
    }
    EXPECT_EQ(pool.live, 0);
}

TEST_F(VofsArchive, LookupsFollowThePathRules) {
    write("src/ab", "two");
    write("src/abc", "three");
    write("src/dir/File.txt", "in dir");
    write("src/dir/sub/leaf", "leaf");
    pack("src", "a.vofs", "");
    const auto toc = bytes("a.vofs");
    VoFileSystem fs(pool);
    EXPECT_EQ(fs.getEntryByPath("ab"), nullptr) << "no TOC";
    EXPECT_EQ(fs.getFirstRootEntry(), nullptr);
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    const Entry* root = fs.getFirstRootEntry();
    EXPECT_EQ(fs.getEntryByPath(""), root);
    EXPECT_EQ(fs.getEntryByPath("/"), root);
    ASSERT_NE(fs.getEntryByPath("dir"), nullptr);
    EXPECT_EQ(fs.getEntryByPath("dir/"), nullptr) << "a slash after a directory name";
    EXPECT_EQ(fs.getEntryByPath("dir//file.txt"), nullptr);
    EXPECT_EQ(fs.getEntryByPath("//dir"), nullptr);
    EXPECT_EQ(fs.getEntryByPath("DIR\\FILE.TXT"), nullptr) << "a backslash is a character";
    EXPECT_STREQ(fs.getName(*fs.getEntryByPath("DIR/FILE.TXT")), "File.txt");
    EXPECT_EQ(fs.getSize(*fs.getEntryByPath("ab")), 3u);
    EXPECT_EQ(fs.getSize(*fs.getEntryByPath("abc")), 5u);
    EXPECT_EQ(fs.getEntryByPath("a"), nullptr) << "a name longer than the component";
    EXPECT_EQ(fs.getEntryByPath("abcd"), nullptr) << "a name shorter than the component";
    EXPECT_EQ(fs.getEntryByPath("ab/c"), nullptr) << "a file has no children";
    EXPECT_NE(fs.getEntryByPath("dir/sub/leaf"), nullptr);
    EXPECT_EQ(fs.getFirstChildEntry(*fs.getEntryByPath("ab")), nullptr);

    // Two entries of one list with the same name: the first in list order.
    std::vector<std::uint8_t> twice = toc;
    const std::uint32_t nodes = Get32(twice, 144);
    const Entry* abc = fs.getEntryByPath("abc");
    const Entry* ab = fs.getEntryByPath("ab");
    Put32(twice, nodes + 20 * ab->node + 8, Get32(twice, nodes + 20 * abc->node + 8));
    Reseal(twice);
    VoFileSystem same(pool);
    ASSERT_EQ(same.processToc<false>(twice.data()), VO_EOK);
    EXPECT_EQ(same.getSize(*same.getEntryByPath("ABC")), 3u) << "both are named abc now";
}

TEST_F(VofsArchive, EmptyFileHasNoBlocks) {
    write("src/empty", "");
    write("src/full", std::string(kUnit * 4 + 1, 'z'));
    pack("src", "a.vofs", "--block-units 1 --type 'full=7'");
    const auto toc = bytes("a.vofs");
    VoFileSystem fs(pool);
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    const Entry& empty = *fs.getEntryByPath("empty");
    EXPECT_EQ(fs.getNumBlocks(empty), 0u);
    EXPECT_EQ(fs.getSizeInVolume(empty), 0u);
    const Entry& full = *fs.getEntryByPath("full");
    ASSERT_EQ(fs.getNumBlocks(full), 5u);
    EXPECT_EQ(fs.getBlockRangeSize(full, 1, 3),
              fs.getBlockSize(full, 1) + fs.getBlockSize(full, 2) + fs.getBlockSize(full, 3));
    EXPECT_EQ(fs.getBlockRangeSize(full, 0, 5), fs.getSizeInVolume(full));
    // Blocks past the file give 0 rather than another file's records.
    EXPECT_EQ(fs.getBlockStart(full, 5), 0u);
    EXPECT_EQ(fs.getBlockSize(full, 5), 0u);
    EXPECT_EQ(fs.getBlockRangeSize(full, 4, 2), 0u);
    EXPECT_EQ(fs.getBlockTransformationType(full, 9), 0u);
}

TEST_F(VofsArchive, HashDigestsAndTheirBounds) {
    write("src/a", std::string(3 * kUnit + 5, 'a'));
    pack("src", "a.vofs", "--hash-units 1");
    const auto toc = bytes("a.vofs");
    VoFileSystem fs(pool);
    unsigned char digest[32];
    EXPECT_EQ(fs.getHashDigest(0, digest, 32), VO_EPERM) << "no TOC";
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    ASSERT_EQ(fs.getNumHashBlocks(), 4u);
    // The last, short block is hashed with one 0x00 after it.
    const std::uint32_t data = fs.getVolumeDataOffset(0);
    const std::string expected =
        run("(dd if='" + tmp + "/a.vofs' iflag=skip_bytes,count_bytes skip=" + std::to_string(data + 3 * kUnit) +
            " count=5 status=none; printf '\\0') | sha256sum");
    ASSERT_EQ(fs.getHashDigest(3, digest, 32), VO_EOK);
    EXPECT_EQ(testsupport::Hex(digest, 32), expected.substr(0, 64));
    EXPECT_EQ(fs.getHashDigest(4, digest, 32), VO_EINVAL);
    EXPECT_EQ(fs.getHashDigest(0, nullptr, 32), VO_EINVAL);
    EXPECT_EQ(fs.getHashDigest(0, digest, 31), VO_EINVAL);
}

// ---------------------------------------------------------------- other forms

TEST_F(VofsArchive, SplitArchiveDeclaresItsPieces) {
    makeTree("src");
    pack("src", "s.vofs", "--split-units 1 --volume-size 100000 --type '*.txt=7'");
    const auto toc = bytes("s.vofs");
    VoFileSystem fs(pool);
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    EXPECT_EQ(fs.getSplitSize(), kUnit);
    EXPECT_GT(fs.getNumVolumes(), 1u);
    EXPECT_EQ(EngineDump(fs, {&fs}), pythonDump("plain:s.vofs"));
}

TEST_F(VofsArchive, EncryptedTocOpensWithThePublicKey) {
    makeTree("src");
    run("openssl genrsa -out '" + tmp + "/key.pem' 1024");
    run("python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' pubkey '" + tmp + "/key.pem' '" + tmp + "/key.pubk'");
    pack("src", "e.vofs", "--encrypt '" + tmp + "/key.pem' --toc-apart --type '*=4'");
    const auto block = bytes("key.pubk");
    VoRSAPublicKey key;
    ASSERT_EQ(key.deserialise(block.data()), VO_EOK);
    const auto stored = bytes("e.vofs");
    ASSERT_GT(stored.size(), 256u);

    VoFileSystem withoutKey(pool);
    EXPECT_EQ(withoutKey.processToc<true>(stored.data()), VO_EINVAL);
    VoFileSystem plain(pool);
    EXPECT_EQ(plain.processToc<false>(stored.data()), VO_EINVAL) << "no header in the clear";

    VoFileSystem fs(pool, key);
    ASSERT_EQ(fs.processToc<true>(stored.data()), VO_EOK);
    EXPECT_EQ(pool.allocations, 1);
    EXPECT_EQ(EngineDump(fs, {&fs}), pythonDump("enc:e.vofs:key.pubk"));
    // The key string is the header's.
    char text[65] = {};
    ASSERT_EQ(fs.getArchiveKey().getKey(text), VO_EOK);
    EXPECT_EQ(std::string(text, 64), std::string(fs.getHeader()->key, 64));

    // Decrypting the header alone gives the same bytes, 126 and 127 zero.
    unsigned char header[256];
    ASSERT_EQ(VoFileSystem::decryptHeader(key, stored.data(), header), VO_EOK);
    EXPECT_EQ(std::memcmp(header, fs.getHeader(), 256), 0);
    EXPECT_EQ(header[126] | header[127], 0);

    // A changed byte of the body fails the digest; the copy goes back.
    auto tampered = stored;
    tampered[300] ^= 1;
    VoFileSystem refused(pool, key);
    EXPECT_EQ(refused.processToc<true>(tampered.data()), VO_EPROGMISMATCH);
    EXPECT_FALSE(refused.isLoaded());
    // A changed RSA block decrypts to a wrong magic or key, or to no number
    // below the modulus: refused either way.
    tampered = stored;
    tampered[5] ^= 0x40;
    VoFileSystem broken(pool, key);
    EXPECT_NE(broken.processToc<true>(tampered.data()), VO_EOK);
    EXPECT_EQ(pool.live, 1) << "only the loaded archive's copy";
}

TEST_F(VofsArchive, TwoPartFormIsUsedWhereItLies) {
    makeTree("src");
    pack("src", "d.vofs", "--two-part '" + tmp + "/d.ro' '" + tmp + "/d.rw' --duplicate 'one.bin=2'");
    const auto ro = bytes("d.ro");
    auto rw = bytes("d.rw");
    VoFileSystem fs(pool);
    ASSERT_EQ(fs.processToc(ro.data(), static_cast<unsigned>(ro.size()), rw.data(), static_cast<unsigned>(rw.size())),
              VO_EOK);
    EXPECT_EQ(pool.allocations, 0) << "nothing copied";
    EXPECT_EQ(static_cast<const void*>(fs.getHeader()), ro.data());
    EXPECT_EQ(EngineDump(fs, {&fs}), pythonDump("two:d.ro:d.rw"));

    // The writable part is covered by the digest, and the sizes must add up.
    VoFileSystem bad(pool);
    rw.back() ^= 0x10;
    EXPECT_EQ(bad.processToc(ro.data(), static_cast<unsigned>(ro.size()), rw.data(), static_cast<unsigned>(rw.size())),
              VO_EPROGMISMATCH);
    rw.back() ^= 0x10;
    EXPECT_EQ(bad.processToc(ro.data(), static_cast<unsigned>(ro.size()), rw.data(),
                             static_cast<unsigned>(rw.size() - 4)),
              VO_EINVAL);
    EXPECT_EQ(bad.processToc(ro.data(), static_cast<unsigned>(ro.size()), nullptr, 0), VO_EINVAL);
    EXPECT_EQ(bad.processToc(ro.data(), 200, rw.data(), static_cast<unsigned>(ro.size() + rw.size() - 200)), VO_EINVAL)
        << "a read-only part shorter than its header";
}

TEST_F(VofsArchive, NestedArchiveLoadsFromTheOuterArchivesBytes) {
    write("inner/in/one.txt", std::string(9000, 'n'));
    write("inner/two.bin", std::string(70000, 't'));
    pack("inner", "outer/packs/inner.vofs", "--nested --type '*=7' --block-units 1");
    write("outer/plain.txt", "outer file");
    pack("outer", "o.vofs", "--type '*=7'");
    const auto toc = bytes("o.vofs");
    VoFileSystem outer(pool);
    ASSERT_EQ(outer.processToc<false>(toc.data()), VO_EOK);
    const Entry* packed = outer.getEntryByPath("packs/inner.vofs");
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(outer.getBlockTransformationType(*packed, 0), 0u) << "stored as is";
    const std::string blob = storedFile(outer, *packed, ".");
    ASSERT_GE(blob.size(), 256u);
    VoFileSystem inner(pool);
    ASSERT_EQ(inner.processToc<false>(blob.data()), VO_EOK);
    EXPECT_EQ(inner.getSplitSize(), 0u);
    EXPECT_EQ(EngineDump(inner, {&inner}), pythonDump("nested:o.vofs:packs/inner.vofs"));
}

// ---------------------------------------------------------------- reading through a file reader

// A file in memory behind the file-reader interface; reads complete at once
// and are collected by wait.
class MemoryReader : public VoIFileReader {
public:
    explicit MemoryReader(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}
    VOerrno wait(std::uint32_t) const override { return VO_EOK; }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    VOerrno open(const char*, std::uint32_t) override { return VO_EOK; }
    VOerrno getOpenFileSize(std::uint64_t* size) override {
        *size = m_data.size();
        return VO_EOK;
    }
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead,
                 const VoSignal*) override {
        ++reads;
        if (failWith) return failWith;
        const std::uint64_t available = offset < m_data.size() ? m_data.size() - offset : 0;
        const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, available));
        if (count) std::memcpy(destination, m_data.data() + offset, count);
        if (bytesRead) *bytesRead = count;
        offsets.push_back(offset);
        return VO_EOK;
    }
    VOerrno close() override { return VO_EOK; }
    VOerrno cancel() override { return VO_EOK; }
    VOerrno getResult() const override { return VO_EOK; }
    void setErrorHandlerAbortSignal(const VoSignal*) override {}
    const VoSignal* getErrorHandlerAbortSignal() const override { return nullptr; }
    VOerrno cache(VoFileCachePriority, std::uint64_t, std::uint32_t) override { return VO_EOK; }

    int reads = 0;
    VOerrno failWith = VO_EOK;
    std::vector<std::uint64_t> offsets;

private:
    std::vector<std::uint8_t> m_data;
};

TEST_F(VofsArchive, ReadThroughAFileReaderAtAnyOffset) {
    makeTree("src");
    pack("src", "a.vofs", "--type '*.txt=7'");
    const auto toc = bytes("a.vofs");
    const std::string expected = pythonDump("plain:a.vofs");
    CountingPool buffers;
    for (std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{kUnit - 100}}) {
        SCOPED_TRACE(offset);
        std::vector<std::uint8_t> file(offset, 0xEE);
        file.insert(file.end(), toc.begin(), toc.end());
        MemoryReader reader(file);
        VoFileSystem fs(pool);
        ASSERT_EQ(voReadFileSystem(fs, reader, buffers, offset, kUnit, 4, nullptr), VO_EOK);
        EXPECT_EQ(EngineDump(fs, {&fs}), expected);
        for (std::uint64_t at : reader.offsets) EXPECT_EQ(at % kUnit, 0u) << "reads at the granularity";
        EXPECT_EQ(buffers.live, 0);
    }
    // Not an archive, too short for a header, a TOC past the end of the file.
    MemoryReader text(std::vector<std::uint8_t>(4096, 'x'));
    VoFileSystem fs(pool);
    EXPECT_EQ(voReadFileSystem(fs, text, buffers, 0, kUnit, 4, nullptr), VO_EFTYPE);
    MemoryReader tiny(std::vector<std::uint8_t>(toc.begin(), toc.begin() + 100));
    EXPECT_EQ(voReadFileSystem(fs, tiny, buffers, 0, kUnit, 4, nullptr), VO_EFTYPE);
    MemoryReader cut(std::vector<std::uint8_t>(toc.begin(), toc.begin() + Get32(toc, 100) - 1));
    EXPECT_EQ(voReadFileSystem(fs, cut, buffers, 0, 512, 4, nullptr), VO_EINVAL);
    MemoryReader failing(toc);
    failing.failWith = VO_EIO;
    EXPECT_EQ(voReadFileSystem(fs, failing, buffers, 0, kUnit, 4, nullptr), VO_EIO);
    MemoryReader fine(toc);
    buffers.refuse = true;
    EXPECT_EQ(voReadFileSystem(fs, fine, buffers, 0, kUnit, 4, nullptr), VO_ENOMEM);
    buffers.refuse = false;
    EXPECT_EQ(voReadEncryptedFileSystem(fs, fine, buffers, 0, kUnit, 4, nullptr), VO_EINVAL) << "no public key";
    EXPECT_FALSE(fs.isLoaded());
    EXPECT_EQ(buffers.live, 0);
}

TEST_F(VofsArchive, EncryptedTocThroughAFileReader) {
    makeTree("src");
    run("openssl genrsa -out '" + tmp + "/key.pem' 1024");
    run("python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' pubkey '" + tmp + "/key.pem' '" + tmp + "/key.pubk'");
    pack("src", "e.vofs", "--encrypt '" + tmp + "/key.pem' --type '*=7'");
    VoRSAPublicKey key;
    ASSERT_EQ(key.deserialise(bytes("key.pubk").data()), VO_EOK);
    MemoryReader reader(bytes("e.vofs"));
    CountingPool buffers;
    VoFileSystem fs(pool, key);
    ASSERT_EQ(voReadEncryptedFileSystem(fs, reader, buffers, 0, kUnit, 4, nullptr), VO_EOK);
    EXPECT_EQ(EngineDump(fs, {&fs}), pythonDump("enc:e.vofs:key.pubk"));
    EXPECT_EQ(buffers.live, 0);
}

// ---------------------------------------------------------------- bad tables

// Each change is made to a valid TOC and sealed again with a correct digest:
// the digest is no defence, so the load must check every range itself.
TEST_F(VofsArchive, MalformedTablesAreRefusedAtLoad) {
    write("src/a.txt", std::string(5000, 'a'));
    write("src/dir/b.txt", std::string(kUnit * 2 + 3, 'b'));
    write("src/dir/c.txt", "c");
    pack("src", "a.vofs", "--block-units 1 --duplicate 'dir/c.txt=2'");
    const auto good = bytes("a.vofs");
    const std::uint32_t size = Get32(good, 100), entries = Get32(good, 136), attributes = Get32(good, 140),
                        nodes = Get32(good, 144), links = Get32(good, 148), strings = Get32(good, 152),
                        blocks = Get32(good, 156), volumes = Get32(good, 160);
    const std::uint32_t count = Get32(good, 108);
    using Change = std::function<void(std::vector<std::uint8_t>&)>;
    struct Case {
        const char* what;
        Change change;
        VOerrno expected;
    } cases[] = {
        {"wrong magic", [](auto& t) { t[0] = 'X'; }, VO_EINVAL},
        {"wrong version", [](auto& t) { Put32(t, 104, 0x00010500); }, VO_EINVAL},
        {"TOC size below its header", [](auto& t) { Put32(t, 100, 200); }, VO_EINVAL},
        {"no entries", [](auto& t) { Put32(t, 108, 0); }, VO_EINVAL},
        {"key not hexadecimal", [](auto& t) { t[40] = 'g'; }, VO_EINVAL},
        {"entry table past the TOC", [&](auto& t) { Put32(t, 136, size - 10); }, VO_EINVAL},
        {"entry count past the TOC", [&](auto& t) { Put32(t, 108, size); }, VO_EINVAL},
        {"attribute table past the TOC", [&](auto& t) { Put32(t, 140, 0xFFFFFFF0u); }, VO_EINVAL},
        {"node index past the table", [&](auto& t) { Put32(t, entries + 8, 0x0FFFFFFFu); }, VO_EINVAL},
        {"name past the TOC", [&](auto& t) { Put32(t, nodes + 8, size); }, VO_EINVAL},
        {"name without terminator", [&](auto& t) { t[size - 1] = 'z'; }, VO_EINVAL},
        {"first child out of range", [&](auto& t) { Put32(t, nodes + 4, count); }, VO_EINVAL},
        {"first entry out of range", [&](auto& t) { Put32(t, nodes + 16, 0xFFFFFFFFu); }, VO_EINVAL},
        {"next sibling out of range", [&](auto& t) { Put32(t, links, count + 5); }, VO_EINVAL},
        {"next duplicate out of range", [&](auto& t) { Put32(t, entries + 16, count); }, VO_EINVAL},
        {"first block past the table", [&](auto& t) { Put32(t, entries + 12, 0x7FFFFFFFu); }, VO_EINVAL},
        {"block ends going back", [&](auto& t) { Put32(t, blocks + 16, 1); }, VO_EINVAL},
        {"stored bytes past the volume", [&](auto& t) { Put32(t, blocks, 0xFFFFFF00u); }, VO_EINVAL},
        {"volume out of range", [&](auto& t) { Put16(t, attributes, 9); }, VO_EINVAL},
        {"volume table past the TOC", [&](auto& t) { Put16(t, 128, 0xFFFF); }, VO_EINVAL},
        {"data offset past the volume", [&](auto& t) { Put32(t, volumes + 12, 0xFFFFFFFFu); }, VO_EINVAL},
        {"hash table past the TOC", [&](auto& t) { Put16(t, 130, 1); std::uint64_t big = 1ull << 40; std::memcpy(t.data() + volumes, &big, 8); }, VO_EINVAL},
        {"file bytes before the data offset", [&](auto& t) { std::uint64_t zero = 0; std::memcpy(t.data() + entries, &zero, 8); }, VO_EINVAL},
        {"sizes without a block size", [&](auto& t) { Put16(t, 132, 0); }, VO_EINVAL},
        {"string table past the TOC", [&](auto& t) { Put32(t, 152, size + 1); }, VO_EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> toc = good;
        c.change(toc);
        Reseal(toc);
        VoFileSystem fs(pool);
        EXPECT_EQ(fs.processToc<false>(toc.data()), c.expected);
        EXPECT_FALSE(fs.isLoaded());
        EXPECT_EQ(fs.getFirstRootEntry(), nullptr);
        EXPECT_EQ(fs.getNumVolumes(), 0u);
        EXPECT_EQ(pool.live, 0) << "the copy goes back";
    }
    // Volume names are single components: they are joined to a folder.
    for (const char* name : {"a/vofs", "a\\vofs", "..vofs", "a..vof"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> toc = good;
        const std::uint32_t at = strings + Get32(toc, volumes + 8);
        ASSERT_EQ(std::strlen(reinterpret_cast<const char*>(toc.data() + at)), std::strlen(name));
        std::memcpy(toc.data() + at, name, std::strlen(name));
        Reseal(toc);
        VoFileSystem fs(pool);
        EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EINVAL);
    }
    // Patching writes the attribute and node link tables: sharing bytes with
    // another table, a later write would change what was checked (the hash
    // table is the one whose bytes no check constrains).
    const std::uint32_t ownTables[] = {entries, nodes, blocks, volumes, strings};
    for (const std::uint32_t target : {attributes, links}) {
        for (const std::uint32_t over : ownTables) {
            SCOPED_TRACE(std::to_string(target) + " over " + std::to_string(over));
            std::vector<std::uint8_t> toc = good;
            Put16(toc, 130, 1);
            Put32(toc, 164, target);
            Put32(toc, target == attributes ? 140 : 148, over);
            Reseal(toc);
            VoFileSystem fs(pool);
            EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EINVAL);
        }
        std::vector<std::uint8_t> toc = good;
        Put16(toc, 130, 1);
        Put32(toc, 164, target);
        Reseal(toc);
        VoFileSystem fs(pool);
        EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EINVAL) << "hash table over " << target;
    }
    {
        std::vector<std::uint8_t> toc = good;
        Put32(toc, 148, attributes);
        Reseal(toc);
        VoFileSystem fs(pool);
        EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EINVAL) << "node links over the attributes";
    }

    // Any covered byte changes the digest; the digest bytes themselves are
    // not covered.
    std::vector<std::uint8_t> toc = good;
    toc[size - 2] ^= 1;
    VoFileSystem fs(pool);
    EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EPROGMISMATCH);
    toc = good;
    toc[120] ^= 1;  // reserved, covered
    EXPECT_EQ(fs.processToc<false>(toc.data()), VO_EPROGMISMATCH);
    EXPECT_EQ(fs.processToc<false>(nullptr), VO_EINVAL);
    pool.refuse = true;
    EXPECT_EQ(fs.processToc<false>(good.data()), VO_ENOMEM);
    pool.refuse = false;
    ASSERT_EQ(fs.processToc<false>(good.data()), VO_EOK);
    EXPECT_EQ(fs.processToc<false>(good.data()), VO_EPERM) << "loaded once";
    EXPECT_EQ(pool.live, 1);
}

// Every single-byte change of a small TOC, sealed again, either loads or is
// refused with VO_EINVAL; what loads can be walked. Truncated stored TOCs
// are refused. (ASan watches the reads.)
TEST_F(VofsArchive, EveryByteChangeLoadsSafelyOrIsRefused) {
    write("src/a.txt", "a");
    write("src/d/b.bin", std::string(40000, 'b'));
    write("src/d/e/c", "c");
    pack("src", "a.vofs", "--toc-apart --duplicate 'd/b.bin=2' --block-units 1 --hash-units 1");
    const auto good = bytes("a.vofs");
    int loaded = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        if (at >= 4 && at < 36) continue;  // the digest itself
        for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<std::uint8_t> toc = good;
            toc[at] ^= flip;
            if (Get32(toc, 100) > toc.size()) continue;  // the caller vouches for the size
            Reseal(toc);
            VoFileSystem fs(pool);
            const VOerrno result = fs.processToc<false>(toc.data());
            ASSERT_TRUE(result == VO_EOK || result == VO_EINVAL) << at << " " << int(flip) << " " << result;
            if (result != VO_EOK) continue;
            ++loaded;
            int budget = 500;
            std::vector<const Entry*> pending{fs.getFirstRootEntry()};
            while (!pending.empty() && budget > 0) {
                const Entry* e = pending.back();
                pending.pop_back();
                for (; e && budget > 0; e = fs.getNextSiblingEntry(*e), --budget) {
                    fs.getEntryByPath(fs.getName(*e));
                    fs.findClosestDuplicateEntry(*e, 0, 0, fs.getVolume(*e));
                    fs.getBlockRangeSize(*e, 0, fs.getNumBlocks(*e));
                    if (const Entry* child = fs.getFirstChildEntry(*e)) pending.push_back(child);
                }
            }
        }
    }
    EXPECT_GT(loaded, 0);
    for (std::size_t size = 0; size < good.size(); size += 7) {
        MemoryReader cut(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(size)));
        CountingPool buffers;
        VoFileSystem fs(pool);
        EXPECT_NE(voReadFileSystem(fs, cut, buffers, 0, 512, 4, nullptr), VO_EOK) << size;
        EXPECT_EQ(buffers.live, 0);
    }
    EXPECT_EQ(pool.live, 0);
}

// Lists and chains that loop are legal to load (their links are in range);
// every walk over them ends.
TEST_F(VofsArchive, LoopingListsAndChainsEnd) {
    write("src/a", "a");
    write("src/b", "bb");
    write("src/c", "ccc");
    pack("src", "a.vofs", "--duplicate 'b=3'");
    auto toc = bytes("a.vofs");
    const std::uint32_t entries = Get32(toc, 136), attributes = Get32(toc, 140), links = Get32(toc, 148);
    const std::uint32_t count = Get32(toc, 108);
    // The root list's last entry points back to the first without the flag,
    // and the duplicate chain of "b" loops.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t flags;
        std::memcpy(&flags, toc.data() + attributes + 4 * i + 2, 2);
        Put16(toc, attributes + 4 * i + 2, static_cast<std::uint16_t>(flags & ~VoFileSystemTocEntryAttributes::kLastSibling));
    }
    Put32(toc, links + 8 * 2, 0);  // node of "c" (entry 2) links back to entry 0
    Put32(toc, entries + 20 * 4 + 16, 3);  // b's copies 3 and 4 point at each other
    Reseal(toc);
    VoFileSystem fs(pool);
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    EXPECT_EQ(fs.getEntryByPath("missing"), nullptr);
    int steps = 0;
    for (const Entry* e = fs.getFirstRootEntry(); e && steps < 1000; e = fs.getNextSiblingEntry(*e)) ++steps;
    EXPECT_EQ(steps, 1000) << "the list loops as stored; each step still returns";
    const Entry& b = *fs.getEntryByPath("b");
    EXPECT_NE(fs.findClosestDuplicateEntry(b, 0, 0, 0), nullptr);

    // A patch whose own list loops is refused, and the base stays as it was.
    write("base/a", "base");
    pack("base", "base.vofs", "");
    const auto baseToc = bytes("base.vofs");
    VoFileSystem base(pool);
    ASSERT_EQ(base.processToc<false>(baseToc.data()), VO_EOK);
    const std::vector<std::uint8_t> before(reinterpret_cast<const std::uint8_t*>(base.getHeader()),
                                           reinterpret_cast<const std::uint8_t*>(base.getHeader()) +
                                               base.getHeader()->tocSize);
    EXPECT_EQ(base.patch(fs, false), VO_EINVAL);
    EXPECT_EQ(std::memcmp(before.data(), base.getHeader(), before.size()), 0);
    EXPECT_EQ(base.getNumPatches(), 0u);
}

// ---------------------------------------------------------------- duplicates

TEST_F(VofsArchive, ClosestDuplicateOnTheAskedVolume) {
    write("src/a.bin", std::string(3 * kUnit, 'a'));
    write("src/b.bin", std::string(kUnit, 'b'));
    pack("src", "d.vofs", "--duplicate 'a.bin=3' --block-units 1");
    const auto toc = bytes("d.vofs");
    VoFileSystem fs(pool);
    ASSERT_EQ(fs.processToc<false>(toc.data()), VO_EOK);
    const Entry& a = *fs.getEntryByPath("a.bin");
    std::vector<const Entry*> copies;
    for (const Entry* d = fs.getFirstDuplicateEntry(a); d; d = fs.getNextDuplicateEntry(*d)) copies.push_back(d);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_TRUE(fs.isDuplicated(a));
    EXPECT_EQ(fs.findClosestDuplicateEntry(a, 0, 0, 77), copies[0]) << "no copy on that volume";
    for (const Entry* copy : copies) {
        EXPECT_EQ(fs.findClosestDuplicateEntry(a, 1, fs.getBlockStart(*copy, 1) + 3, 0), copy);
    }
    // Copies 2 and 3 follow all other data: midway between them is a tie,
    // which keeps the earlier in the chain.
    const std::uint64_t second = fs.getBlockStart(*copies[1], 0), third = fs.getBlockStart(*copies[2], 0);
    ASSERT_EQ((third - second) % 2, 0u);
    EXPECT_EQ(fs.findClosestDuplicateEntry(*copies[2], 0, (second + third) / 2, 0), copies[1]);
}

// ---------------------------------------------------------------- patches

class VofsPatch : public VofsArchive {
protected:
    void SetUp() override {
        VofsArchive::SetUp();
        write("base/a.txt", "base a");
        write("base/dir/b.txt", "base b");
        write("base/dir/c.bin", "base c");
        write("base/only.txt", "base only");
        write("p1/A.TXT", "patch one a");
        write("p1/dir/new.txt", "added by one");
        write("p1/dir/sub/x.bin", std::string(70000, 'x'));
        write("p2/dir/b.txt", "patch two b");
        write("p2/dir/sub/x.bin", std::string(100, 'y'));
        const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        pack("base", "base.vofs", "--key " + key + " --type '*=4'");
        pack("p1", "p1.vofs", "--patch --key-from '" + tmp + "/base.vofs' --type '*=4'");
        pack("p2", "p2.vofs", "--patch --toc-apart --type '*=7'");
        for (const char* name : {"base", "p1", "p2"}) tocs.push_back(bytes(std::string(name) + ".vofs"));
        for (auto& toc : tocs) {
            archives.push_back(std::make_unique<VoFileSystem>(pool));
            ASSERT_EQ(archives.back()->processToc<false>(toc.data()), VO_EOK);
        }
    }
    VoFileSystem& base() { return *archives[0]; }
    std::vector<std::string> listing(const char* path) {
        std::vector<std::string> names;
        const Entry* dir = *path ? base().getEntryByPath(path) : nullptr;
        for (const Entry* e = dir ? base().getFirstChildEntry(*dir) : base().getFirstRootEntry(); e;
             e = base().getNextSiblingEntry(*e)) {
            names.push_back(std::string(base().getName(*e)) + "=" + std::to_string(base().getSize(*e)));
        }
        return names;
    }
    std::vector<std::uint8_t> snapshot(const VoFileSystem& fs) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(fs.getHeader());
        return {at, at + fs.getHeader()->tocSize};
    }

    std::vector<std::vector<std::uint8_t>> tocs;
    std::vector<std::unique_ptr<VoFileSystem>> archives;
};

TEST_F(VofsPatch, StackedPatchesMatchThePythonChain) {
    const Entry* oldB = base().getEntryByPath("dir/b.txt");
    const Entry* oldA = base().getEntryByPath("a.txt");
    ASSERT_EQ(base().patch(*archives[1], false), VO_EOK);
    EXPECT_EQ(EngineDump(base(), {&base(), archives[1].get()}), pythonDump("plain:base.vofs plain:p1.vofs"));
    ASSERT_EQ(base().patch(*archives[2], false), VO_EOK);
    EXPECT_EQ(base().getNumPatches(), 2u);
    EXPECT_EQ(EngineDump(base(), {&base(), archives[1].get(), archives[2].get()}),
              pythonDump("plain:base.vofs plain:p1.vofs plain:p2.vofs"));
    // An entry taken before the patches reports the newest version.
    EXPECT_EQ(base().getSize(*oldB), 11u);
    EXPECT_EQ(base().getVolume(*oldB), base().getVolume(*base().getEntryByPath("dir/b.txt")));
    EXPECT_EQ(base().getSize(*oldA), 11u);
    EXPECT_STREQ(base().getName(*oldA), "A.TXT");
    // A merged list shows the newest archive's entries first.
    EXPECT_EQ(listing("dir"),
              (std::vector<std::string>{"b.txt=11", "sub=0", "new.txt=12", "c.bin=6"}));
    EXPECT_EQ(listing(""), (std::vector<std::string>{"dir=0", "A.TXT=11", "only.txt=9"}));
    EXPECT_EQ(listing("dir/sub"), (std::vector<std::string>{"x.bin=100"}));
    // Chain-wide volumes.
    EXPECT_EQ(base().getNumVolumes(), 3u);
    EXPECT_STREQ(base().getVolumeName(2), "p2_000.vol");
    EXPECT_EQ(base().getVolumeName(3), nullptr);
    EXPECT_EQ(base().getUnpatchedNumVolumes(), 1u);

    // Patches come off newest first and restore what was there.
    EXPECT_EQ(base().unpatch(), VO_EOK);
    EXPECT_EQ(EngineDump(base(), {&base(), archives[1].get()}), pythonDump("plain:base.vofs plain:p1.vofs"));
    EXPECT_EQ(base().getSize(*oldB), 6u);
    EXPECT_EQ(base().unpatch(), VO_EOK);
    EXPECT_EQ(EngineDump(base(), {&base()}), pythonDump("plain:base.vofs"));
    EXPECT_EQ(base().unpatch(), VO_EPERM);
    // The base's tables are as stored again.
    EXPECT_EQ(snapshot(base()), std::vector<std::uint8_t>(tocs[0].begin(), tocs[0].begin() + snapshot(base()).size()));
}

TEST_F(VofsPatch, DirectoriesOnlyKeepsBothFiles) {
    ASSERT_EQ(base().patch(*archives[1], true), VO_EOK);
    // p1's "A.TXT" comes first in the root list; the base's "a.txt" is still
    // listed.
    EXPECT_EQ(base().getSize(*base().getEntryByPath("a.txt")), 11u);
    EXPECT_EQ(listing(""), (std::vector<std::string>{"A.TXT=11", "dir=0", "a.txt=6", "only.txt=9"}));
    EXPECT_EQ(listing("dir"), (std::vector<std::string>{"new.txt=12", "sub=0", "b.txt=6", "c.bin=6"}));
}

TEST_F(VofsPatch, RefusedPatchesLeaveTheChainAsItWas) {
    ASSERT_EQ(base().patch(*archives[1], false), VO_EOK);
    const auto baseBefore = snapshot(base());
    const auto p1Before = snapshot(*archives[1]);
    const std::string dumpBefore = EngineDump(base(), {&base(), archives[1].get()});

    // A file on one side and a folder on the other, met after other names
    // of the same lists have already been matched.
    write("bad/dir/b.txt", "matched first");
    write("bad/dir/sub", "a file where p1 has a folder");
    pack("bad", "bad.vofs", "--patch --key-from '" + tmp + "/base.vofs'");
    const auto badToc = bytes("bad.vofs");
    VoFileSystem bad(pool);
    ASSERT_EQ(bad.processToc<false>(badToc.data()), VO_EOK);
    EXPECT_EQ(base().patch(bad, false), VO_EINVAL);
    EXPECT_EQ(snapshot(base()), baseBefore);
    EXPECT_EQ(snapshot(*archives[1]), p1Before);
    EXPECT_EQ(EngineDump(base(), {&base(), archives[1].get()}), dumpBefore);
    EXPECT_EQ(base().getNumPatches(), 1u);

    // Another key string with AES blocks; the same without them is taken.
    write("other/x.txt", "0123456789abcdef");
    pack("other", "aes.vofs", "--patch --type '*=4' --key " + std::string(64, 'F'));
    pack("other", "plain.vofs", "--patch --key " + std::string(64, 'F'));
    const auto aesToc = bytes("aes.vofs");
    const auto plainToc = bytes("plain.vofs");
    VoFileSystem aes(pool), plain(pool);
    ASSERT_EQ(aes.processToc<false>(aesToc.data()), VO_EOK);
    ASSERT_EQ(plain.processToc<false>(plainToc.data()), VO_EOK);
    EXPECT_EQ(base().patch(aes, false), VO_EINVAL);
    EXPECT_EQ(snapshot(base()), baseBefore);

    // Other block units; an archive with no TOC; a chained patch; itself.
    write("units/y.txt", "y");
    pack("units", "units.vofs", "--patch --block-units 1");
    const auto unitsToc = bytes("units.vofs");
    VoFileSystem units(pool), empty(pool);
    ASSERT_EQ(units.processToc<false>(unitsToc.data()), VO_EOK);
    EXPECT_EQ(base().patch(units, false), VO_EINVAL);
    EXPECT_EQ(base().patch(empty, false), VO_EINVAL);
    EXPECT_EQ(base().patch(*archives[1], false), VO_EINVAL);
    EXPECT_EQ(base().patch(base(), false), VO_EINVAL);
    EXPECT_EQ(archives[1]->patch(plain, false), VO_EPERM) << "called on a chained patch";
    EXPECT_EQ(empty.patch(plain, false), VO_EPERM) << "no TOC";
    EXPECT_EQ(snapshot(base()), baseBefore);

    ASSERT_EQ(base().patch(plain, false), VO_EOK);
    EXPECT_EQ(base().getNumPatches(), 2u);
    EXPECT_EQ(base().getSize(*base().getEntryByPath("x.txt")), 16u);
    ASSERT_EQ(base().unpatch(), VO_EOK);
}

TEST_F(VofsPatch, EndingAChainedArchiveUnchainsIt) {
    ASSERT_EQ(base().patch(*archives[1], false), VO_EOK);
    ASSERT_EQ(base().patch(*archives[2], false), VO_EOK);
    archives[1].reset();  // takes p2 off first, then itself
    EXPECT_EQ(base().getNumPatches(), 0u);
    EXPECT_EQ(EngineDump(base(), {&base()}), pythonDump("plain:base.vofs"));
    EXPECT_EQ(archives[2]->getNumPatches(), 0u);
    // The base ending first takes its patches off as well.
    VoFileSystem fresh(pool);
    const auto p2 = bytes("p2.vofs");
    ASSERT_EQ(fresh.processToc<false>(p2.data()), VO_EOK);
    ASSERT_EQ(base().patch(fresh, false), VO_EOK);
    archives[0].reset();
    EXPECT_NE(fresh.getEntryByPath("dir/b.txt"), nullptr);
}

TEST_F(VofsPatch, LookupsRunOnManyThreadsAtOnce) {
    ASSERT_EQ(base().patch(*archives[1], false), VO_EOK);
    ASSERT_EQ(base().patch(*archives[2], false), VO_EOK);
    const std::string expected = EngineDump(base(), {&base(), archives[1].get(), archives[2].get()});
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (EngineDump(base(), {&base(), archives[1].get(), archives[2].get()}) != expected) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
