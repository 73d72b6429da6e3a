#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Tovrash/FileApi.h"
#include "external/vorn/source/core/storage/FileSystemDeviceTestSupport.h"
#include "core/storage/VoStorageDeviceFS.h"

using namespace vorn;
using namespace fsdevice_test;

namespace {

class PlainDevice : public FileSystemDeviceTest {
protected:
    struct Destroy {
        VoIAllocPool* pool;
        void operator()(VoStorageDevice* device) const {
            device->~VoStorageDevice();
            pool->deallocate(device);
        }
    };
    using DevicePtr = std::unique_ptr<VoStorageDeviceFS, Destroy>;

    // Created through its registration, as a mount creates it.
    DevicePtr Make(const char* root, bool absolute) {
        VoStorageDeviceParamsFS params;
        params.pool = &pool;
        params.rootPath = root;
        params.absolute = absolute;
        VoStorageDeviceRegister* registration = VoStorageDeviceRegister::find("filesystem");
        EXPECT_NE(registration, nullptr);
        if (!registration) return DevicePtr(nullptr, Destroy{&pool});
        EXPECT_TRUE(registration->allowsNesting());
        return DevicePtr(static_cast<VoStorageDeviceFS*>(registration->deviceCreateImp(params)), Destroy{&pool});
    }
    DevicePtr Game() { return Make(kRoot, true); }

