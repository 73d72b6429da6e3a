#include "core/storage/VoFileStreamDeviceFileSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cryptography/VoRSA.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDirectory.h"
#include "external/vorn/source/core/storage/ArchiveDeviceTestSupport.h"

using namespace vorn;
using archivetest::Random;
using archivetest::Text;
using archivetest::Tree;

namespace {

constexpr std::uint32_t kUnit = 32768;

class ArchiveDevice : public archivetest::ArchiveTest {
protected:
    void TearDown() override {
        stream.reset();
        device.reset();
        ArchiveTest::TearDown();
    }

    // Packs `files` as a two-part base archive "disc" into the content
    // folder (`folder` below it) with the packer's options.
    void packBase(const Tree& files, const std::string& options, const std::string& folder = "") {
        const std::string root = writeTree("base", files);
        const std::string out = mFolder + "/" + folder;
        std::system(("mkdir -p '" + out + "'").c_str());
        ASSERT_TRUE(archivetest::Pack("pack '" + root + "' '" + out + "disc.vofs' --two-part '" + out + "disc.ro' '" +
                                      out + "disc.rw' " + options));
        readOnly = archivetest::ReadBytes(out + "disc.ro");
        writable = archivetest::ReadBytes(out + "disc.rw");
    }
    VOerrno mount(const char* directory = "", std::uint32_t maxOpenFiles = 64) {
        device = std::make_unique<VoFileStreamDeviceFileSystem>(key, pool, pool, maxOpenFiles, manager());
        return device->initialiseFromVolume(readOnly.data(), static_cast<std::uint32_t>(readOnly.size()),
                                            writable.data(), static_cast<std::uint32_t>(writable.size()), directory,
                                            id, false, 0, 0);
    }
    void startStream() { stream = std::make_unique<VoFileStream>(*device, pool, 3, 4); }
    void expectReadsBack(const Tree& files) {
        for (const auto& [path, bytes] : files) {
            if (bytes.empty()) {
                // The stream has no block to read of an empty file.
                std::uint64_t size = 1, stored = 1;
                EXPECT_EQ(stream->getSize(path.c_str(), size, stored, ~0u), VO_EOK) << path;
                EXPECT_EQ(size + stored, 0u) << path;
                continue;
            }
            std::string read;
            ASSERT_EQ(readThrough(*stream, path.c_str(), read), VO_EOK) << path;
            EXPECT_EQ(read.size(), bytes.size()) << path;
            EXPECT_TRUE(read == bytes) << path;
        }
    }

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoRSAPublicKey key;
    VoSignal cancel{false, false};  // outlives the device's reads
    std::vector<std::uint8_t> readOnly, writable;
    std::unique_ptr<VoFileStreamDeviceFileSystem> device;
    std::unique_ptr<VoFileStream> stream;
};

Tree mixedTree() {
    return {{"empty.bin", ""},
            {"one.bin", "x"},
            {"sixteen.bin", std::string(16, 'q')},
            {"text/long.txt", Text(5 * kUnit + 123)},
            {"text/short.txt", Text(1000)},
            {"aes/random.bin", Random(3 * kUnit + 100, 1)},
            {"aes/exact.bin", Random(2 * kUnit, 2)},
            {"deep/er/leaf.bin", Random(kUnit - 1, 3)}};
}

TEST_F(ArchiveDevice, StoredEncryptedAndDeflatedBlocksReadBackEqualThroughTheStream) {
    const Tree files = mixedTree();
    packBase(files, "--block-units 1 --type '*.txt=7' --type 'aes/*=4' --type 'sixteen.bin=4' --cacheable 'text/*'");
    ASSERT_EQ(mount(), VO_EOK);
    EXPECT_EQ(device->getBlockSize(), kUnit);
    EXPECT_EQ(device->getNumGranulesPerBlock(), 1u);
    startStream();
    expectReadsBack(files);

    std::uint64_t size = 1, stored = 1;
    std::uint32_t blocks = 0, flags = 0;
    bool transformed = false;
    ASSERT_EQ(device->getInfo("text/long.txt", size, stored, blocks, transformed, 0), VO_EOK);
    EXPECT_EQ(size, files.at("text/long.txt").size());
    EXPECT_LT(stored, size);
    EXPECT_EQ(blocks, 6u);
    EXPECT_TRUE(transformed);
    ASSERT_EQ(device->getFileFlags("text/short.txt", flags, 0), VO_EOK);
    EXPECT_EQ(flags, 3u);
    ASSERT_EQ(device->getFileFlags("one.bin", flags, 0), VO_EOK);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(device->getFileFlags("none.bin", flags, 0), VO_ENOENT);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(device->exists("TEXT/Long.TXT", 0), VO_EOK);
    EXPECT_EQ(device->exists("text/none", 0), VO_ENOENT);
    EXPECT_EQ(device->getInfo("none", size, stored, blocks, transformed, 0), VO_ENOENT);
    EXPECT_EQ(size + stored, 0u);

    VoStorageDirectory listing(pool);
    ASSERT_EQ(device->dir("*.bin", listing, 0), VO_EOK);
    EXPECT_EQ(listing.m_files.size(), 3u);
    EXPECT_TRUE(listing.m_directories.empty());
    ASSERT_EQ(device->dir("", listing, 0), VO_EOK);
    EXPECT_EQ(listing.m_directories.size(), 3u);
    ASSERT_EQ(device->dir("deep/", listing, 0), VO_EOK);
    EXPECT_EQ(listing.m_directories.size(), 1u);
    EXPECT_EQ(device->dir("text/*.none", listing, 0), VO_ENOENT);
    EXPECT_EQ(device->dir("one.bin/*", listing, 0), VO_ENOENT);
}

TEST_F(ArchiveDevice, DuplicatesAndSplitVolumesReadBackEqual) {
    const Tree files = mixedTree();
    for (const std::string& options : {std::string("--duplicate 'aes/*=3' --type '*=7' --volume-size ") +
                                          std::to_string(6 * kUnit),
                                      std::string("--block-units 1 --split-units 4 --volume-size ") + std::to_string(6 * kUnit) +
                                          " --type '*.txt=7'"}) {
        SCOPED_TRACE(options);
        packBase(files, options, "set" + std::to_string(options.size()) + "/");
        ASSERT_EQ(mount(("set" + std::to_string(options.size()) + "/").c_str()), VO_EOK);
        EXPECT_GT(device->getNumVolumeRecords(), 1u);
        startStream();
        expectReadsBack(files);
        stream.reset();
        device.reset();
    }
}

TEST_F(ArchiveDevice, HandlesComeFromTheTopDownAndRunOut) {
    packBase({{"a.bin", "a"}, {"dir/b.bin", "b"}}, "");
    ASSERT_EQ(mount("", 64), VO_EOK);
    std::uint32_t handle = 0;
    ASSERT_EQ(device->open("a.bin", VoFileStreamOpen::forRead, handle, 0), VO_EOK);
    EXPECT_EQ(handle, 63u);
    EXPECT_EQ(device->open("a.bin", VoFileStreamOpen::forWrite, handle, 0), VO_EROFS);
    EXPECT_EQ(handle, VoIFileStreamDevice::kNoHandle);
    EXPECT_EQ(device->open("dir", VoFileStreamOpen::forRead, handle, 0), VO_EISDIR);
    EXPECT_EQ(device->open("none", VoFileStreamOpen::forRead, handle, 0), VO_ENOENT);
    for (int i = 1; i < 64; ++i) ASSERT_EQ(device->open("a.bin", VoFileStreamOpen::forRead, handle, 0), VO_EOK);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(device->open("a.bin", VoFileStreamOpen::forRead, handle, 0), VO_EMFILE);
    ASSERT_EQ(device->close(17, 0), VO_EOK);
    EXPECT_EQ(device->close(17, 0), VO_EINVAL);
    EXPECT_EQ(device->close(64, 0), VO_EINVAL);
    ASSERT_EQ(device->open("a.bin", VoFileStreamOpen::forRead, handle, 0), VO_EOK);
    EXPECT_EQ(handle, 17u);
    EXPECT_EQ(device->write(17, nullptr, 0, 0), VO_EROFS);
    EXPECT_EQ(device->rm("a.bin", 0), VO_EROFS);
    EXPECT_EQ(device->setTransformedBlockInfo(17, 0, 1, VoFileTransformationTypes::none, 0), VO_EROFS);
}

TEST_F(ArchiveDevice, ReadsAreWholeGranulesAndReuseWhatABufferHolds) {
    // Files stored one after another from the volume's start, in name order;
    // the last makes room for read-ahead.
    packBase({{"a.bin", Random(100, 1)}, {"b.bin", Random(2 * kUnit, 2)}, {"c.bin", Random(10, 3)},
              {"z.bin", Random(5 * kUnit, 4)}},
             "--block-units 1");
    ASSERT_EQ(mount(), VO_EOK);
    std::uint32_t a = 0, b = 0;
    ASSERT_EQ(device->open("a.bin", VoFileStreamOpen::forRead, a, 0), VO_EOK);
    ASSERT_EQ(device->open("b.bin", VoFileStreamOpen::forRead, b, 0), VO_EOK);
    alignas(16) static std::uint8_t buffer[8 * kUnit];
    std::uint32_t tag = VoIFileStreamDevice::kNoTag, offset = 0, size = 0;

    EXPECT_EQ(device->read(a, buffer + 2, sizeof buffer, VoFileStreamBuffer::first, 0, 1, tag, offset, size, cancel, 0),
              VO_EINVAL) << "unaligned buffer";
    EXPECT_EQ(device->read(a, buffer, kUnit, VoFileStreamBuffer::first, 0, 2, tag, offset, size, cancel, 0), VO_EINVAL)
        << "past the file's blocks";
    ASSERT_EQ(device->read(a, buffer, sizeof buffer, VoFileStreamBuffer::first, 0, 1, tag, offset, size, cancel, 0),
              VO_EINPROGRESS);
    const std::uint64_t aStart = device->m_fileSystem.getStart(*device->m_fileSystem.getEntryByPath("a.bin"));
    EXPECT_EQ(offset, aStart % kUnit);
    EXPECT_EQ(size, 100u);
    const std::uint32_t firstTag = tag;
    EXPECT_NE(firstTag, VoIFileStreamDevice::kNoTag);
    EXPECT_EQ(device->read(a, buffer, sizeof buffer, VoFileStreamBuffer::first, 0, 1, tag, offset, size, cancel, 0),
              VO_EBUSY);
    ASSERT_EQ(device->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(device->poll(), VO_EOK) << "nothing in flight";
    const auto& held = device->getBufferedRead(0);
    EXPECT_EQ(held.tag, firstTag);
    EXPECT_EQ(held.position, aStart - aStart % kUnit);
    EXPECT_EQ(held.size % kUnit, 0u);

    // Planning: b lies wholly in the buffer labelled with the first tag.
    VoFileStreamBufferedData::State state{};
    std::uint64_t distance = 0;
    bool forward = false, aligned = true;
    ASSERT_EQ(device->getReadInfo("b.bin", 0, 2, firstTag, state, distance, forward, aligned, 0), VO_EOK);
    EXPECT_EQ(state, VoFileStreamBufferedData::allBuffered);
    EXPECT_EQ(distance, device->m_fileSystem.getStart(*device->m_fileSystem.getEntryByPath("b.bin")) - held.position);
    ASSERT_EQ(device->getReadInfo("z.bin", 0, 1, VoIFileStreamDevice::kNoTag, state, distance, forward, aligned, 0),
              VO_EOK);
    EXPECT_EQ(state, VoFileStreamBufferedData::notBuffered);
    EXPECT_EQ(device->getReadInfo("none", 0, 1, firstTag, state, distance, forward, aligned, 0), VO_ENOENT);

    // b follows a in the volume and lies inside what the read unit brought.
    std::uint32_t next = tag;
    const std::uint64_t bStart = device->m_fileSystem.getStart(*device->m_fileSystem.getEntryByPath("b.bin"));
    ASSERT_LE(bStart + 2 * kUnit, held.position + held.size) << held.position << " " << held.size << " " << bStart;
    ASSERT_EQ(device->read(b, buffer, sizeof buffer, VoFileStreamBuffer::first, 0, 1, next, offset, size, cancel, 0),
              VO_EOK);
    EXPECT_NE(next, firstTag);
    EXPECT_EQ(offset, device->m_fileSystem.getStart(*device->m_fileSystem.getEntryByPath("b.bin")) - held.position);

    // The caller's memory needs a granule-aligned start.
    if (aStart % kUnit != 0) {
        tag = VoIFileStreamDevice::kNoTag;
        EXPECT_EQ(device->read(a, buffer, sizeof buffer, VoFileStreamBuffer::callerMemory, 0, 1, tag, offset, size,
                               cancel, 0),
                  VO_EINVAL);
    }
    std::uint32_t stored = 0;
    VoFileTransformationTypes::TransformationTypes type{};
    ASSERT_EQ(device->getTransformedBlockInfo(b, 1, stored, type, 0), VO_EOK);
    EXPECT_EQ(stored, kUnit);
    EXPECT_EQ(type, VoFileTransformationTypes::none);
    EXPECT_EQ(device->getTransformedBlockInfo(b, 2, stored, type, 0), VO_EINVAL);
    EXPECT_EQ(device->getTransformedBlockInfo(5, 0, stored, type, 0), VO_EINVAL);
}

// Changes of the packed table of contents that a sound reader must refuse.
class ArchiveDeviceBadTables : public ArchiveDevice {
protected:
    std::uint32_t header(std::size_t at) const { return archivetest::Get32(readOnly, at); }
    // The block record of the file's first block.
    std::uint8_t* firstBlockRecord(const char* path) {
        EXPECT_EQ(mount(), VO_EOK);
        const VoFileSystemTocEntry* entry = device->m_fileSystem.getEntryByPath(path);
        const std::uint32_t first = entry->firstBlock;
        device.reset();
        return readOnly.data() + header(156) + 8 * first;
    }
    std::uint8_t* nodeOf(const char* path) {
        EXPECT_EQ(mount(), VO_EOK);
        const std::uint32_t node = device->m_fileSystem.getEntryByPath(path)->node;
        device.reset();
        return readOnly.data() + header(144) + 20 * node;
    }
    VOerrno readBack(const char* path) {
        archivetest::Reseal(readOnly, writable);
        EXPECT_EQ(mount(), VO_EOK);
        startStream();
        std::string read;
        return readThrough(*stream, path, read);
    }
};

TEST_F(ArchiveDeviceBadTables, ABlockTypeWithoutAChainIsRefused) {
    const Tree files = {{"z.txt", Text(3000)}};
    packBase(files, "--type '*=7'");
    for (std::uint16_t type : {1, 3, 5, 6, 8, 0xFFFF}) {
        SCOPED_TRACE(type);
        std::vector<std::uint8_t> original = readOnly;
        std::memcpy(firstBlockRecord("z.txt") + 4, &type, 2);
        EXPECT_EQ(readBack("z.txt"), VO_EFTYPE);
        stream.reset();
        device.reset();
        readOnly = original;
    }
}

TEST_F(ArchiveDeviceBadTables, ABlockThatDecodesToAnotherSizeIsAnError) {
    // A deflated file told one byte longer, or shorter, than its stream.
    const Tree files = {{"z.txt", Text(3000)}, {"w.txt", Text(kUnit * 4 - 10)}};
    packBase(files, "--type '*=7'");
    const std::vector<std::uint8_t> original = readOnly;
    for (int change : {+1, -1}) {
        SCOPED_TRACE(change);
        for (const char* path : {"z.txt", "w.txt"}) {
            readOnly = original;
            std::uint8_t* node = nodeOf(path);
            std::uint32_t size;
            std::memcpy(&size, node + 12, 4);
            size += change;
            std::memcpy(node + 12, &size, 4);
            EXPECT_EQ(readBack(path), VO_EIO) << path;
            stream.reset();
            device.reset();
        }
    }
}

TEST_F(ArchiveDeviceBadTables, VolumeNamesThatLeaveTheFolderAreRefused) {
    packBase({{"a.bin", "a"}}, "");
    const std::vector<std::uint8_t> original = readOnly;
    const std::uint32_t volumeTable = header(160);
    const std::uint32_t name = header(152) + archivetest::Get32(readOnly, volumeTable + 8);
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(readOnly.data() + name)), "disc_000.vol");
    for (const char* evil : {"../c_000.vol", "a/c_000.vol", "a\\c_000.vol", "disc..0.vol"}) {
        SCOPED_TRACE(evil);
        readOnly = original;
        std::memcpy(readOnly.data() + name, evil, std::strlen(evil));
        archivetest::Reseal(readOnly, writable);
        EXPECT_EQ(mount(), VO_EINVAL);
        EXPECT_EQ(device->getNumVolumeRecords(), 0u);
        device.reset();
    }
}

