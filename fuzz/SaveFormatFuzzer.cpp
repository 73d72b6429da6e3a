// Feeds arbitrary security-information files to the readers of the save
// format (the record list, the display name and the thumbnail). The readers
// open files through the Windows file functions, so each input is written
// to C:/Game/saves/SLOT0 under the disguised name, with C:\Game mapped onto
// a private folder under /dev/shm.
//
// Input: byte 0 picks the reader (bits 0-1: records, display name,
// thumbnail, all three), whether the rest is the plain image that the
// harness checksums and enciphers (bit 2; otherwise the bytes on disc) and
// how many files are listed (bits 3-5); byte 1 picks the thumbnail buffer
// size; the rest is the image.
//
// TZ_FUZZ_WRITE_SEEDS=<folder> writes seeds made by the writer and exits.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "architecture/high_level/save_system2/VoSaveSystem2X360Win.h"
#include "core/kernel/VoChecksum.h"
#include "core/memory/VoMemorySystem.h"

using namespace vorn;
using namespace Tovrash;
using Storage = VoSaveSystem2X360Win;

namespace {

const char kKeyHex[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const kNames[] = {"PROGRESS.DAT", "SETTINGS.DAT", "GARAGE.DAT", "A", "CAREER2.BIN", "X.Y", "LONG_NAME.TXT"};

class Serialiser : public VoISaveSystem2DataSerialiser {
public:
    std::u16string displayName = u"Career \u00e9t\u00e9 \U0001F3CE";
    std::vector<unsigned char> thumbnail;

    void reset() override {}
    VOerrno reportFileList(SaveSystem::FileInfoList const&) override { return VO_EOK; }
    void setOverwriteAllFiles(bool) override {}
    bool getForceRecreateSave() const override { return false; }
    std::uint32_t getNumFilesToWrite() const override { return 0; }
    void getInfoOnFileToWrite(std::uint32_t, VoStringStatic<32>&, std::uint32_t&, SaveSystem::File::Type&) const override {}
    bool getStoreInCloud() const override { return false; }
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
        size = static_cast<std::uint32_t>(thumbnail.size() < capacity ? thumbnail.size() : capacity);
        std::memcpy(buffer, thumbnail.data(), size);
    }
    std::uint32_t getThumbnailSize() const override { return static_cast<std::uint32_t>(thumbnail.size()); }
    void prepareToLoad(VoIAllocPool&) override {}
    void prepareToSave(VoIAllocPool&) override {}
    void cleanup() override {}
};

struct Setup {
    std::string folder;
    std::string image;  // native path of the security-information file
    Transform::VoAESKey key{kKeyHex};
    Storage* storage = nullptr;
    tovrash_test::GameVFS* vfs = nullptr;

    Setup() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/savefmt-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        folder = pattern;
        if (mkdir((folder + "/saves").c_str(), 0700) || mkdir((folder + "/saves/SLOT0").c_str(), 0700)) abort();
        // Lives as long as the process, as the file functions need it.
        vfs = new tovrash_test::GameVFS(folder);
        CTovrashDrive::ChangeDirectory(CString(u"C:"));
        storage = new Storage(*VoMemorySystem::getSingleton(), key);
        if (!storage->isReady()) abort();
        storage->setSaveRoot("C:/Game/saves");
        if (storage->mountSave("SLOT0")) abort();
        VoStringStatic<32> stored;
        if (storage->encodeFileName(Storage::c_securityInfoFileName, stored)) abort();
        image = folder + "/saves/SLOT0/" + stored.c_str();
    }
};

Setup& setup() {
    static Setup* s = new Setup;
    return *s;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::vector<std::uint8_t> data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return data;
    int c;
    while ((c = std::fgetc(file)) != EOF) data.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
    return data;
}

std::vector<std::uint8_t> aes(bool encrypt, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(size);
    std::uint32_t produced = 0;
    if (encrypt) {
        Transform::VoAESEncrypt<VoTransformSource> cipher(&setup().key);
        if (cipher.setSource(data, static_cast<std::uint32_t>(size)) ||
            cipher.transform(out.data(), static_cast<std::uint32_t>(size), produced))
            abort();
    } else {
        Transform::VoAESDecrypt<VoTransformSource> cipher(&setup().key);
        if (cipher.setSource(data, static_cast<std::uint32_t>(size)) ||
            cipher.transform(out.data(), static_cast<std::uint32_t>(size), produced))
            abort();
    }
    if (produced != size) abort();
    return out;
}