    struct Read {
        VOerrno code;
        std::uint64_t bytes;
        std::string hex;
    };
    Read DoRead(VoStorageDeviceFS& device, const char* path, std::uint64_t offset, std::uint64_t length,
                std::uint64_t bufferSize, bool close, VoStorageOpRef& op) {
        std::vector<std::uint8_t> memory(bufferSize + 1, 0xEE);
        VoBuffer buffer{memory.data(), bufferSize};
        op = NewOp();
        const VOerrno returned = device.read(path, buffer, offset, length, VoFilePriority::normal, close, op, ~0u);
        EXPECT_TRUE(op->hasEnded());
        EXPECT_EQ(returned, op->m_result);
        EXPECT_EQ(memory[bufferSize], 0xEE) << "wrote past the buffer";
        return {op->m_result, op->m_byteCount, Hex(buffer, op->m_byteCount)};
    }
    Read DoReadNext(VoStorageDeviceFS& device, VoStorageOpRef& previous, std::uint64_t length,
                    std::uint64_t bufferSize, bool close, VoStorageOpRef& op) {
        std::vector<std::uint8_t> memory(bufferSize + 1, 0xEE);
        VoBuffer buffer{memory.data(), bufferSize};
        op = NewOp();
        device.readNext(previous, buffer, 0, length, close, false, op, ~0u);
        EXPECT_TRUE(op->hasEnded());
        EXPECT_EQ(memory[bufferSize], 0xEE) << "wrote past the buffer";
        return {op->m_result, op->m_byteCount, Hex(buffer, op->m_byteCount)};
    }
};

TEST_F(PlainDevice, RootIsTheCurrentFolderAndThePathOrThePathAlone) {
    Tovrash::CTovrashDrive::ChangeDirectory(CString(u"C:\\Game\\tree"));
    struct Case {
        const char* path;
        bool absolute;
        const char* root;
    };
    const Case cases[] = {
        {"//nested\\deeper", false, "C:/Game/tree/nested/deeper/"},
        {"nested/", false, "C:/Game/tree/nested/"},
        {"", false, "C:/Game/tree/"},
        {"C:\\Game\\nested", true, "C:/Game/nested/"},
        {"C:/Game/", true, "C:/Game/"},
    };
    for (const Case& c : cases) {
        DevicePtr device = Make(c.path, c.absolute);
        ASSERT_TRUE(device);
        EXPECT_STREQ(device->getRoot(), c.root) << c.path;
    }
    // Relative to the current folder, a path reaches the files below it.
    DevicePtr device = Make("nested", false);
    VoStorageOpRef op = NewOp();
    device->exists("deeper/deepest.bin", op, ~0u);
    EXPECT_EQ(op->m_result, VO_EOK);
}

TEST_F(PlainDevice, ReadsGiveWhatPythonReads) {
    DevicePtr device = Game();
    struct Case {
        const char* path;
        const char* disc;  // the lowered name on disc
        std::uint64_t offset, length, bufferSize;
        VOerrno code;
        std::uint64_t bytes;
        bool keptOpen;
    };
    const Case cases[] = {
        {"sixty.bin", "sixty.bin", 0, 0, 100, VO_EOK, 60, false},
        {"small.bin", "small.bin", 0, 0, 100, VO_EFBIG, 100, true},
        {"small.bin", "small.bin", 200, 0, 100, VO_EOK, 100, false},
        {"small.bin", "small.bin", 100, 0, 100, VO_EFBIG, 100, true},
        {"small.bin", "small.bin", 250, 500, 100, VO_EOK, 50, false},
        {"small.bin", "small.bin", 10, 20, 100, VO_EFBIG, 20, true},
        {"Nested/Deeper/Deepest.bin", "nested/deeper/deepest.bin", 99990, 0, 4096, VO_EOK, 10, false},
        {"with blanks/my file.txt", "with blanks/my file.txt", 0, 0, 64, VO_EOK, 5, false},
        // Past 4 GiB, across it and to the end of the sparse file.
        {"big.bin", "big.bin", kMarker, 16, 64, VO_EFBIG, 16, true},
        {"big.bin", "big.bin", kStraddle, 0, 8, VO_EFBIG, 8, true},
        {"big.bin", "big.bin", kTail - 4, 0, 100, VO_EOK, 12, false},
        {"big.bin", "big.bin", 4 * kGiB - 1, 0, 4096, VO_EFBIG, 4096, true},
        // At the end: nothing to read, and the file is done with.
        {"small.bin", "small.bin", 300, 0, 100, VO_EOK, 0, false},
        {"big.bin", "big.bin", kBigSize, 0, 100, VO_EOK, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.offset));
        VoStorageOpRef op;
        const Read got = DoRead(*device, c.path, c.offset, c.length, c.bufferSize, false, op);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.hex, PythonRead(c.disc, c.offset, c.bytes));
        EXPECT_EQ(device->getOpenCount(), c.keptOpen ? 1u : 0u);
        device->cancelAll(~0u);
    }
    // The close flag closes whatever is left.
    VoStorageOpRef op;
    EXPECT_EQ(DoRead(*device, "small.bin", 0, 10, 100, true, op).code, VO_EFBIG);
    EXPECT_EQ(device->getOpenCount(), 0u);
}

TEST_F(PlainDevice, ReadsPastTheEndOrOfNothingFailCleanly) {
    DevicePtr device = Game();
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    struct Case {
        const char* path;
        std::uint64_t offset;
        VOerrno code;
    };
    const Case cases[] = {
        {"small.bin", 301, VO_ERANGE},
        {"big.bin", kBigSize + 1, VO_ERANGE},
        {"big.bin", ~0ull, VO_ERANGE},
        {"missing.bin", 0, kOpenFailedPlain},
        {"nested/missing/x.bin", 0, kOpenFailedPlain},
    };
    for (const Case& c : cases) {
        VoErrnoCatch caught;
        VoStorageOpRef op;
        const Read got = DoRead(*device, c.path, c.offset, 0, 100, false, op);
        EXPECT_EQ(got.code, c.code) << c.path << " at " << c.offset;
        EXPECT_EQ(got.bytes, 0u);
        EXPECT_EQ(caught.m_errno, c.code);
    }
    // A buffer without memory is refused, not written through.
    VoBuffer none{nullptr, 100};
    VoStorageOpRef op = NewOp();
    device->read("small.bin", none, 0, 0, VoFilePriority::normal, false, op, ~0u);
    EXPECT_EQ(op->m_result, VO_EINVAL);
    EXPECT_EQ(device->getOpenCount(), 0u);
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);
}