TEST_F(ArchiveDevice, AVolumeShorterThanItsTableIsAReadError) {
    const Tree files = {{"a.bin", Random(3 * kUnit, 1)}};
    packBase(files, "");
    const std::string volume = Native("disc_000.vol");
    const std::string bytes = archivetest::ReadWhole(volume);
    archivetest::WriteWhole(volume, bytes.substr(0, bytes.size() - 1000));
    ASSERT_EQ(mount(), VO_EOK);
    startStream();
    std::string read;
    EXPECT_EQ(readThrough(*stream, "a.bin", read), VO_EIO);
}

TEST_F(ArchiveDevice, PatchesStackAndComeOffInReverse) {
    const Tree base = {{"a.txt", "base a"}, {"dir/b.txt", "base b"}, {"dir/c.bin", "base c"}, {"only.txt", "only"}};
    const Tree one = {{"A.TXT", "patch one a"}, {"dir/new.txt", "added by one"}, {"dir/sub/x.bin", Random(70000, 9)}};
    const Tree two = {{"dir/b.txt", "patch two b"}, {"dir/sub/x.bin", "short"}};
    const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    packBase(base, "--key " + key + " --type '*=4'");
    std::system(("mkdir -p '" + Native("patches") + "' '" + Native("e") + "' '" + mFolder + "-src/nested'").c_str());
    ASSERT_TRUE(archivetest::Pack("pack '" + writeTree("one", one) + "' '" + Native("patches/p1.vofs") +
                                  "' --patch --key " + key + " --type '*=4'"));
    ASSERT_TRUE(archivetest::Pack("pack '" + writeTree("two", two) + "' '" + Native("patches/p2.vofs") +
                                  "' --patch --toc-apart --type '*=7' --split-units 1"));
    ASSERT_EQ(mount(), VO_EOK);
    startStream();
    EXPECT_EQ(device->unpatch(nullptr), VO_EPERM);
    VoFileSystem* first = nullptr;
    VoFileSystem* second = nullptr;
    ASSERT_EQ(device->patchFromVolume("patches/p1.vofs", id, 0, nullptr, false, &first), VO_EOK);
    ASSERT_EQ(device->patchFromVolume("patches\\p2.vofs", id, 0, nullptr, false, &second), VO_EOK);
    EXPECT_EQ(device->m_fileSystem.getNumPatches(), 2u);
    EXPECT_EQ(device->patchFromVolume("patches/none.vofs", id, 0, nullptr, false, nullptr), VO_ENOENT);
    EXPECT_EQ(device->m_fileSystem.getNumPatches(), 2u);
    expectReadsBack({{"a.txt", "patch one a"},
                     {"dir/b.txt", "patch two b"},
                     {"dir/c.bin", "base c"},
                     {"dir/new.txt", "added by one"},
                     {"dir/sub/x.bin", "short"},
                     {"only.txt", "only"}});
    EXPECT_EQ(device->unpatch(first), VO_EINVAL);
    ASSERT_EQ(device->unpatch(second), VO_EOK);
    EXPECT_EQ(device->getBufferedRead(0).tag, VoIFileStreamDevice::kNoTag);
    EXPECT_EQ(device->getBufferedRead(1).tag, VoIFileStreamDevice::kNoTag);
    expectReadsBack({{"dir/b.txt", "base b"}, {"dir/sub/x.bin", one.at("dir/sub/x.bin")}});
    ASSERT_EQ(device->unpatch(nullptr), VO_EOK);
    expectReadsBack(base);
    EXPECT_EQ(device->exists("dir/new.txt", 0), VO_ENOENT);
}

