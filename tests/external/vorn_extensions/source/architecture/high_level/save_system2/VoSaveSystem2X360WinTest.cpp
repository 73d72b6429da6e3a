#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Tovrash/FileApi.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "Tovrash/WinBase.h"
#include "architecture/high_level/save_system2/VoSaveSystem2X360Win.h"
#include "core/kernel/VoChecksum.h"
#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/storage/VoFileSystemTestSupport.h"

using namespace vorn;
namespace fs = std::filesystem;
using Storage = VoSaveSystem2X360Win;

namespace {

const char kKeyHex[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

class FakeSerialiser : public VoISaveSystem2DataSerialiser {
public:
    std::u16string displayName = u"Career \u00e9t\u00e9 \U0001F3CE";
    std::vector<unsigned char> thumbnail;
    bool cloud = false;

    void reset() override {}
    VOerrno reportFileList(SaveSystem::FileInfoList const&) override { return VO_EOK; }
    void setOverwriteAllFiles(bool) override {}
    bool getForceRecreateSave() const override { return false; }
    std::uint32_t getNumFilesToWrite() const override { return 0; }
    void getInfoOnFileToWrite(std::uint32_t, VoStringStatic<32>&, std::uint32_t&, SaveSystem::File::Type&) const override {}
    bool getStoreInCloud() const override { return cloud; }
    std::uint32_t deserialise(VoStringStatic<32>&, std::uint32_t&, void*&, std::uint32_t&, std::uint32_t, float&) override {
        return 1;
    }
    std::uint32_t serialise(VoStringStatic<32>&, std::uint32_t&, void const*&, std::uint32_t&, std::uint32_t, float&) override {
        return 1;
    }
    void getNewSaveName(VoArray<VoStringStatic<32>> const&, VoStringStatic<32>&) const override {}
    void const* getProtectedDataContext() const override { return nullptr; }
    void* getWritableProtectedDataContext() override { return nullptr; }
    void getDisplayName(VoStringStaticWide<128>& name) const override { name = displayName.c_str(); }
    bool useDefaultThumbnail() const override { return thumbnail.empty(); }
    void getThumbnail(void* buffer, std::uint32_t capacity, std::uint32_t& size) const override {
        size = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, thumbnail.size()));
        std::memcpy(buffer, thumbnail.data(), size);
    }
    std::uint32_t getThumbnailSize() const override { return static_cast<std::uint32_t>(thumbnail.size()); }
    void prepareToLoad(VoIAllocPool&) override {}
    void prepareToSave(VoIAllocPool&) override {}
    void cleanup() override {}
};

std::vector<unsigned char> readAll(const fs::path& path) {
    std::vector<unsigned char> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return data;
    unsigned char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) data.insert(data.end(), block, block + n);
    std::fclose(file);
    return data;
}