TEST_F(PlainDevice, ReadNextContinuesWhereTheHandleStands) {
    DevicePtr device = Game();
    VoStorageOpRef first;
    ASSERT_EQ(DoRead(*device, "small.bin", 0, 0, 100, false, first).code, VO_EFBIG);
    VoStorageOpRef second;
    // The offset is not used; the length is cut to the buffer.
    Read got = DoReadNext(*device, first, 500, 100, false, second);
    EXPECT_EQ(got.code, VO_EFBIG);
    EXPECT_EQ(got.hex, PythonRead("small.bin", 100, 100));
    // Exactly what remains still reports more to come and keeps the file.
    VoStorageOpRef third;
    got = DoReadNext(*device, second, 100, 100, false, third);
    EXPECT_EQ(got.code, VO_EFBIG);
    EXPECT_EQ(got.hex, PythonRead("small.bin", 200, 100));
    EXPECT_EQ(device->getOpenCount(), 1u);
    VoStorageOpRef fourth;
    got = DoReadNext(*device, third, 0, 100, false, fourth);
    EXPECT_EQ(got.code, VO_EOK);
    EXPECT_EQ(got.bytes, 0u);
    EXPECT_EQ(device->getOpenCount(), 1u);
    VoStorageOpRef fifth;
    got = DoReadNext(*device, fourth, 0, 100, true, fifth);
    EXPECT_EQ(got.bytes, 0u);
    EXPECT_EQ(device->getOpenCount(), 0u);
    // The chain's earlier operations left no handle.
    VoStorageOpRef orphan;
    EXPECT_EQ(DoReadNext(*device, first, 0, 100, false, orphan).code, VO_EIO);

    // Chunks through the end of the sparse file past 4 GiB.
    VoStorageOpRef previous;
    ASSERT_EQ(DoRead(*device, "big.bin", kTail - 24, 0, 16, false, previous).code, VO_EFBIG);
    std::string all = PythonRead("big.bin", kTail - 24, 16);
    VoStorageOpRef next;
    got = DoReadNext(*device, previous, 0, 16, false, next);
    EXPECT_EQ(got.code, VO_EFBIG);
    EXPECT_EQ(got.hex, PythonRead("big.bin", kTail - 8, 16));
    EXPECT_EQ(PythonRead("big.bin", kTail, 8), testsupport::Hex("LASTBYTE", 8));
    device->cancelAll(~0u);
}

TEST_F(PlainDevice, AllocatedReads) {
    DevicePtr device = Game();
    struct Case {
        const char* path;
        std::uint64_t offset, length, extra;
        VOerrno code;
        std::uint64_t bytes;
    };
    const Case cases[] = {
        {"ten.bin", 0, 0, 1, VO_EOK, 10},
        {"ten.bin", 4, 3, 0, VO_EOK, 3},
        {"ten.bin", 10, 0, 0, VO_EOK, 0},
        {"big.bin", kMarker, 16, 5, VO_EOK, 16},
        {"big.bin", kStraddle, 8, 0, VO_EOK, 8},
        {"ten.bin", 11, 0, 0, VO_ERANGE, 0},
        {"big.bin", kBigSize + 7, 0, 0, VO_ERANGE, 0},
        // Length and extra bytes that wrap are refused before any allocation.
        {"ten.bin", 0, 0, ~0ull - 3, VO_ERANGE, 0},
        {"missing.bin", 0, 0, 0, kOpenFailedPlain, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.offset));
        VoAllocStats before;
        pool.getStats(before);
        VoBuffer buffer;
        VoStorageOpRef op = NewOp();
        device->allocRead(c.path, pool, 16, 0, buffer, c.offset, c.length, VoFilePriority::normal, c.extra, op, ~0u);
        EXPECT_EQ(op->m_result, c.code);
        EXPECT_EQ(op->m_byteCount, c.bytes);
        if (c.code != VO_EOK) {
            EXPECT_EQ(buffer.data, nullptr);
            continue;
        }
        ASSERT_NE(buffer.data, nullptr);
        EXPECT_EQ(buffer.size, c.bytes + c.extra);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data) % 16, 0u);
        EXPECT_EQ(Hex(buffer, c.bytes), PythonRead(c.path, c.offset, c.bytes));
        pool.deallocate(buffer.data);
    }
    EXPECT_EQ(device->getOpenCount(), 0u);

    // A pool that cannot give the block: VO_ENOMEM and the file closed.
    VoMemorySystem tiny(VoAllocInitialiser(0, "tiny", nullptr), 64);
    VoBuffer buffer;
    VoStorageOpRef op = NewOp();
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    device->allocRead("small.bin", tiny, 8, 0, buffer, 0, 0, VoFilePriority::normal, 0, op, ~0u);
    EXPECT_EQ(op->m_result, VO_ENOMEM);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);
}