// A handle keeps the entry it was opened on: the archive that holds that
// entry may not go while the handle is open.
TEST_F(ArchiveDevice, APatchStaysWhileAHandleHoldsOneOfItsEntries) {
    packBase({{"a.txt", "base a"}, {"b.txt", "base b"}}, "");
    std::system(("mkdir -p '" + Native("patches") + "'").c_str());
    ASSERT_TRUE(archivetest::Pack("pack '" + writeTree("one", {{"a.txt", "patch a"}, {"new.txt", "new"}}) + "' '" +
                                  Native("patches/p1.vofs") + "' --patch"));
    ASSERT_EQ(mount(), VO_EOK);
    std::uint32_t before = 0, added = 0, replaced = 0;
    ASSERT_EQ(device->open("b.txt", VoFileStreamOpen::forRead, before, 0), VO_EOK);
    ASSERT_EQ(device->patchFromVolume("patches/p1.vofs", id, 0, nullptr, false, nullptr), VO_EOK);
    ASSERT_EQ(device->open("new.txt", VoFileStreamOpen::forRead, added, 0), VO_EOK);
    ASSERT_EQ(device->open("a.txt", VoFileStreamOpen::forRead, replaced, 0), VO_EOK);
    EXPECT_EQ(device->unpatch(nullptr), VO_EBUSY);
    ASSERT_EQ(device->close(added, 0), VO_EOK);
    EXPECT_EQ(device->unpatch(nullptr), VO_EBUSY) << "a.txt was opened in the patch";
    std::uint32_t stored = 0;
    VoFileTransformationTypes::TransformationTypes type{};
    EXPECT_EQ(device->getTransformedBlockInfo(replaced, 0, stored, type, 0), VO_EOK);
    EXPECT_EQ(stored, 7u);
    ASSERT_EQ(device->close(replaced, 0), VO_EOK);
    EXPECT_EQ(device->m_fileSystem.getNumPatches(), 1u);
    EXPECT_EQ(device->unpatch(nullptr), VO_EOK) << "b.txt lies in the base";
    EXPECT_EQ(device->getTransformedBlockInfo(before, 0, stored, type, 0), VO_EOK);
    EXPECT_EQ(stored, 6u);
}

