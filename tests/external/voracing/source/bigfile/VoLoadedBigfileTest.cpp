#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <atomic>
#include <algorithm>
#include <vector>

#include "bigfile/VoLoadedBigfile.h"
#include "bigfile/VoStorageDevice_LoadedBigfile.h"
#include "core/memory/VoMemorySystem.h"

using namespace vorn;

namespace {

using Bytes = std::vector<unsigned char>;

// Images come from an independent writer of the two layouts, run now.
Bytes writeImage(const std::string& layout, const std::vector<std::string>& files) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/bigfile-" + std::to_string(::getpid()) + ".bin";
    std::string command =
        "python3 " TZ_SOURCE_DIR "/tests/external/voracing/source/bigfile/write_bigfile.py " + layout + " '" + path + "'";
    for (const std::string& file : files) command += " '" + file + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The writer's generated contents.
Bytes generated(size_t n, unsigned seed) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>((seed + 31 * i) % 251);
    return out;
}

void putLe32(Bytes& bytes, size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

class Pool : public VoMemorySystem {
public:
    Pool() : VoMemorySystem(VoAllocInitialiser(0, "bigfile_test", nullptr)) {}
};

VoStorageOpRef newOp(VoIAllocPool& pool) {
    return VoStorageOpRef(new (pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(nullptr, &pool, 0xFFFFFFFF));
}

const std::vector<std::string> kFiles = {"objects.zndx=@100:3", "Track\\Data.BIN=@5000:9", "readme.txt=hello",
                                         "empty.dat="};

}  // namespace

TEST(VoLoadedBigfile, BothLayoutsFromTheIndependentWriter) {
    for (const std::string layout : {"JPAK", "BIGF"}) {
        const Bytes image = writeImage(layout, {"objects.zndx=@100:3", "data.bin=@5000:9", "readme.txt=hello", "empty.dat="});
        VoLoadedBigfile bigfile(image.data(), image.size());
        ASSERT_EQ(bigfile.getStatus(), VO_EOK) << layout;
        EXPECT_EQ(bigfile.getLayout(), layout == "JPAK" ? VoLoadedBigfile::JPAK : VoLoadedBigfile::BIGF);
        ASSERT_EQ(bigfile.getCount(), 4);
        EXPECT_STREQ(bigfile.FileNameGet(1), "data.bin");
        unsigned int size = 0, size2 = 0, value3 = 0;
        const unsigned char* data = bigfile.FilePointerGet(1, &size, &size2, &value3);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(size, 5000u);
        EXPECT_EQ(Bytes(data, data + size), generated(5000, 9));
        EXPECT_EQ(size2, layout == "JPAK" ? 6000u : 5000u);
        EXPECT_EQ(value3, layout == "JPAK" ? 17u : 0u);
        data = bigfile.FilePointerGet(2, &size, nullptr, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "hello");
        EXPECT_NE(bigfile.FilePointerGet(3, &size, nullptr, nullptr), nullptr);
        EXPECT_EQ(size, 0u);
        for (int index : {-1, 4}) {
            size = size2 = value3 = 9;
            EXPECT_EQ(bigfile.FileNameGet(index), nullptr);
            EXPECT_EQ(bigfile.FilePointerGet(index, &size, &size2, &value3), nullptr);
            EXPECT_EQ(size + size2 + value3, 0u);
        }
    }
}

// A damaged directory refuses the image whole: no entry can point outside.
TEST(VoLoadedBigfile, DamagedImagesHaveNoEntries) {
    const Bytes jpak = writeImage("JPAK", {"a.bin=@64:1", "b.bin=@64:2"});
    const Bytes bigf = writeImage("BIGF", {"a.bin=@64:1", "b.bin=@64:2"});
    struct Damage {
        const char* what;
        const Bytes* image;
        size_t at;
        std::uint32_t value;
    };
    const Damage damages[] = {
        {"JPAK count past the image", &jpak, 8, 1000},
        {"JPAK count that wraps", &jpak, 8, 0xFFFFFFFF},
        {"JPAK name offset past the image", &jpak, 32 + 32, std::uint32_t(jpak.size())},
        {"JPAK name running off the end", &jpak, 32, std::uint32_t(jpak.size() - 1)},
        {"JPAK data offset past the image", &jpak, 32 + 8, 0xFFFFFF00},
        {"JPAK size past the image", &jpak, 32 + 32 + 4, 65},
        {"BIGF count past the image", &bigf, 4, 7},
        {"BIGF data area past the image", &bigf, 8, std::uint32_t(bigf.size() + 1)},
        {"BIGF offset past the image", &bigf, 36 + 24 + 20, 65},
        {"BIGF size that wraps", &bigf, 36 + 16, 0xFFFFFFF0},
    };
    for (const Damage& damage : damages) {
        Bytes bad = *damage.image;
        putLe32(bad, damage.at, damage.value);
        VoErrnoCatch caught;
        VoLoadedBigfile bigfile(bad.data(), bad.size());
        EXPECT_EQ(bigfile.getStatus(), VO_EFTYPE) << damage.what;
        EXPECT_EQ(caught.m_errno, VO_EFTYPE) << damage.what;
        EXPECT_EQ(bigfile.getCount(), 0) << damage.what;
        EXPECT_EQ(bigfile.FilePointerGet(0, nullptr, nullptr, nullptr), nullptr) << damage.what;
    }
    Bytes unterminated = bigf;
    std::memset(unterminated.data() + 36, 'x', 16);
    EXPECT_EQ(VoLoadedBigfile(unterminated.data(), unterminated.size()).getCount(), 0);
    for (const Bytes* image : {&jpak, &bigf})
        for (size_t length = 0; length < image->size(); ++length)
            EXPECT_EQ(VoLoadedBigfile(image->data(), length).getCount(), 0) << length;
    const char other[] = "PK\3\4 not an archive image at all";
    EXPECT_EQ(VoLoadedBigfile(other, sizeof other).getLayout(), VoLoadedBigfile::None);
    EXPECT_EQ(VoLoadedBigfile(nullptr, 100).getCount(), 0);
}

namespace {

class LoadedBigfileDevice : public ::testing::Test {
protected:
    void SetUp() override {
        VoStorageDeviceParams_LoadedBigfile params;
        params.pool = &pool;
        VoStorageDeviceRegister* registration = VoStorageDeviceRegister::find("LoadedBigFile");
        ASSERT_NE(registration, nullptr);
        EXPECT_TRUE(registration->allowsNesting());
        device = static_cast<VoStorageDevice_LoadedBigfile*>(registration->deviceCreateImp(params));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        if (device) {
            device->~VoStorageDevice_LoadedBigfile();
            pool.deallocate(device);
        }
        EXPECT_EQ(gGlobalStorageDeviceLoadedBigFile, nullptr);
        EXPECT_FALSE(VoStorageDevice_LoadedBigfile_IsConstructed());
        EXPECT_EQ(pool.getSizeUsed(), 0u);
    }
    // The image and its directory live in the pool, as the game hands them over.
    void registerImage(const std::string& layout, const std::vector<std::string>& files) {
        const Bytes image = writeImage(layout, files);
        void* memory = pool.allocate(image.size(), 16);
        std::memcpy(memory, image.data(), image.size());
        auto* bigfile = new (pool.allocate(sizeof(VoLoadedBigfile), 8)) VoLoadedBigfile(memory, image.size());
        ASSERT_EQ(bigfile->getStatus(), VO_EOK);
        ASSERT_TRUE(VoStorageDevice_LoadedBigfile_IsConstructed());
        VoStorageDevice_LoadedBigfile_RegisterBigFile(bigfile, &pool);
    }

    Pool pool;
    VoStorageDevice_LoadedBigfile* device = nullptr;
};

}  // namespace

TEST_F(LoadedBigfileDevice, PathsAreMatchedByTheirLastComponentInAnyCase) {
    for (const std::string layout : {"JPAK", "BIGF"}) {
        registerImage(layout, {"objects.zndx=@100:3", "readme.txt=hello"});
        for (const char* path : {"readme.txt", "data/race/README.TXT", "c:\\race\\ReadMe.txt", "/a\\b/readme.txt"}) {
            VoStorageOpRef op = newOp(pool);
            EXPECT_EQ(device->exists(path, op, ~0u), VO_EOK) << path;
            EXPECT_EQ(op->m_result, VO_EOK);
            EXPECT_EQ(op->wait(0), VO_EOK);
            EXPECT_EQ(device->getIndexFromPath(path), 1);
        }
        VoStorageOpRef missing = newOp(pool);
        EXPECT_EQ(device->exists("readme.txt.bak", missing, ~0u), VO_ENOENT);
        std::uint64_t a = 1, b = 1, c = 1;
        VoStorageOpRef sized = newOp(pool);
        EXPECT_EQ(device->getFileSize("x/objects.ZNDX", a, b, c, sized, ~0u), VO_EOK);
        EXPECT_EQ(a + b + c, 300u);
        EXPECT_EQ(device->getFileSize("nothing", a, b, c, sized, ~0u), VO_ENOENT);
        EXPECT_EQ(a + b + c, 0u);
        // A fresh device for the next layout: it frees the image it holds.
        device->~VoStorageDevice_LoadedBigfile();
        pool.deallocate(device);
        VoStorageDeviceParams_LoadedBigfile params;
        params.pool = &pool;
        device = static_cast<VoStorageDevice_LoadedBigfile*>(
            VoStorageDeviceRegister::find("LoadedBigFile")->deviceCreateImp(params));
    }
}

TEST_F(LoadedBigfileDevice, AFileLargerThanTheBufferIsReadInSteps) {
    registerImage("JPAK", {"objects.zndx=@100:3"});
    const Bytes expected = generated(100, 3);
    unsigned char memory[40];
    VoBuffer buffer{memory, sizeof memory};
    VoStorageOpRef first = newOp(pool);
    EXPECT_EQ(device->read("objects.zndx", buffer, 0, 0, VoFilePriority::normal, false, first, ~0u), VO_EFBIG);
    EXPECT_EQ(first->m_byteCount, 40u);
    EXPECT_EQ(Bytes(memory, memory + 40), Bytes(expected.begin(), expected.begin() + 40));
    VoStorageOpRef second = newOp(pool);
    EXPECT_EQ(device->readNext(first, buffer, 0, 0, false, false, second, ~0u), VO_EFBIG);
    EXPECT_EQ(second->m_byteCount, 40u);
    EXPECT_EQ(Bytes(memory, memory + 40), Bytes(expected.begin() + 40, expected.begin() + 80));
    VoStorageOpRef third = newOp(pool);
    EXPECT_EQ(device->readNext(second, buffer, 0, 0, false, false, third, ~0u), VO_EOK);
    EXPECT_EQ(third->m_byteCount, 20u);
    EXPECT_EQ(Bytes(memory, memory + 20), Bytes(expected.begin() + 80, expected.end()));
    // Absolute positions, and positions past the end.
    VoStorageOpRef again = newOp(pool);
    EXPECT_EQ(device->readNext(third, buffer, 10, 5, false, true, again, ~0u), VO_EFBIG);
    EXPECT_EQ(again->m_byteCount, 5u);
    EXPECT_EQ(memory[0], expected[10]);
    VoStorageOpRef beyond = newOp(pool);
    EXPECT_EQ(device->readNext(again, buffer, 101, 0, false, true, beyond, ~0u), VO_ERANGE);
    VoStorageOpRef farOff = newOp(pool);
    EXPECT_EQ(device->read("objects.zndx", buffer, 1ull << 40, 0, VoFilePriority::normal, false, farOff, ~0u), VO_ERANGE);
    // The operation continued must be one the device knows.
    VoStorageOpRef stranger = newOp(pool), next = newOp(pool);
    EXPECT_EQ(device->readNext(stranger, buffer, 0, 0, false, false, next, ~0u), VO_EINVAL);
    VoStorageOpRef absent = newOp(pool);
    EXPECT_EQ(device->read("none.bin", buffer, 0, 0, VoFilePriority::normal, false, absent, ~0u), VO_ENOENT);
    EXPECT_EQ(absent->m_byteCount, 0u);
}

TEST_F(LoadedBigfileDevice, TheNinthReadTakesTheOldestSlot) {
    registerImage("BIGF", {"a.bin=@10:1"});
    unsigned char memory[4];
    VoBuffer buffer{memory, sizeof memory};
    std::vector<VoStorageOpRef> ops;
    for (int i = 0; i < 9; ++i) {
        ops.push_back(newOp(pool));
        device->read("a.bin", buffer, 0, 0, VoFilePriority::normal, false, ops.back(), ~0u);
        if (i == 3) {
            // Refreshing the first read's slot makes the second the oldest.
            VoStorageOpRef next = newOp(pool);
            device->readNext(ops[0], buffer, 0, 0, false, false, next, ~0u);
            ops[0] = next;
        }
    }
    int holding = 0;
    for (int slot = 0; slot < VoStorageDevice_LoadedBigfile::kRips; ++slot) {
        const auto& rip = device->getRip(slot);
        EXPECT_FALSE(rip.op == ops[1]) << "the oldest slot went to the ninth read";
        if (rip.op == ops[8]) ++holding;
    }
    EXPECT_EQ(holding, 1);
    EXPECT_EQ(device->cancel(ops[8], ~0u), VO_EOK);
    EXPECT_EQ(device->cancel(ops[8], ~0u), VO_EOK);
}

TEST_F(LoadedBigfileDevice, ACachedFileIsGivenBackAsItIsRead) {
    const size_t mib = 1 << 20;
    const Bytes expected = generated(3 * mib, 5);
    auto* block = static_cast<unsigned char*>(pool.allocate(expected.size(), 16));
    std::memcpy(block, expected.data(), expected.size());
    ASSERT_EQ(VoStorageDevice_LoadedBigfile_RegisterCachedFile(block, int(expected.size()), &pool, "objects.zndx"),
              VO_EOK);
    const auto* record = device->getCachedFile(0);
    ASSERT_NE(record, nullptr);
    Bytes memory(mib);
    VoBuffer buffer{memory.data(), memory.size()};
    VoStorageOpRef op = newOp(pool);
    EXPECT_EQ(device->read("/race/OBJECTS.zndx", buffer, 0, 0, VoFilePriority::normal, false, op, ~0u), VO_EFBIG);
    EXPECT_EQ(memory, Bytes(expected.begin(), expected.begin() + mib));
    EXPECT_EQ(record->unread, 2 * mib);
    EXPECT_EQ(record->allocated, 3 * mib);
    EXPECT_NE(record->block, nullptr);
    // Bytes already given back cannot be read again.
    VoStorageOpRef back = newOp(pool);
    EXPECT_EQ(device->read("objects.zndx", buffer, 0, 10, VoFilePriority::normal, false, back, ~0u), VO_ENOENT);
    VoStorageOpRef second = newOp(pool);
    EXPECT_EQ(device->readNext(op, buffer, 0, 0, false, false, second, ~0u), VO_EFBIG);
    EXPECT_EQ(memory, Bytes(expected.begin() + mib, expected.begin() + 2 * mib));
    EXPECT_EQ(record->allocated, mib);
    VoStorageOpRef third = newOp(pool);
    EXPECT_EQ(device->readNext(second, buffer, 0, 0, false, false, third, ~0u), VO_EOK);
    EXPECT_EQ(memory, Bytes(expected.begin() + 2 * mib, expected.end()));
    EXPECT_EQ(record->block, nullptr);
    EXPECT_EQ(record->allocated, 0u);
    VoStorageOpRef gone = newOp(pool);
    EXPECT_EQ(device->exists("objects.zndx", gone, ~0u), VO_ENOENT);
}

TEST_F(LoadedBigfileDevice, CancellingAReadGivesTheRestBack) {
    auto* block = static_cast<unsigned char*>(pool.allocate(1000, 16));
    std::memset(block, 1, 1000);
    ASSERT_EQ(device->registerCachedFile(block, 1000, &pool, "tracksplit.zndx"), VO_EOK);
    unsigned char memory[100];
    VoBuffer buffer{memory, sizeof memory};
    VoStorageOpRef op = newOp(pool);
    EXPECT_EQ(device->read("tracksplit.zndx", buffer, 0, 0, VoFilePriority::normal, false, op, ~0u), VO_EFBIG);
    EXPECT_EQ(device->cancel(op, ~0u), VO_EOK);
    const auto* record = device->getCachedFile(0);
    EXPECT_EQ(record->unread, 0u);
    EXPECT_EQ(record->block, nullptr);
}

TEST_F(LoadedBigfileDevice, ABlockThatComesTooLateIsDiscarded) {
    ASSERT_EQ(device->expectCachedFile("objectstextures.zndx"), VO_EOK);
    VoStorageOpRef first = newOp(pool), second = newOp(pool);
    EXPECT_EQ(device->exists("objectstextures.zndx", first, ~0u), VO_ENOENT);
    EXPECT_TRUE(device->getCachedFile(0)->requested);
    EXPECT_FALSE(device->getCachedFile(0)->abandoned);
    EXPECT_EQ(device->exists("objectstextures.zndx", second, ~0u), VO_ENOENT);
    EXPECT_TRUE(device->getCachedFile(0)->abandoned);
    auto* block = static_cast<unsigned char*>(pool.allocate(64, 16));
    EXPECT_EQ(device->registerCachedFile(block, 64, &pool, "objectstextures.zndx"), VO_EOK);
    EXPECT_EQ(device->getCachedFile(0)->block, nullptr);

    // Four records at most; deregistered ones are reused.
    for (const char* name : {"b", "c", "d"}) ASSERT_EQ(device->expectCachedFile(name), VO_EOK);
    EXPECT_EQ(device->expectCachedFile("e"), VO_ENOSPC);
    auto* refused = static_cast<unsigned char*>(pool.allocate(8, 16));
    EXPECT_EQ(device->registerCachedFile(refused, 8, &pool, "e"), VO_ENOSPC);
    VoStorageDevice_LoadedBigfile_DeRegisterCachedFile("C");
    EXPECT_STREQ(device->getCachedFile(2)->name, "*invalid*");
    auto* kept = static_cast<unsigned char*>(pool.allocate(8, 16));
    EXPECT_EQ(device->registerCachedFile(kept, 8, &pool, "e"), VO_EOK);
    EXPECT_STREQ(device->getCachedFile(2)->name, "e");
}

TEST_F(LoadedBigfileDevice, AllocReadCopiesTheEntryIntoThePoolsMemory) {
    registerImage("JPAK", {"data.bin=@5000:9"});
    VoBuffer buffer{};
    VoStorageOpRef op = newOp(pool);
    ASSERT_EQ(device->allocRead("data.bin", pool, 16, 4096, buffer, 0, 0, VoFilePriority::high, 1, op, ~0u), VO_EOK);
    EXPECT_EQ(op->m_byteCount, 5000u);
    EXPECT_EQ(buffer.size, 8192u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data) % 16, 0u);
    EXPECT_EQ(Bytes(buffer.data, buffer.data + 5000), generated(5000, 9));
    pool.deallocate(buffer.data);
    // From an offset: only what lies inside the entry.
    VoStorageOpRef tail = newOp(pool);
    ASSERT_EQ(device->allocRead("data.bin", pool, 8, 0, buffer, 4990, 0, VoFilePriority::high, 0, tail, ~0u), VO_EOK);
    EXPECT_EQ(tail->m_byteCount, 10u);
    EXPECT_EQ(buffer.size, 10u);
    pool.deallocate(buffer.data);
    VoStorageOpRef past = newOp(pool), absent = newOp(pool);
    EXPECT_EQ(device->allocRead("data.bin", pool, 8, 0, buffer, 5001, 0, VoFilePriority::high, 0, past, ~0u), VO_ERANGE);
    EXPECT_EQ(device->allocRead("none.bin", pool, 8, 0, buffer, 0, 0, VoFilePriority::high, 0, absent, ~0u), VO_ENOENT);

    // Nothing is written and no listing exists; every operation still ends.
    VoStorageOpRef write = newOp(pool), listing = newOp(pool);
    EXPECT_EQ(device->rm("data.bin", write, ~0u), VO_ENOSYS);
    EXPECT_EQ(write->wait(0), VO_EOK);
    EXPECT_EQ(device->cancelAll(~0u), VO_ENOSYS);
}