void writeSeeds(const char* folder) {
    Setup& s = setup();
    Serialiser serialiser;
    auto op = VoSmartPointer<VoSaveSystem2SaveOp>::create(*VoMemorySystem::getSingleton(), nullptr, nullptr,
                                                          SaveSystem::Operation::save,
                                                          SaveSystem::AutoNotification::withList);
    op->m_serialiser = &serialiser;
    struct Seed {
        const char* name;
        std::uint32_t files;
        std::uint32_t thumbnail;
    };
    const Seed seeds[] = {{"none", 0, 0}, {"one-thumb", 1, 100}, {"three", 3, 0}, {"seven-thumb", 7, 33}};
    for (const Seed& seed : seeds) {
        std::vector<Storage::SecurityInfo> records;
        for (std::uint32_t i = 0; i < seed.files; ++i)
            records.push_back(Storage::makeRecord(kNames[i], 1000 * i + 7));
        serialiser.thumbnail.assign(seed.thumbnail, 0);
        for (std::uint32_t i = 0; i < seed.thumbnail; ++i) serialiser.thumbnail[i] = static_cast<unsigned char>(i * 7);
        if (s.storage->writeSecurityInfoFile(*op, records.data(), seed.files)) abort();
        const std::vector<std::uint8_t> onDisc = readFile(s.image);
        const std::vector<std::uint8_t> plain = aes(false, onDisc.data(), onDisc.size());
        for (int sealed = 0; sealed < 2; ++sealed) {
            std::vector<std::uint8_t> input{static_cast<std::uint8_t>(3 | (sealed << 2) | (seed.files << 3)), 0xFF};
            const auto& body = sealed ? plain : onDisc;
            input.insert(input.end(), body.begin(), body.end());
            const std::string path = std::string(folder) + "/" + seed.name + (sealed ? "-plain" : "-disc");
            writeFile(path, input.data(), input.size());
        }
    }
}

bool validUtf16(const char16_t* text) {
    for (std::size_t i = 0; text[i]; ++i) {
        if (text[i] >= 0xDC00 && text[i] <= 0xDFFF) return false;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
            if (text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

}  // namespace

volatile unsigned gSink;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("TZ_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::exit(0);
    }
    setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Setup& s = setup();
    const std::uint8_t control = data[0];
    const unsigned reader = control & 3;
    const bool sealed = control & 4;
    const std::uint32_t listed = (control >> 3) & 7;
    static const std::uint32_t kThumbSizes[] = {0, 16, 100, 112, 1024, 16383, 16384, 20000};
    const std::uint32_t thumbCapacity = kThumbSizes[data[1] & 7];
    data += 2;
    size -= 2;

    if (sealed) {
        // Whole blocks only; the checksum is made right so that the checks
        // behind it are reached.
        std::vector<std::uint8_t> plain(data, data + (size & ~std::size_t(15)));
        if (plain.size() >= 388) {
            std::uint32_t crc = voChecksumCRC32Continue(voChecksumCRC32Begin(), plain.data(), 384);
            crc = voChecksumCRC32Continue(crc, plain.data() + 388, plain.size() - 388);
            std::memcpy(plain.data() + 384, &crc, 4);
        }
        const std::vector<std::uint8_t> disc = aes(true, plain.data(), plain.size());
        writeFile(s.image, disc.data(), disc.size());
    } else {
        writeFile(s.image, data, size);
    }

    unsigned sum = 0;
    if (reader == 0 || reader == 3) {
        VoIAllocPool& pool = *VoMemorySystem::getSingleton();
        SaveSystem::FileInfoList files(pool);
        for (std::uint32_t i = 0; i < listed; ++i) {
            SaveSystem::FileInfo info;
            info.name = kNames[i];
            info.size = 12345;
            if (files.pushBack(info)) abort();
        }
        // Exactly as many records as files, so that ASan sees any overrun.
        std::vector<Storage::SecurityInfo> records(listed ? listed : 1);
        std::uint32_t sizeRead = 0;
        if (s.storage->readSecurityInfoFile(files, records.data(), sizeRead) == VO_EOK) {
            if (sizeRead > Storage::c_halfBufferSize || sizeRead % 16) abort();
            for (std::uint32_t j = 0; j < listed; ++j) {
                if (records[j].key != Storage::makeFileKey(files[j].name.c_str())) abort();
                if (files[j].size != records[j].size) abort();
                sum += records[j].checksum;
            }
        }
    }
    if (reader == 1 || reader == 3) {
        Serialiser serialiser;
        auto op = VoSmartPointer<VoSaveSystem2SaveOp>::create(*VoMemorySystem::getSingleton(), nullptr, nullptr,
                                                              SaveSystem::Operation::load,
                                                              SaveSystem::AutoNotification::withList);
        op->m_serialiser = &serialiser;
        VoStringStaticWide<128> name;
        const VOerrno result = s.storage->readDisplayName(*op, "SLOT0", name);
        if (result == VO_EOK) {
            if (name.getLength() > 127 || !validUtf16(name.c_str())) abort();
            for (const char16_t* c = name.c_str(); *c; ++c) sum += *c;
        } else if (name.getLength() != 0) {
            abort();
        }
    }
    if (reader == 2 || reader == 3) {
        // Exactly the capacity asked for, on the heap, so ASan sees overruns.
        std::vector<std::uint8_t> thumb(thumbCapacity);
        std::uint32_t thumbSize = 0;
        const VOerrno result =
            s.storage->readThumbnail("SLOT0", thumb.empty() ? nullptr : thumb.data(), thumbCapacity, thumbSize);
        if (result == VO_EOK) {
            if (thumbSize > thumbCapacity || thumbSize > Storage::c_thumbnailCapacity) abort();
            for (std::uint32_t i = 0; i < thumbSize; ++i) sum += thumb[i];
        } else if (thumbSize != 0) {
            abort();
        }
    }
    gSink = sum;
    return 0;
}