TEST_F(ArchiveDevice, EncryptedAndNestedPatchesApply) {
    const std::string pem = mFolder + "-src/key.pem";
    std::system(("mkdir -p '" + mFolder + "-src' && openssl genrsa -out '" + pem + "' 1024 2>/dev/null").c_str());
    ASSERT_TRUE(archivetest::Pack("pubkey '" + pem + "' '" + pem + ".pubk'"));
    const std::vector<std::uint8_t> pubk = archivetest::ReadBytes(pem + ".pubk");
    ASSERT_EQ(key.deserialise(pubk.data()), VO_EOK);

    // The nested archive travels inside the base as a stored file.
    const Tree inner = {{"in/deep.txt", Text(2 * kUnit + 5)}, {"top.bin", Random(777, 2)}};
    const std::string nestedFolder = mFolder + "-src/nested";
    std::system(("mkdir -p '" + nestedFolder + "' '" + Native("e") + "'").c_str());
    ASSERT_TRUE(archivetest::Pack("pack '" + writeTree("inner", inner) + "' '" + nestedFolder + "/n.vofs' --nested"));
    Tree base = {{"b.txt", "base"}, {"big.txt", Text(5000)}, {"packs/n.vofs", archivetest::ReadWhole(nestedFolder + "/n.vofs")}};
    packBase(base, "--type '*.txt=7'");
    ASSERT_TRUE(archivetest::Pack("pack '" + writeTree("enc", {{"e.txt", "secret"}}) + "' '" + Native("e/e.vofs") +
                                  "' --patch --encrypt '" + pem + "' --type '*=7'"));
    ASSERT_EQ(mount(), VO_EOK);
    startStream();
    ASSERT_EQ(device->patchFromEncryptedVolume("e/e.vofs", id, 0, nullptr, false, nullptr), VO_EOK);
    ASSERT_EQ(device->patchFromNestedVolume("packs/n.vofs", nullptr, false, nullptr), VO_EOK);
    expectReadsBack(inner);
    expectReadsBack({{"e.txt", "secret"}, {"b.txt", "base"}, {"big.txt", Text(5000)}});
    EXPECT_EQ(device->patchFromNestedVolume("packs/none.vofs", nullptr, false, nullptr), VO_ENOENT);
    EXPECT_EQ(device->patchFromNestedVolume("big.txt", nullptr, false, nullptr), VO_EINVAL) << "stored deflated";
    EXPECT_EQ(device->patchFromNestedVolume("b.txt", nullptr, false, nullptr), VO_EFTYPE) << "not an archive";
    // A plain archive read as an encrypted one is refused and changes nothing.
    EXPECT_NE(device->patchFromEncryptedVolume("disc_000.vol", id, 0, nullptr, false, nullptr), VO_EOK);
    EXPECT_EQ(device->m_fileSystem.getNumPatches(), 2u);
    ASSERT_EQ(device->unpatch(nullptr), VO_EOK);
    ASSERT_EQ(device->unpatch(nullptr), VO_EOK);
    EXPECT_EQ(device->exists("e.txt", 0), VO_ENOENT);
}