void writeAll(const fs::path& path, const std::vector<unsigned char>& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

// openssl deciphers (or enciphers) a file with the same key, no padding.
std::vector<unsigned char> openssl(const fs::path& in, bool decrypt) {
    const fs::path out = in.string() + ".ossl";
    const std::string command = std::string("openssl enc ") + (decrypt ? "-d" : "-e") +
                                " -aes-256-ecb -nopad -K " + kKeyHex + " -in '" + in.string() + "' -out '" +
                                out.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    auto data = readAll(out);
    fs::remove(out);
    return data;
}

// Saves under C:/Game/saves, which is a fresh native folder.
class SaveFormat : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        root = Native("saves");
        fs::create_directories(root / "SLOT0");
        storage.setSaveRoot("C:/Game/saves");
        ASSERT_TRUE(storage.isReady());
        ASSERT_EQ(storage.mountSave("SLOT0"), VO_EOK);
        op->m_serialiser = &serialiser;
    }

    fs::path storedPath(const char* name) {
        VoStringStatic<32> stored;
        EXPECT_EQ(storage.encodeFileName(name, stored), VO_EOK);
        return root / "SLOT0" / stored.c_str();
    }
    std::string gamePath(const char* name) {
        VoStringStatic<32> stored;
        EXPECT_EQ(storage.encodeFileName(name, stored), VO_EOK);
        return std::string("C:/Game/saves/SLOT0/") + stored.c_str();
    }

    // Writes a file through the storage in the given pieces.
    Storage::SecurityInfo writeSave(const char* name, const std::vector<unsigned char>& data,
                                    std::vector<std::uint32_t> pieces = {}) {
        Storage::SecurityInfo record = Storage::makeRecord(name, static_cast<std::uint32_t>(data.size()));
        Storage::ProgressInfo progress = Storage::startProgress();
        Tovrash::HANDLE file = Tovrash::CreateFileA(gamePath(name).c_str(), Tovrash::GENERIC_WRITE, 0, nullptr,
                                                    Tovrash::CREATE_ALWAYS, Tovrash::FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, Tovrash::INVALID_HANDLE_VALUE);
        // As the save thread does: what a piece leaves untaken starts the next.
        std::uint32_t at = 0;
        for (std::uint32_t piece : pieces) {
            piece = std::min<std::uint32_t>(piece, static_cast<std::uint32_t>(data.size()) - at);
            std::uint32_t taken = 0;
            EXPECT_EQ(storage.writeFile(record, progress, file, piece, data.data() + at, taken), VO_EOK);
            EXPECT_EQ(taken, progress.done == record.size ? piece : piece & ~15u);
            at += taken;
        }
        std::uint32_t taken = 0;
        EXPECT_EQ(storage.writeFile(record, progress, file, std::uint32_t(data.size()) - at, data.data() + at, taken),
                  VO_EOK);
        at += taken;
        EXPECT_EQ(at, data.size());
        EXPECT_EQ(progress.done, data.size());
        Tovrash::CloseHandle(file);
        return record;
    }

    VOerrno readSave(const char* name, const Storage::SecurityInfo& record, std::vector<unsigned char>& out) {
        out.assign(record.size, 0);
        Storage::ProgressInfo progress = Storage::startProgress();
        Tovrash::HANDLE file = Tovrash::CreateFileA(gamePath(name).c_str(), Tovrash::GENERIC_READ,
                                                    Tovrash::FILE_SHARE_READ, nullptr, Tovrash::OPEN_EXISTING,
                                                    Tovrash::FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == Tovrash::INVALID_HANDLE_VALUE) return VO_ENOENT;
        std::uint32_t delivered = 0;
        const VOerrno result =
            storage.readFile(record, progress, file, record.size, out.data(), record.size, delivered);
        Tovrash::CloseHandle(file);
        if (result == VO_EOK) EXPECT_EQ(delivered, record.size);
        return result;
    }

    Transform::VoAESKey key{kKeyHex};
    vofstest::CountingPool pool;
    Storage storage{pool, key};
    FakeSerialiser serialiser;
    VoSmartPointer<VoSaveSystem2SaveOp> op = VoSmartPointer<VoSaveSystem2SaveOp>::create(
        *VoMemorySystem::getSingleton(), nullptr, nullptr, SaveSystem::Operation::save,
        SaveSystem::AutoNotification::withList);
    fs::path root;
};

std::vector<unsigned char> randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> data(size);
    for (auto& byte : data) byte = static_cast<unsigned char>(random());
    return data;
}

}  // namespace

TEST(SaveFileNames, ShiftAndKey) {
    Transform::VoAESKey key(kKeyHex);
    vofstest::CountingPool pool;
    Storage storage(pool, key);
    EXPECT_STREQ(storage.getCypherKey(), Storage::c_cypherKey);
    VoStringStatic<32> stored, back;
    ASSERT_EQ(storage.encodeFileName("progress.dat", stored), VO_EOK);
    storage.decodeFileName(stored.c_str(), back);
    EXPECT_STREQ(back.c_str(), "PROGRESS.DAT");
    EXPECT_EQ(storage.setCypherKey("ABCDEFGHIJ"), VO_EINVAL);
    EXPECT_EQ(storage.setCypherKey("ABCDEFGHIJk"), VO_EINVAL);
    ASSERT_EQ(storage.setCypherKey("AAAAAAAAAAA"), VO_EOK);
    ASSERT_EQ(storage.encodeFileName("Settings.dat", stored), VO_EOK);
    EXPECT_STREQ(stored.c_str(), "SETTINGS.DAT");
    EXPECT_EQ(storage.encodeFileName("a_name_that_is_longer_than_31_chars", stored), VO_EINVAL);
    EXPECT_EQ(Storage::makeFileKey("SECUINFO"), Storage::makeFileKey("secuinfo"));
}

