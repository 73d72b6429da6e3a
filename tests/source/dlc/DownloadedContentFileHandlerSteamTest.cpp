// Files of mounted downloaded content, read through the global storage
// manager from a test device mounted where a package's root path points.

#include "dlc/DownloadedContentFileHandlerSteam.h"
#include "dlc/DownloadedFileErrorHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"
#include "global/VoGlobalStorageManager.h"
#include "source/dlc/DlcTestSupport.h"

namespace {

using namespace vorn;
using game::DownloadedContentFileHandlerConstructorSteam;
using game::DownloadedContentFileHandlerSteam;
using game::DownloadedContentHandleAllocatorSteam;

// Leaves reads running while `hold` is set, so that a second read finds the
// first still under way.
class HoldingDevice : public tztest::TestStorageDevice {
public:
    using TestStorageDevice::TestStorageDevice;
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool wait, VoStorageOpRef& op, std::uint32_t value) override {
        if (!hold) return TestStorageDevice::read(path, buffer, offset, length, priority, wait, op, value);
        held.push_back(op);
        return VO_EOK;
    }
    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override {
        TestStorageDevice::cancel(op, value);
        if (op && !op->hasEnded()) op->complete(VO_ECANCELED, 0);
        return VO_EOK;
    }
    bool hold = false;
    std::vector<VoStorageOpRef> held;
};

class HoldingRegister : public VoStorageDeviceRegister {
public:
    HoldingRegister() : VoStorageDeviceRegister("dlcholding", false) {}
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override {
        void* memory = params.pool->allocate(sizeof(HoldingDevice), alignof(HoldingDevice));
        return memory ? new (memory) HoldingDevice(static_cast<const tztest::TestStorageParams&>(params)) : nullptr;
    }
};
HoldingRegister g_holdingRegister;

class DownloadedFileTest : public testing::Test {
protected:
    void SetUp() override {
        VoGlobalStorageManager::initialise(*VoMemorySystem::getSingleton(), true);
        ASSERT_NE(storage(), nullptr);
        tztest::TestStorageParams params(VoMemorySystem::getSingleton(), "dlcholding");
        params.files = {{"pkg/a.bin", std::string(70000, 'a')},
                        {"pkg/b.bin", "bee"},
                        {"pkg/sub/c.bin", "sea"},
                        {"pkg/sub/deeper/d.bin", "d"}};
        ASSERT_EQ(storage()->mount("/dltest/", params, false, false, m_mount, 0), VO_EOK);
        device = static_cast<HoldingDevice*>(m_mount->device);
        manager.roots["pkg"] = "/dltest/pkg";
        VoIContentFileHandler* created = nullptr;
        ASSERT_EQ(constructor.createFileHandler(manager, created), VO_EOK);
        handler = static_cast<DownloadedContentFileHandlerSteam*>(created);
    }
    void TearDown() override {
        device->hold = false;
        for (VoStorageOpRef& op : device->held)
            if (!op->hasEnded()) op->complete(VO_ECANCELED, 0);
        device->held.clear();
        EXPECT_EQ(constructor.destroyFileHandler(manager, handler), VO_EOK);
        EXPECT_EQ(storage()->unmount(m_mount, 0), VO_EOK);
    }
    static VoStorageManager* storage() { return VoGlobalStorageManager::it(); }

    dltest::FakeContentManager manager;
    DownloadedContentFileHandlerConstructorSteam constructor;
    DownloadedContentFileHandlerSteam* handler = nullptr;
    const VoStorageManager::Mount* m_mount = nullptr;
    HoldingDevice* device = nullptr;
    const VoContentID pkg = VoContentID::create("pkg");
};

TEST_F(DownloadedFileTest, OpenFindsTheFileWithOrWithoutLeadingSlash) {
    VoContentFileHandleRef slash, plain, missing, unknown;
    ASSERT_EQ(handler->open("/sub/c.bin", pkg, slash, 0), VO_EOK);
    ASSERT_EQ(handler->open("sub/c.bin", pkg, plain, 0), VO_EOK);
    EXPECT_TRUE(slash->isValid());
    EXPECT_EQ(slash->getFileSize(), 3u);
    EXPECT_EQ(plain->getFileSize(), 3u);
    EXPECT_EQ(device->seen[0], device->seen[1]);
    EXPECT_EQ(slash->getFileHandler(), handler);
    // A missing file leaves an invalid handle in the reference.
    EXPECT_EQ(handler->open("nope.bin", pkg, missing, 0), VO_ENOENT);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->isValid());
    // Content without a root path.
    EXPECT_EQ(handler->open("a.bin", VoContentID::create("other"), unknown, 0), VO_EINVAL);
    EXPECT_FALSE(unknown);
    VoContentLibraryHandleRef library;
    EXPECT_EQ(handler->loadLibrary("x.dll", pkg, library), VO_ENOSYS);
}