TEST_F(ArchiveDevice, MountingFailsCleanlyAndOnlyOnce) {
    packBase({{"a.bin", "a"}}, "");
    std::remove(Native("disc_000.vol").c_str());
    EXPECT_EQ(mount(), VO_ENOENT);
    EXPECT_EQ(device->getNumVolumeRecords(), 0u);
    EXPECT_STREQ(device->getFailedVolume(), "disc_000.vol");  // for the start-up's message
    device.reset();
    packBase({{"a.bin", "a"}}, "");
    ASSERT_EQ(mount(), VO_EOK);
    EXPECT_STREQ(device->getFailedVolume(), "");
    EXPECT_EQ(device->initialiseFromVolume(readOnly.data(), static_cast<std::uint32_t>(readOnly.size()),
                                           writable.data(), static_cast<std::uint32_t>(writable.size()), "", id, false,
                                           0, 0),
              VO_EALREADY);
    readOnly[200] ^= 1;  // the digest no longer matches
    auto other = std::make_unique<VoFileStreamDeviceFileSystem>(key, pool, pool, 8, manager());
    EXPECT_EQ(other->initialiseFromVolume(readOnly.data(), static_cast<std::uint32_t>(readOnly.size()),
                                          writable.data(), static_cast<std::uint32_t>(writable.size()), "", id, false,
                                          0, 0),
              VO_EPROGMISMATCH);
}

}  // namespace