// Files and the security-information file as written are what openssl
// deciphers with the same key; names, records and the image checksum are
// checked from Python; everything reads back.
TEST_F(SaveFormat, OutsideToolsReadWhatIsWritten) {
    serialiser.thumbnail = randomBytes(1000, 3);
    struct Case {
        const char* name;
        std::size_t size;
        std::vector<std::uint32_t> pieces;
    };
    const std::vector<Case> cases = {{"EMPTY.DAT", 0, {}},        {"ONE.DAT", 1, {}},
                                     {"BLOCK.DAT", 16, {}},       {"SEVENTEEN.DAT", 17, {}},
                                     {"PROGRESS.DAT", 200003, {7, 65536, 70000, 64464}}};
    std::vector<Storage::SecurityInfo> records;
    std::vector<std::vector<unsigned char>> contents;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        contents.push_back(randomBytes(cases[i].size, unsigned(i)));
        records.push_back(writeSave(cases[i].name, contents.back(), cases[i].pieces));
        // A piece under 16 bytes that does not end the file is not taken.
        const auto path = storedPath(cases[i].name);
        EXPECT_EQ(fs::file_size(path), (cases[i].size + 15) / 16 * 16) << cases[i].name;
        if (cases[i].size) {
            auto plain = openssl(path, true);
            plain.resize(cases[i].size);
            EXPECT_EQ(plain, contents.back()) << cases[i].name;
        }
        EXPECT_EQ(records.back().checksum,
                  voChecksumCRC32Continue(voChecksumCRC32Begin(), contents.back().data(), contents.back().size()));
    }
    ASSERT_EQ(storage.writeSecurityInfoFile(*op, records.data(), std::uint32_t(records.size())), VO_EOK);

    // Python: stored names, records, checksum from the engine's start value,
    // display name and thumbnail of the openssl-deciphered image.
    const auto image = openssl(storedPath("SECUINFO"), true);
    ASSERT_EQ(image.size(), (12 * records.size() + 407) / 16 * 16 + 1008);
    const fs::path imagePath = root / "image.bin", thumbPath = root / "thumb.bin";
    writeAll(imagePath, image);
    writeAll(thumbPath, serialiser.thumbnail);
    std::string names;
    for (const auto& c : cases) names += std::string(" ") + c.name;
    std::string sizes, crcs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sizes += " " + std::to_string(cases[i].size);
        crcs += " " + std::to_string(records[i].checksum);
    }
    const std::string script =
        "import struct,zlib,os,sys\n"
        "img=open('" + imagePath.string() + "','rb').read()\n"
        "key='" + std::string(Storage::c_cypherKey) + "'\n"
        "def shift(n):\n"
        "  return ''.join(chr(65+(ord(c)-65+ord(key[i%11])-65)%26) if 'A'<=c<='Z' else c for i,c in enumerate(n.upper()))\n"
        "names='" + names + "'.split()\n"
        "for n in names+['SECUINFO']: assert os.path.exists(os.path.join('" + (root / "SLOT0").string() + "',shift(n))),n\n"
        "def djb2(n):\n"
        "  h=5381\n"
        "  for c in n.lower().encode(): h=(h*33+c)&0xffffffff\n"
        "  return h\n"
        "start=" + std::to_string(voChecksumCRC32Begin()) + "\n"
        "assert struct.unpack_from('<I',img,384)[0]==zlib.crc32(img[388:],zlib.crc32(img[:384],start)),'image crc'\n"
        "count=struct.unpack_from('<I',img,388)[0]; assert count==len(names)\n"
        "sizes=[int(x) for x in '" + sizes + "'.split()]\n"
        "crcs=[int(x) for x in '" + crcs + "'.split()]\n"
        "for i,n in enumerate(names):\n"
        "  k,s,c=struct.unpack_from('<III',img,392+12*i)\n"
        "  assert (k,s,c)==(djb2(n),sizes[i],crcs[i]),n\n"
        "end=[img[i:i+2] for i in range(0,256,2)].index(bytes(2))\n"
        "name=img[:2*end].decode('utf-16-le')\n"
        "assert name=='Career \\u00e9t\\u00e9 \\U0001F3CE',repr(name)\n"
        "off,off2,ts=struct.unpack_from('<HHI',img,256); assert off==off2==(12*count+407)&~15\n"
        "assert img[off:off+ts]==open('" + thumbPath.string() + "','rb').read()\n";
    const fs::path scriptPath = root / "check.py";
    writeAll(scriptPath, std::vector<unsigned char>(script.begin(), script.end()));
    EXPECT_EQ(std::system(("python3 '" + scriptPath.string() + "'").c_str()), 0);
    fs::remove(imagePath);
    fs::remove(thumbPath);
    fs::remove(scriptPath);

    // Listing and reading back; the list order differs from the records'.
    vofstest::CountingPool listPool;
    SaveSystem::FileInfoList files(listPool);
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    ASSERT_EQ(files.size(), cases.size());
    std::vector<Storage::SecurityInfo> found(files.size());
    std::uint32_t sizeRead = 0;
    ASSERT_EQ(storage.readSecurityInfoFile(files, found.data(), sizeRead), VO_EOK);
    EXPECT_EQ(sizeRead, image.size());
    for (std::uint64_t j = 0; j < files.size(); ++j) {
        std::size_t i = 0;
        while (std::strcmp(cases[i].name, files[j].name.c_str())) ++i;
        EXPECT_EQ(files[j].size, cases[i].size);
        std::vector<unsigned char> back;
        ASSERT_EQ(readSave(cases[i].name, found[j], back), VO_EOK) << cases[i].name;
        EXPECT_EQ(back, contents[i]);
    }

    VoStringStaticWide<128> name;
    ASSERT_EQ(storage.readDisplayName(*op, "SLOT0", name), VO_EOK);
    EXPECT_EQ(std::u16string(name.c_str()), serialiser.displayName);
    std::vector<unsigned char> thumb(16384);
    std::uint32_t thumbSize = 0;
    ASSERT_EQ(storage.readThumbnail("SLOT0", thumb.data(), std::uint32_t(thumb.size()), thumbSize), VO_EOK);
    thumb.resize(thumbSize);
    EXPECT_EQ(thumb, serialiser.thumbnail);
}