TEST_F(PlainDevice, WritesContinueAndResize) {
    DevicePtr device = Game();
    std::string text(1000, 0);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    VoBuffer buffer{reinterpret_cast<std::uint8_t*>(text.data()), text.size()};

    VoStorageOpRef first = NewOp();
    device->write("nested/New File.bin", buffer, 600, VoFilePriority::normal, false, first, ~0u);
    EXPECT_EQ(first->m_result, VO_EOK);
    EXPECT_EQ(first->m_byteCount, 600u);
    EXPECT_EQ(device->getOpenCount(), 1u);
    VoBuffer rest{buffer.data + 600, 400};
    VoStorageOpRef second = NewOp();
    device->writeNext(first, rest, 400, true, second, ~0u);
    EXPECT_EQ(second->m_result, VO_EOK);
    EXPECT_EQ(second->m_byteCount, 400u);
    EXPECT_EQ(device->getOpenCount(), 0u);
    EXPECT_EQ(PythonRead("nested/new file.bin", 0, 2000), testsupport::Hex(text.data(), text.size()));

    // A continuation without an open file, and a length past the buffer.
    VoStorageOpRef orphan = NewOp();
    device->writeNext(first, rest, 10, true, orphan, ~0u);
    EXPECT_EQ(orphan->m_result, VO_EIO);
    VoStorageOpRef tooLong = NewOp();
    device->write("nested/new file.bin", rest, 401, VoFilePriority::normal, true, tooLong, ~0u);
    EXPECT_EQ(tooLong->m_result, VO_EINVAL);

    // Zero bytes leave an empty file.
    VoStorageOpRef empty = NewOp();
    device->write("empty.bin", buffer, 0, VoFilePriority::normal, true, empty, ~0u);
    EXPECT_EQ(empty->m_result, VO_EOK);
    EXPECT_EQ(Python("import os\nprint(os.path.getsize('empty.bin'))\n"), "0\n");

    VoStorageOpRef resize = NewOp();
    device->resize("nested/new file.bin", 10, resize, ~0u);
    EXPECT_EQ(resize->m_result, VO_EOK);
    EXPECT_EQ(PythonRead("nested/new file.bin", 0, 100), testsupport::Hex(text.data(), 10));
    resize = NewOp();
    device->resize("nested/new file.bin", 5 * kGiB + 1, resize, ~0u);
    EXPECT_EQ(resize->m_result, VO_EOK);
    EXPECT_EQ(Python("import os\nprint(os.path.getsize('nested/new file.bin'))\n"),
              std::to_string(5 * kGiB + 1) + "\n");
    resize = NewOp();
    device->resize("missing.bin", 10, resize, ~0u);
    EXPECT_EQ(resize->m_result, kOpenFailedPlain);
    // No folder to write into.
    VoStorageOpRef lost = NewOp();
    device->write("missing/x.bin", buffer, 10, VoFilePriority::normal, true, lost, ~0u);
    EXPECT_EQ(lost->m_result, kOpenFailedPlain);
}

