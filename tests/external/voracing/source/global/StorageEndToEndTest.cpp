// The engine's storage as the game wires it, over the pools of the built-in
// STORAGE memory map: the global storage manager, a RAM disc, "/data/" on a
// file stream over a folder tree with the RAM disc as its cache, "/video/"
// on the plain file system, and the content manager with its disc handler.
// Bytes are checked against the files on disk.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceBasic.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageDeviceFileStream.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "external/vorn/source/core/memory/VoMemoryMapTestSupport.h"
#include "external/vorn/source/core/storage/TestContent.h"
#include "global/VoGlobalStorageManager.h"

using namespace vorn;

namespace {

// The registrations live in one file of the engine library, which this
// program does not link whole; naming one of them (in an object the
// compiler must keep) links the file in.
const void* volatile gRegistrations[] = {&VoStorageDeviceRamDiscStorageReg477::m_registerThis};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StorageEndToEnd : public tztest::ContentFolderTest {
protected:
    void SetUp() override {
        ContentFolderTest::SetUp();
        if (HasFatalFailure()) return;
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        map = new VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, "storage");
        const std::string text =
            readFile(std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/core/memory/fixtures/storageMemoryMap.xml");
        ASSERT_EQ(map->parseDocument(text.data(), text.size()), VO_EOK);
        for (const char* name : {"STORAGE_MANAGER", "STORAGE_TEMPORARY", "FILE_STREAM", "FILE_STREAM_DEVICE",
                                 "STORAGE_DEVICE", "NETWORK_STORAGE_DEVICE"}) {
            ASSERT_NE(map->getPoolByName(name), nullptr) << name;
        }
    }
    void TearDown() override {
        if (map) {
            vomemorymaptest::MemoryMapFixture::releasePools(*map, objects);
            delete map;
        }
        VoXmlTreeFactory::clearCreators();
        ContentFolderTest::TearDown();
    }
    VoIAllocPool& pool(const char* name) { return *map->getPoolByName(name); }

    static VOerrno finish(const VoStorageOpRef& op) {
        EXPECT_TRUE(op);
        if (!op) return VO_EDOOFUS;
        EXPECT_EQ(op->wait(20000), VO_EOK);
        return op->m_result;
    }
    static std::vector<std::string> names(const VoStorageDirectory::NameList& list) {
        std::vector<std::string> out;
        for (const auto& name : list) out.emplace_back(name.c_str());
        return out;
    }

    VoMemorySystem objects{VoAllocInitialiser(0, "storage_map_objects", nullptr)};
    VoMemoryMapDirectory* map = nullptr;
};

TEST_F(StorageEndToEnd, TheGamesMountsReadListWriteAndRemove) {
    for (const void* volatile& registration : gRegistrations) ASSERT_NE(registration, nullptr);
    // The tree: the game's worker map, a video file; names on disk are lower
    // case, as the file system below the data root lowers them.
    const std::string workerMap = readFile(std::string(TZ_SOURCE_DIR) + "/data/system/workerMap.xml");
    ASSERT_FALSE(workerMap.empty());
    write("data/system/workermap.xml", workerMap);
    write("data/system/other.xml", "<other/>");
    write("video/intro.bik", std::string(70000, 'v'));

    // The manager lives for the process; the virtual pools of the map are
    // the memory system itself, so what they hold is counted once it exists.
    VoGlobalStorageManager::initialise(pool("STORAGE_MANAGER"), true);
    VoStorageManager& storage = *VoGlobalStorageManager::it();
    std::vector<std::size_t> usedBefore;
    const char* watched[] = {"STORAGE_TEMPORARY", "FILE_STREAM", "FILE_STREAM_DEVICE", "STORAGE_DEVICE",
                             "NETWORK_STORAGE_DEVICE"};
    for (const char* name : watched) usedBefore.push_back(pool(name).getSizeUsed());
    VoContentID disc;
    ASSERT_EQ(manager().getDiscContentID(disc), VO_EOK);

    {
        VoFileErrorHandler handler;
        VoFileStreamDeviceBasic streamDevice("C:\\Game\\data\\", 131072, 512, pool("FILE_STREAM_DEVICE"), handler);
        VoFileStream stream(streamDevice, pool("FILE_STREAM"), 3, 4);
        VoThread deviceThread("Storage device");

        const VoStorageManager::Mount *ramdisc = nullptr, *data = nullptr, *video = nullptr;
        VoStorageDeviceParamsRamDisc ramParams(&pool("STORAGE_TEMPORARY"));
        ASSERT_EQ(storage.mount("/ramdisc/", ramParams, true, false, ramdisc, ~0u), VO_EOK);
        VoStorageDeviceParamsFileStream dataParams;
        dataParams.pool = &pool("STORAGE_DEVICE");
        dataParams.storageManager = &storage;
        dataParams.fileStream = &stream;
        dataParams.thread = &deviceThread;
        dataParams.cachePath = "/ramdisc/";
        ASSERT_EQ(storage.mount("/data/", dataParams, false, false, data, ~0u), VO_EOK);
        VoStorageDeviceParamsFS videoParams;
        videoParams.pool = &pool("NETWORK_STORAGE_DEVICE");
        videoParams.rootPath = "C:\\Game\\video\\";
        videoParams.absolute = true;
        ASSERT_EQ(storage.mount("/video/", videoParams, true, false, video, ~0u), VO_EOK);
        ASSERT_EQ(storage.cd("/data/", ~0u), VO_EOK);

        // The worker map, by a relative path, whole and into allocated memory.
        std::vector<std::uint8_t> bytes(workerMap.size() + 100);
        VoBuffer buffer{bytes.data(), bytes.size()};
        VoStorageOpRef op = storage.read("system/workerMap.xml", buffer, 0, 0, VoFilePriority::normal, true, ~0u);
        ASSERT_EQ(finish(op), VO_EOK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data()), op->m_byteCount), workerMap);
        VoBuffer allocated;
        op = storage.allocRead("system/workerMap.xml", pool("STORAGE_TEMPORARY"), allocated, 0, 0,
                               VoFilePriority::high, 1, 16, ~0u);
        ASSERT_EQ(finish(op), VO_EOK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(allocated.data), op->m_byteCount), workerMap);
        pool("STORAGE_TEMPORARY").deallocate(allocated.data);
        std::uint64_t size = 0, stored = 0, padded = 0;
        ASSERT_EQ(finish(storage.getFileSize("system/workerMap.xml", size, stored, padded, ~0u)), VO_EOK);
        EXPECT_EQ(size, workerMap.size());
        EXPECT_EQ(finish(storage.exists("system/none.xml", ~0u)), VO_ENOENT);

        // Listings.
        VoStorageDirectory listing(pool("STORAGE_TEMPORARY"));
        ASSERT_EQ(finish(storage.dir("/data/system/*.xml", listing, ~0u)), VO_EOK);
        EXPECT_EQ(names(listing.m_files), (std::vector<std::string>{"other.xml", "workermap.xml"}));
        ASSERT_EQ(finish(storage.dir("/video/", listing, ~0u)), VO_EOK);
        EXPECT_EQ(names(listing.m_files), std::vector<std::string>{"intro.bik"});

        // Writes: a file through the stream, one on the plain file system,
        // one on the RAM disc.
        const std::string saved(5000, 's');
        alignas(16) std::uint8_t out[8192];
        std::memcpy(out, saved.data(), saved.size());
        VoBuffer outBuffer{out, saved.size()};
        ASSERT_EQ(finish(storage.write("saved.bin", outBuffer, saved.size(), VoFilePriority::normal, true, ~0u)),
                  VO_EOK);
        EXPECT_EQ(readFile(Native("data/saved.bin")), saved);
        ASSERT_EQ(finish(storage.write("/video/cut.bin", outBuffer, 100, VoFilePriority::normal, true, ~0u)),
                  VO_EOK);
        EXPECT_EQ(readFile(Native("video/cut.bin")), saved.substr(0, 100));
        ASSERT_EQ(finish(storage.write("/ramdisc/Note.TXT", outBuffer, 10, VoFilePriority::normal, true, ~0u)),
                  VO_EOK);
        ASSERT_EQ(finish(storage.read("/ramdisc/note.txt", buffer, 0, 0, VoFilePriority::normal, true, ~0u)),
                  VO_EOK);

        // Removals: "/data/" is read-only; the others are not.
        EXPECT_EQ(finish(storage.rm("saved.bin", ~0u)), VO_EROFS);
        ASSERT_EQ(finish(storage.rm("/video/cut.bin", ~0u)), VO_EOK);
        EXPECT_FALSE(NativeExists("video/cut.bin"));
        ASSERT_EQ(finish(storage.rm("/ramdisc/*.*", ~0u)), VO_EOK);
        EXPECT_EQ(finish(storage.exists("/ramdisc/note.txt", ~0u)), VO_ENOENT);

        op = nullptr;
        ASSERT_EQ(storage.unmount(video, ~0u), VO_EOK);
        ASSERT_EQ(storage.unmount(data, ~0u), VO_EOK);
        ASSERT_EQ(storage.unmount(ramdisc, ~0u), VO_EOK);
        EXPECT_EQ(storage.getMountCount(), 0);
        ASSERT_EQ(storage.cd("/", ~0u), VO_EOK);
    }
    for (std::size_t i = 0; i < usedBefore.size(); ++i)
        EXPECT_EQ(pool(watched[i]).getSizeUsed(), usedBefore[i]) << watched[i] << " got everything back";
}

}  // namespace