// One changed byte anywhere, a record count that differs, a missing
// security-information file, or a name of the wrong form is a corrupt save.
TEST_F(SaveFormat, CorruptSavesAreRefused) {
    const auto data = randomBytes(5000, 9);
    auto record = writeSave("PROGRESS.DAT", data);
    ASSERT_EQ(storage.writeSecurityInfoFile(*op, &record, 1), VO_EOK);
    vofstest::CountingPool listPool;
    SaveSystem::FileInfoList files(listPool);
    Storage::SecurityInfo found[2];
    std::uint32_t sizeRead = 0;

    auto flip = [](const fs::path& path, std::size_t at) {
        auto bytes = readAll(path);
        bytes[at] ^= 0x01;
        writeAll(path, bytes);
    };
    const auto dataFile = storedPath("PROGRESS.DAT"), infoFile = storedPath("SECUINFO");
    const auto dataCopy = readAll(dataFile), infoCopy = readAll(infoFile);
    for (std::size_t at : {std::size_t(0), std::size_t(2500), dataCopy.size() - 1}) {
        flip(dataFile, at);
        std::vector<unsigned char> back;
        EXPECT_EQ(readSave("PROGRESS.DAT", record, back), VO_EILSEQ) << at;
        writeAll(dataFile, dataCopy);
    }
    for (std::size_t at : {std::size_t(3), std::size_t(390), std::size_t(395), infoCopy.size() - 1}) {
        flip(infoFile, at);
        ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
        EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ) << at;
        writeAll(infoFile, infoCopy);
    }
    // A data file cut short.
    writeAll(dataFile, std::vector<unsigned char>(dataCopy.begin(), dataCopy.end() - 16));
    std::vector<unsigned char> back;
    EXPECT_EQ(readSave("PROGRESS.DAT", record, back), VO_EILSEQ);
    writeAll(dataFile, dataCopy);

    // Count: a file the records do not list, then a listed file missing.
    writeAll(storedPath("EXTRA.DAT"), std::vector<unsigned char>(16));
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ);
    fs::remove(storedPath("EXTRA.DAT"));
    fs::remove(dataFile);
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ);
    writeAll(dataFile, dataCopy);
    // Same count, another name.
    fs::rename(dataFile, storedPath("PROGRESS.BAK"));
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ);
    fs::rename(storedPath("PROGRESS.BAK"), dataFile);

    // A security-information file cut below its records, or off the block.
    writeAll(infoFile, std::vector<unsigned char>(infoCopy.begin(), infoCopy.begin() + 384));
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ);
    writeAll(infoFile, std::vector<unsigned char>(infoCopy.begin(), infoCopy.end() - 3));
    EXPECT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EILSEQ);
    writeAll(infoFile, infoCopy);

    // Name form: not ASCII; then no security-information file at all.
    writeAll(root / "SLOT0" / "N\xC3\xA9.DAT", std::vector<unsigned char>(16));
    EXPECT_EQ(storage.buildFileInfoList(files), VO_EILSEQ);
    fs::remove(root / "SLOT0" / "N\xC3\xA9.DAT");
    fs::remove(infoFile);
    EXPECT_EQ(storage.buildFileInfoList(files), VO_EILSEQ);
    // A save folder that does not exist lists nothing.
    ASSERT_EQ(storage.mountSave("NOWHERE"), VO_EOK);
    EXPECT_EQ(storage.buildFileInfoList(files), VO_EOK);
    EXPECT_EQ(files.size(), 0u);
}