TEST_F(DownloadedFileTest, ThirtyTwoFilesAtOnce) {
    const std::uint64_t before = DownloadedContentHandleAllocatorSteam::get().getFileHandlesInUse();
    std::vector<VoContentFileHandleRef> open(DownloadedContentHandleAllocatorSteam::kFileHandles - before);
    for (VoContentFileHandleRef& handle : open) ASSERT_EQ(handler->open("b.bin", pkg, handle, 0), VO_EOK);
    VoContentFileHandleRef extra;
    EXPECT_EQ(handler->open("b.bin", pkg, extra, 0), VO_EMFILE);
    EXPECT_FALSE(extra);
    open.back() = nullptr;
    EXPECT_EQ(handler->open("b.bin", pkg, extra, 0), VO_EOK);
    open.clear();
    extra = nullptr;
    EXPECT_EQ(DownloadedContentHandleAllocatorSteam::get().getFileHandlesInUse(), before);
}

TEST_F(DownloadedFileTest, ReadsAtBlockOffsetsOneAtATime) {
    VoContentFileHandleRef file;
    ASSERT_EQ(handler->open("a.bin", pkg, file, 0), VO_EOK);
    std::vector<std::uint8_t> buffer(32768);
    std::uint32_t bytes = 0;
    EXPECT_EQ(handler->read(file, buffer.data(), 1000, 100, &bytes), VO_EINVAL);
    ASSERT_EQ(handler->read(file, buffer.data(), 0, 32768, &bytes), VO_EOK);
    VOerrno result = VO_EDOOFUS;
    EXPECT_EQ(handler->waitForResult(file, result, VO_INFINITE), VO_EOK);
    EXPECT_EQ(result, VO_EOK);
    EXPECT_EQ(bytes, 32768u);
    EXPECT_EQ(buffer[0], 'a');
    // The next read continues the same transfer at block 1.
    ASSERT_EQ(handler->read(file, buffer.data(), 32768, 32768, &bytes), VO_EOK);
    EXPECT_EQ(handler->waitForResult(file, result, VO_INFINITE), VO_EOK);
    EXPECT_EQ(result, VO_EOK);
    EXPECT_TRUE(device->lastPrevious);

    // A read still under way refuses the next one and reports itself pending.
    VoContentFileHandleRef second;
    ASSERT_EQ(handler->open("a.bin", pkg, second, 0), VO_EOK);
    device->hold = true;
    ASSERT_EQ(handler->read(second, buffer.data(), 0, 100, &bytes), VO_EOK);
    EXPECT_EQ(handler->read(second, buffer.data(), 32768, 100, &bytes), VO_EBUSY);
    EXPECT_EQ(second->poll(), VO_ETIMEDOUT);
    const VoSignal never(false, false);
    const VoSignal* signals[] = {&never};
    std::uint32_t index = 7;
    result = VO_EOK;
    EXPECT_EQ(handler->waitForResultOrSignal(second, result, signals, 1, index, 10), VO_ETIMEDOUT);
    EXPECT_EQ(index, 7u);
    ASSERT_EQ(device->held.size(), 1u);
    device->held[0]->complete(VO_EOK, 100);
    EXPECT_EQ(handler->waitForResultOrSignal(second, result, signals, 1, index, VO_INFINITE), VO_EOK);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(result, VO_EOK);
    EXPECT_EQ(bytes, 100u);
    EXPECT_TRUE(*second == second->getWaitableHandle());
}

TEST_F(DownloadedFileTest, ReleasingAHandleEndsItsRunningRead) {
    VoContentFileHandleRef file;
    ASSERT_EQ(handler->open("a.bin", pkg, file, 0), VO_EOK);
    std::vector<std::uint8_t> buffer(100);
    device->hold = true;
    ASSERT_EQ(handler->read(file, buffer.data(), 0, 100, nullptr), VO_EOK);
    file = nullptr;
    ASSERT_EQ(device->held.size(), 1u);
    EXPECT_TRUE(device->held[0]->hasEnded());
    EXPECT_EQ(device->cancels, 1);
}