// The storage manager's threads read at once: the slots and the stamp
// counter stay consistent under the device's lock.
TEST_F(LoadedBigfileDevice, ThreadsReadAtOnce) {
    registerImage("JPAK", {"a.bin=@300:1", "b.bin=@300:2", "c.bin=@300:3", "d.bin=@300:4"});
    // The test pool counts without a lock: the threads' operations come
    // from the shared system pool.
    VoIAllocPool& shared = *VoMemorySystem::getSingleton();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = std::string(1, char('a' + t)) + ".bin";
            const Bytes expected = generated(300, t + 1);
            for (int round = 0; round < 100; ++round) {
                unsigned char memory[100];
                VoBuffer buffer{memory, sizeof memory};
                VoStorageOpRef op = newOp(shared);
                device->read(name.c_str(), buffer, 0, 0, VoFilePriority::normal, false, op, ~0u);
                Bytes got(memory, memory + 100);
                VoStorageOpRef next = newOp(shared);
                // A slot may have gone to another thread's read: then the
                // continuation is refused, never served from the wrong file.
                if (device->readNext(op, buffer, 0, 0, false, false, next, ~0u) != VO_EINVAL)
                    got.insert(got.end(), memory, memory + next->m_byteCount);
                if (!std::equal(got.begin(), got.end(), expected.begin())) ++wrong;
                device->cancel(next, ~0u);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