TEST_F(SaveFormat, SecurityImageSizes) {
    serialiser.thumbnail.clear();
    ASSERT_EQ(storage.writeSecurityInfoFile(*op, nullptr, 0), VO_EOK);
    EXPECT_EQ(fs::file_size(storedPath("SECUINFO")), 400u);
    std::vector<unsigned char> none(16384);
    std::uint32_t size = 99;
    EXPECT_EQ(storage.readThumbnail("SLOT0", none.data(), 16384, size), VO_EOK);
    EXPECT_EQ(size, 0u);

    std::vector<Storage::SecurityInfo> many(1333, Storage::makeRecord("X", 1));
    serialiser.thumbnail.assign(10, 1);
    EXPECT_EQ(storage.writeSecurityInfoFile(*op, many.data(), 1333), VO_EDOOFUS);
    many.resize(1332);
    EXPECT_EQ(storage.writeSecurityInfoFile(*op, many.data(), 1332), VO_EOK);
    EXPECT_EQ(fs::file_size(storedPath("SECUINFO")), 16384u + 16u);
    // Without a thumbnail the records may fill the half.
    serialiser.thumbnail.clear();
    many.resize(2698);
    EXPECT_EQ(storage.writeSecurityInfoFile(*op, many.data(), 2698), VO_EOK);
    many.resize(2699);
    EXPECT_EQ(storage.writeSecurityInfoFile(*op, many.data(), 2699), VO_EDOOFUS);
}