// The listing against os.scandir under the engine's wildcards.
TEST_F(PlainDevice, ListingsMatchScandir) {
    DevicePtr device = Game();
    CheckListings("/", [&](const char* path, VoStorageDirectory& directory) {
        VoStorageOpRef op = NewOp();
        device->dir(path, directory, op, ~0u);
        return op->m_result;
    });
}

TEST_F(PlainDevice, RemovalMatchesFind) {
    DevicePtr device = Game();
    CheckRemovals("/", [&](const char* path) {
        VoStorageOpRef op = NewOp();
        device->rm(path, op, ~0u);
        return op->m_result;
    });
}

TEST_F(PlainDevice, FoldersFlagsSizesAndExistence) {
    DevicePtr device = Game();
    auto run = [&](auto call) {
        VoStorageOpRef op = NewOp();
        call(op);
        EXPECT_TRUE(op->hasEnded());
        return op->m_result;
    };
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->mkdir("made", op, ~0u); }), VO_EOK);
    EXPECT_EQ(Python("import os\nprint(os.path.isdir('made'))\n"), "True\n");
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->mkdir("made", op, ~0u); }), VO_EEXIST);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->exists("made", op, ~0u); }), VO_EOK);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->exists("with blanks/my file.txt", op, ~0u); }), VO_EOK);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->exists("nope", op, ~0u); }), VO_ENOENT);

    std::uint64_t sizes[3] = {1, 2, 3};
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileSize("big.bin", sizes[0], sizes[1], sizes[2], op, ~0u); }),
              VO_EOK);
    const std::string pythonSize = Python("import os\nprint(os.path.getsize('big.bin'))\n");
    for (std::uint64_t size : sizes) EXPECT_EQ(std::to_string(size) + "\n", pythonSize);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileSize("nested", sizes[0], sizes[1], sizes[2], op, ~0u); }),
              VO_EISDIR);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileSize("nope", sizes[0], sizes[1], sizes[2], op, ~0u); }),
              VO_ENOENT);

    std::uint32_t flags = 7;
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("readonly.txt", flags, op, ~0u); }), VO_EOK);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("ten.bin", flags, op, ~0u); }), VO_EOK);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("nested", flags, op, ~0u); }), VO_EISDIR);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("nope", flags, op, ~0u); }), VO_ENOENT);

    const std::string writable = "import os, stat\nprint(bool(os.stat('readonly.txt').st_mode & stat.S_IWUSR))\n";
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->setFileFlags("readonly.txt", 0xFE, op, ~0u); }), VO_EOK);
    EXPECT_EQ(Python(writable), "True\n");
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->setFileFlags("readonly.txt", 1, op, ~0u); }), VO_EOK);
    EXPECT_EQ(Python(writable), "False\n");

    VoStorageOpRef op = NewOp();
    EXPECT_EQ(device->updatePriority(op, VoFilePriority::high), VO_ENODEV);
    EXPECT_EQ(device->cache(VoFileCachePriorityHigh, "ten.bin", true), VO_EOK);
}

TEST_F(PlainDevice, FreeSpaceMatchesStatvfs) {
    DevicePtr device = Game();
    std::uint64_t bytes = 0;
    VoStorageOpRef op = NewOp();
    device->freeSpace("nested", bytes, op, ~0u);
    ASSERT_EQ(op->m_result, VO_EOK);
    const std::uint64_t expected =
        std::stoull(Python("import os\ns = os.statvfs('.')\nprint(s.f_bavail * s.f_frsize)\n"));
    // Other processes write to the same disc meanwhile.
    const std::uint64_t slack = 256ull << 20;
    EXPECT_LE(bytes, expected + slack);
    EXPECT_GE(bytes + slack, expected);
}