TEST_F(DownloadedFileTest, ListingGivesFilesThenFoldersThenTheEnd) {
    // Each file's size is asked of the folder the listing looked in, also
    // when the search ends in a pattern rather than in '/'.
    for (const char* folder : {"sub/", "/sub/", "sub/*", "/sub/*"}) {
        SCOPED_TRACE(folder);
        VoContentFindHandleRef find;
        VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
        ASSERT_EQ(handler->findFirstEntry(folder, pkg, find, entry), VO_EOK);
        ASSERT_TRUE(find);
        EXPECT_TRUE(find->isValid());
        EXPECT_STREQ(entry.m_name, "c.bin");
        EXPECT_EQ(entry.m_type, Content::DirectoryEntry::File);
        EXPECT_EQ(entry.m_size, 3u);
        ASSERT_EQ(handler->findNextEntry(find, entry), VO_EOK);
        EXPECT_STREQ(entry.m_name, "deeper");
        EXPECT_EQ(entry.m_type, Content::DirectoryEntry::Directory);
        EXPECT_EQ(handler->findNextEntry(find, entry), VO_ENOENT);
    }
    {
        VoContentFindHandleRef find;
        VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
        ASSERT_EQ(handler->findFirstEntry("sub/*.bin", pkg, find, entry), VO_EOK);
        EXPECT_EQ(entry.m_size, 3u);
        EXPECT_EQ(device->lastPath, "pkg/sub/c.bin");
        EXPECT_EQ(handler->findNextEntry(find, entry), VO_ENOENT);
    }
    VoContentFindHandleRef finds[4], extra;
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    for (VoContentFindHandleRef& find : finds) ASSERT_EQ(handler->findFirstEntry("", pkg, find, entry), VO_EOK);
    EXPECT_EQ(handler->findFirstEntry("", pkg, extra, entry), VO_EMFILE);
    VoContentFindHandleRef failed;
    finds[0] = nullptr;
    EXPECT_EQ(handler->findFirstEntry("nothing/here", pkg, failed, entry), VO_ENOENT);
    EXPECT_FALSE(failed);  // cleared on failure
}

TEST_F(DownloadedFileTest, AccessAndIdleTimeAreTheDiscHandlers) {
    handler->setAccess(true);
    handler->setAccess(false);
    EXPECT_EQ(manager.access.calls, "+-");
    EXPECT_EQ(handler->getNumTicksSinceLastAccess(), 42);
    EXPECT_EQ(handler->initialise(), VO_EOK);
}

TEST_F(DownloadedFileTest, HandlesOutliveTheirHandler) {
    VoContentFileHandleRef file;
    VoContentFindHandleRef find;
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    ASSERT_EQ(handler->open("b.bin", pkg, file, 0), VO_EOK);
    ASSERT_EQ(handler->findFirstEntry("", pkg, find, entry), VO_EOK);
    VoIContentFileHandler* other = nullptr;
    ASSERT_EQ(constructor.createFileHandler(manager, other), VO_EOK);
    EXPECT_EQ(constructor.destroyFileHandler(manager, other), VO_EOK);
    EXPECT_EQ(file->getFileHandler(), handler);  // another handler's end changes nothing
    EXPECT_EQ(constructor.destroyFileHandler(manager, handler), VO_EOK);
    handler = nullptr;
    EXPECT_EQ(file->getFileHandler(), nullptr);
    EXPECT_EQ(find->getFileHandler(), nullptr);
    EXPECT_EQ(file->getFileSize(), 3u);
    VoIContentFileHandler* created = nullptr;
    ASSERT_EQ(constructor.createFileHandler(manager, created), VO_EOK);
    handler = static_cast<DownloadedContentFileHandlerSteam*>(created);
}

TEST(DownloadedFileHandlerConstructor, NoMemoryGivesNoHandler) {
    dltest::FakeContentManager manager;
    DownloadedContentFileHandlerConstructorSteam constructor;
    manager.pool.failAfter(0);
    VoIContentFileHandler* handler = reinterpret_cast<VoIContentFileHandler*>(1);
    EXPECT_EQ(constructor.createFileHandler(manager, handler), VO_ENOMEM);
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(constructor.destroyFileHandler(manager, nullptr), VO_EOK);
}

TEST(FileErrorHandlers, AnswerEveryErrorWithoutRetry) {
    game::DownloadedFileErrorHandler downloaded;
    game::PatchFileErrorHandler patch;
    for (VOerrno error : {VO_EOK, VO_EIO, VO_ENOENT, VO_ECANCELED})
        for (auto operation : {VoFileErrorHandler::Operation::open, VoFileErrorHandler::Operation::readResult}) {
            EXPECT_EQ(downloaded.handleError(error, operation, "x", 3, nullptr, 0), 0);
            EXPECT_EQ(patch.handleError(error, operation, nullptr, 0, nullptr, 0), 0);
        }
    EXPECT_EQ(downloaded.getKind(), 2);
    EXPECT_EQ(patch.getKind(), 0);
}

}  // namespace