// Thumbnail places and display names taken from a crafted file: an offset
// inside the header or past the bytes read, and a name without terminator.
TEST_F(SaveFormat, CraftedSecurityImagesAreRefused) {
    struct Case {
        std::uint16_t offset;
        std::uint32_t size;
        std::size_t imageSize;
        VOerrno expected;
    };
    const std::vector<Case> cases = {
        {384, 16, 1024, VO_EILSEQ},   {16, 16, 1024, VO_EILSEQ},      {0, 0xFFFFFFFF, 1024, VO_EOK},
        {400, 16384, 1024, VO_EILSEQ}, {1008, 17, 1024, VO_EILSEQ},   {1008, 16, 1024, VO_EOK},
        {400, 16385, 32768, VO_EILSEQ}, {16384, 16384, 32768, VO_EOK}, {404, 4, 1024, VO_EILSEQ},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> image(c.imageSize, 0x41);
        image[0] = 'N';
        image[1] = 0;
        image[2] = image[3] = 0;
        std::memcpy(&image[256], &c.offset, 2);
        std::memcpy(&image[258], &c.offset, 2);
        std::memcpy(&image[260], &c.size, 4);
        const fs::path plain = root / "plain.bin";
        writeAll(plain, image);
        writeAll(storedPath("SECUINFO"), openssl(plain, false));
        std::vector<unsigned char> thumb(16384);
        std::uint32_t size = 0;
        EXPECT_EQ(storage.readThumbnail("SLOT0", thumb.data(), 16384, size), c.expected)
            << c.offset << " " << c.size;
        if (c.expected == VO_EOK) EXPECT_EQ(size, c.offset ? c.size : 0u);
    }
    // Display names: 128 units without terminator, a lone surrogate, and
    // a file shorter than the name area.
    for (int form = 0; form < 3; ++form) {
        std::vector<unsigned char> image(form == 2 ? 128 : 400, 0x41);
        if (form == 1) {
            image[0] = 0x00;
            image[1] = 0xDC;
            image[2] = image[3] = 0;
        }
        const fs::path plain = root / "plain.bin";
        writeAll(plain, image);
        writeAll(storedPath("SECUINFO"), openssl(plain, false));
        VoStringStaticWide<128> name(u"old");
        EXPECT_EQ(storage.readDisplayName(*op, "SLOT0", name), VO_EILSEQ) << form;
        EXPECT_TRUE(name.isEmpty());
    }
    VoStringStaticWide<128> name;
    EXPECT_EQ(storage.readDisplayName(*op, "NOSAVE", name), VO_EILSEQ);
}

// All file traffic goes through the one work buffer made at construction.
TEST_F(SaveFormat, OneWorkBufferAndNothingElsePerFile) {
    EXPECT_EQ(pool.allocations, 1);
    EXPECT_EQ(pool.live, 1);
    serialiser.thumbnail = randomBytes(3000, 4);
    const auto data = randomBytes(300000, 5);
    std::vector<Storage::SecurityInfo> records;
    for (const char* name : {"PROGRESS.DAT", "SETTINGS.DAT"}) records.push_back(writeSave(name, data, {100000, 200000}));
    ASSERT_EQ(storage.writeSecurityInfoFile(*op, records.data(), 2), VO_EOK);
    vofstest::CountingPool listPool;
    SaveSystem::FileInfoList files(listPool);
    ASSERT_EQ(storage.buildFileInfoList(files), VO_EOK);
    Storage::SecurityInfo found[2];
    std::uint32_t sizeRead = 0;
    ASSERT_EQ(storage.readSecurityInfoFile(files, found, sizeRead), VO_EOK);
    for (int i = 0; i < 2; ++i) {
        std::vector<unsigned char> back;
        ASSERT_EQ(readSave(files[i].name.c_str(), found[i], back), VO_EOK);
        EXPECT_EQ(back, data);
    }
    std::vector<unsigned char> thumb(16384);
    std::uint32_t size = 0;
    ASSERT_EQ(storage.readThumbnail("SLOT0", thumb.data(), 16384, size), VO_EOK);
    EXPECT_EQ(pool.allocations, 1);
}

TEST(SaveFormatBuffer, NoWorkBufferNoTraffic) {
    Transform::VoAESKey key(kKeyHex);
    vofstest::CountingPool pool;
    pool.refuse = true;
    Storage storage(pool, key);
    EXPECT_FALSE(storage.isReady());
    vofstest::CountingPool listPool;
    SaveSystem::FileInfoList files(listPool);
    Storage::SecurityInfo record{};
    std::uint32_t size = 0;
    EXPECT_EQ(storage.readSecurityInfoFile(files, &record, size), VO_ENOMEM);
}