TEST_F(PlainDevice, OpenCloseCancelAndTheEndOfTheDevice) {
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    DevicePtr device = Game();
    VoStorageOpRef opened = NewOp();
    device->open("ten.bin", false, VoFilePriority::normal, opened, ~0u);
    EXPECT_EQ(opened->m_result, VO_EOK);
    EXPECT_EQ(device->getOpenCount(), 1u);
    VoStorageOpRef closing = NewOp();
    device->close(opened, closing, ~0u);
    EXPECT_EQ(closing->m_result, VO_EOK);
    EXPECT_EQ(device->getOpenCount(), 0u);
    closing = NewOp();
    device->close(opened, closing, ~0u);
    EXPECT_EQ(closing->m_result, VO_EIO);
    VoStorageOpRef missing = NewOp();
    device->open("nope", false, VoFilePriority::normal, missing, ~0u);
    EXPECT_EQ(missing->m_result, kOpenFailedPlain);

    // Cancelling an operation that kept a file closes it.
    VoStorageOpRef reading;
    ASSERT_EQ(DoRead(*device, "small.bin", 0, 0, 10, false, reading).code, VO_EFBIG);
    EXPECT_EQ(device->cancel(reading, ~0u), VO_EOK);
    EXPECT_EQ(reading->m_result, VO_ECANCELED);
    EXPECT_EQ(device->cancel(reading, ~0u), VO_EOK);
    EXPECT_EQ(device->getOpenCount(), 0u);

    VoStorageOpRef a, b = NewOp();
    DoRead(*device, "small.bin", 0, 0, 10, false, a);
    device->open("ten.bin", false, VoFilePriority::normal, b, ~0u);
    EXPECT_EQ(device->cancelAll(~0u), VO_EOK);
    EXPECT_EQ(a->m_result, VO_ECANCELED);
    EXPECT_EQ(b->m_result, VO_ECANCELED);

    // Files still open when the device ends are closed with it.
    VoStorageOpRef kept;
    DoRead(*device, "big.bin", 0, 0, 10, false, kept);
    EXPECT_EQ(device->getOpenCount(), 1u);
    device.reset();
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);
}

// Paths that would leave the root, or be cut into another name, reach no file.
TEST_F(PlainDevice, HostilePathsAreRefused) {
    DevicePtr device = Make("C:\\Game\\tree\\nested", true);
    const std::string longName(300, 'x');
    struct Case {
        std::string path;
        VOerrno code;
    };
    const Case cases[] = {
        {"..", VO_EINVAL},
        {"../small.bin", VO_EINVAL},
        {"deeper/../../small.bin", VO_EINVAL},
        {"deeper\\..\\..\\ten.bin", VO_EINVAL},
        {longName, VO_ENAMETOOLONG},
        {"deeper/" + std::string(250, 'y'), VO_ENAMETOOLONG},
    };
    const std::vector<std::string> tree = Find();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> memory(100);
        VoBuffer buffer{memory.data(), memory.size()};
        VoStorageOpRef op = NewOp();
        device->read(c.path.c_str(), buffer, 0, 0, VoFilePriority::normal, true, op, ~0u);
        EXPECT_EQ(op->m_result, c.code);
        op = NewOp();
        device->write(c.path.c_str(), buffer, 10, VoFilePriority::normal, true, op, ~0u);
        EXPECT_EQ(op->m_result, c.code);
        op = NewOp();
        device->rm(c.path.c_str(), op, ~0u);
        EXPECT_EQ(op->m_result, c.code);
        VoStorageDirectory directory(pool);
        op = NewOp();
        device->dir(c.path.c_str(), directory, op, ~0u);
        EXPECT_EQ(op->m_result, c.code);
    }
    EXPECT_EQ(Find(), tree);
}

}  // namespace
