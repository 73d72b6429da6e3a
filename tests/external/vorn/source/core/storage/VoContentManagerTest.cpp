#include "core/storage/VoContentManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/WinBase.h"
#include "core/storage/VoContentHandlerDummy.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "external/vorn/source/core/storage/TestContent.h"

using namespace vorn;
using tztest::ContentFolderTest;
using tztest::sharedContent;

namespace {

// ---- ids and paths ----------------------------------------------------------------

TEST(VoContentID, BuiltInAndCreatedIds) {
    const struct {
        Content::Type kind;
        const char* name;
    } builtIns[] = {{Content::Disc, "0"}, {Content::Patch, "1"}, {Content::Installed, "3"}};
    for (const auto& b : builtIns) {
        const VoContentID id = VoContentID::builtIn(b.kind);
        EXPECT_STREQ(id.getName(), b.name);
        EXPECT_EQ(id.getNumber(), static_cast<std::int32_t>(b.kind));
    }
    EXPECT_TRUE(VoContentID().isEmpty());
    EXPECT_EQ(VoContentID().getNumber(), -1);
    EXPECT_EQ(VoContentID::create("").getNumber(), 5381);

    // djb2 over signed characters, wrapping at 32 bits, from Python.
    const std::string names[] = {"download", "a", "caf\xc3\xa9", std::string(40, 'z')};
    for (const std::string& name : names) {
        const std::string stored = name.substr(0, 31);
        std::string hex;
        for (unsigned char c : stored) hex += testsupport::Hex(&c, 1);
        const std::string script =
            "h=5381\nfor b in bytes.fromhex('" + hex +
            "'):\n    h=(h*33+(b-256 if b>127 else b))&0xffffffff\nprint(h-2**32 if h>=2**31 else h)";
        bool ok = false;
        const std::string expected = testsupport::RunCommand("python3 -c \"" + script + "\"", &ok);
        ASSERT_TRUE(ok);
        const VoContentID id = VoContentID::create(name.c_str());
        EXPECT_EQ(id.getNumber(), std::stol(expected)) << name;
        EXPECT_EQ(std::string(id.getName()), stored);
    }
    EXPECT_EQ(VoContentID::create("a"), VoContentID::create("a"));
    EXPECT_NE(VoContentID::create("a"), VoContentID("a", 0));
}

TEST(VoContentID, ReadStopsAtTheTerminatorAndTheLength) {
    const std::string longName(40, 'n');
    const std::string longText = "0000000f" + longName;
    const struct {
        const char* text;
        std::uint32_t length;
        std::int32_t taken;
        std::int32_t number;
        const char* name;
    } cases[] = {
        {"0000000aabc", 11, 11, 10, "abc"},
        {"0000000aabc", 10, 10, 10, "ab"},      // the length ends the name
        {"0000000aabc", 100, 11, 10, "abc"},    // the terminator ends it
        {"FFFFFFFFx", 9, 9, -1, "x"},
        {"0000002a", 8, 8, 42, ""},
        {longText.c_str(), 48, 39, 15, nullptr},  // the name is cut to 31
        {"ab", 2, -1, 0, nullptr},               // a path ending "@ab"
        {"0000000", 7, -1, 0, nullptr},
        {"0000000aabc", 7, -1, 0, nullptr},
        {"0000\0\0\0\0abc", 11, -1, 0, nullptr},  // a terminator among the digits
        {"0000000gabc", 11, -1, 0, nullptr},
        {" 000000a", 8, -1, 0, nullptr},
        {"", 0, -1, 0, nullptr},
    };
    for (const auto& c : cases) {
        VoContentID id("untouched", 7);
        VoErrnoCatch caught;
        EXPECT_EQ(VoContentID::read(c.text, c.length, id), c.taken) << c.text;
        if (c.taken < 0) {
            EXPECT_EQ(caught.m_errno, VO_EINVAL);
            EXPECT_EQ(id, VoContentID("untouched", 7));
            continue;
        }
        EXPECT_EQ(id.getNumber(), c.number) << c.text;
        EXPECT_EQ(std::string(id.getName()), c.name ? std::string(c.name) : longName.substr(0, 31)) << c.text;
    }
    VoContentID id;
    EXPECT_EQ(VoContentID::read(nullptr, 20, id), -1);
}

TEST(VoContentID, PathsFromDataStayInside) {
    for (const char* inside : {"", "a", "a/b.bin", "a\\b", "..a", "a..", "a/./b", "a/...", "x/..y"})
        EXPECT_TRUE(voContentPathStaysInside(inside)) << inside;
    for (const char* outside : {"..", "../a", "a/..", "a/../b", "a\\..\\b", "/a", "\\a", "C:a", "c:\\a", "//x"})
        EXPECT_FALSE(voContentPathStaysInside(outside)) << outside;
    EXPECT_FALSE(voContentPathStaysInside(nullptr));
}

// ---- the manager ---------------------------------------------------------------------

TEST(VoContentManager, SettersAndJobsAnswerAsTheStateAllows) {
    VoContentManager& shared = sharedContent().manager;
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoContentFileHandlerConstructorDummy dummy;
    tztest::TestDownloadedConstructor downloaded(sharedContent().downloaded);

    VoContentManager fresh(pool, pool, pool);
    EXPECT_EQ(fresh.setFileHandlerConstructor(static_cast<Content::Type>(4), dummy), VO_EINVAL);
    EXPECT_EQ(fresh.setFileHandlerConstructor(Content::Patch, dummy), VO_EOK);
    EXPECT_EQ(fresh.setFileErrorHandler(nullptr, static_cast<Content::Type>(4)), VO_EINVAL);
    EXPECT_EQ(fresh.findDownloadedContent(), VO_EPERM);
    EXPECT_EQ(fresh.getFileHandler(static_cast<Content::Type>(7)), nullptr);
    VOerrno result = VO_EDOOFUS;
    EXPECT_EQ(fresh.waitForResult(result, 0), VO_EOK);  // no job yet: the signal is up
    // Not initialised: nothing can be opened, not even the disc.
    VoContentFileHandleRef handle;
    EXPECT_EQ(fresh.open("x", VoContentID::builtIn(Content::Disc), handle, 0), VO_EPERM);
    // Only the first manager to initialise may.
    EXPECT_EQ(fresh.initialise(), VO_EPERM);

    EXPECT_EQ(shared.initialise(), VO_EALREADY);
    EXPECT_EQ(shared.setFileHandlerConstructor(Content::Patch, dummy), VO_EPERM);
    EXPECT_EQ(shared.setDownloadedContentHandlerConstructor(downloaded), VO_EPERM);
    EXPECT_EQ(shared.setFileErrorHandler(nullptr, Content::Disc), VO_EOK);
    EXPECT_EQ(VoContentManager::s_contentManager, &shared);

    const int before = sharedContent().downloaded.findCalls();
    EXPECT_EQ(shared.findDownloadedContent(), VO_EOK);
    EXPECT_EQ(shared.waitForResult(result, VO_INFINITE), VO_EOK);
    EXPECT_EQ(result, VO_EALREADY);  // the handler's findContent answer
    EXPECT_EQ(sharedContent().downloaded.findCalls(), before + 1);
}

TEST(VoContentManager, KindsRootsAndStates) {
    VoContentManager& manager = sharedContent().manager;
    const VoContentID disc = VoContentID::builtIn(Content::Disc);
    const VoContentID patch = VoContentID::builtIn(Content::Patch);
    const VoContentID installed = VoContentID::builtIn(Content::Installed);
    EXPECT_EQ(manager.getContentType(disc), Content::Disc);
    EXPECT_EQ(manager.getContentType(patch), Content::Patch);
    EXPECT_EQ(manager.getContentType(installed), Content::Installed);
    for (const VoContentID& other : {VoContentID(), VoContentID("0", 1), VoContentID("2", 2), VoContentID::create("x")})
        EXPECT_EQ(manager.getContentType(other), Content::Downloaded) << other.getName();

    VoContentID id("unchanged", 9);
    EXPECT_EQ(manager.getDiscContentID(id), VO_EOK);
    EXPECT_EQ(id, disc);
    EXPECT_EQ(manager.getPatchContentID(id), VO_EINVAL);
    EXPECT_EQ(manager.getInstalledContentID(id), VO_EINVAL);
    EXPECT_EQ(id, disc);

    std::uint32_t state = 7;
    EXPECT_EQ(manager.getContentState(disc, state), VO_EOK);
    EXPECT_EQ(state, 1u);
    EXPECT_EQ(manager.getContentState(patch, state), VO_EOK);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(manager.getContentState(installed, state), VO_EOK);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(manager.getContentState(VoContentID::create("nobody"), state), VO_ENOENT);

    // The disc's root is the executable's folder.
    char module[260];
    const Tovrash::DWORD length = Tovrash::GetModuleFileNameA(nullptr, module, sizeof module);
    ASSERT_GT(length, 0u);
    std::string folder(module, length);
    folder = folder.substr(0, folder.find_last_of("\\/"));
    EXPECT_EQ(std::string(manager.getDiscContentRootPath()), folder);
    EXPECT_EQ(std::string(manager.getContentRootPath(disc)), folder);
    EXPECT_EQ(manager.getPatchContentRootPath(), nullptr);
    EXPECT_EQ(manager.getInstalledContentRootPath(), nullptr);

    // Patch, installed and downloaded placeholders: the files of patch and
    // installed content are never reached.
    VoContentFileHandleRef handle;
    VoContentFindHandleRef find;
    VoContentLibraryHandleRef library;
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    for (const VoContentID& refused : {VoContentID(), patch, installed}) {
        EXPECT_EQ(manager.open("a", refused, handle, 0), VO_EINVAL);
        EXPECT_EQ(manager.findFirstEntry("", refused, find, entry), VO_EINVAL);
        EXPECT_EQ(manager.loadLibrary("a", refused, library), VO_EINVAL);
    }
    EXPECT_EQ(manager.findNextEntry(find, entry), VO_EINVAL);
    EXPECT_EQ(manager.getFileHandler(Content::Patch)->open("a", patch, handle, 0), VO_ENOSYS);
    EXPECT_EQ(manager.getNumTicksSinceLastAccess(Content::Patch), 0);
}

TEST(VoContentManager, DirectoryEntriesJoinDirectoryAndName) {
    VoContentManager& manager = sharedContent().manager;
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    ASSERT_EQ(manager.setDirectoryEntryInfo(entry, "a/b", "c.bin", '\\', Content::DirectoryEntry::File, 12), VO_EOK);
    EXPECT_STREQ(entry.m_path.c_str(), "a/b\\c.bin");
    EXPECT_STREQ(entry.m_name, "c.bin");
    EXPECT_EQ(entry.m_size, 12u);
    ASSERT_EQ(manager.setDirectoryEntryInfo(entry, "", "d", '/', Content::DirectoryEntry::Directory, 0), VO_EOK);
    EXPECT_STREQ(entry.m_path.c_str(), "d");
    EXPECT_EQ(entry.m_name, entry.m_path.c_str());
    EXPECT_EQ(entry.m_type, Content::DirectoryEntry::Directory);

    vorn::test::FailingPool failing;
    VoContentDirectoryEntry starved(failing);
    failing.failAfter(0);
    EXPECT_EQ(manager.setDirectoryEntryInfo(starved, "a", "b", '\\', Content::DirectoryEntry::File, 1), VO_ENOMEM);
}

// A failed initialisation destroys what it made; the disc handler, given
// back, is refused to every later manager. Run in a process of its own.
TEST(VoContentManagerDeathTest, TheDiscHandlerServesOneManagerPerProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VoIAllocPool& pool = *VoMemorySystem::getSingleton();
            class Failing final : public VoIContentFileHandlerConstructor {
            public:
                VOerrno createFileHandler(VoIContentManagerHandlerInterface&, VoIContentFileHandler*& out) const override {
                    out = nullptr;
                    return VO_EIO;
                }
                VOerrno destroyFileHandler(VoIContentManagerHandlerInterface&, VoIContentFileHandler*) const override {
                    return VO_EOK;
                }
            } failing;
            bool good = true;
            {
                VoContentManager first(pool, pool, pool);
                first.setFileHandlerConstructor(Content::Installed, failing);
                VOerrno result = VO_EOK;
                good &= first.initialise() == VO_EOK && first.waitForResult(result, 0) == VO_EOK && result == VO_EIO;
                good &= !first.isInitialised() && first.getDiscContentHandler() == nullptr &&
                        first.getFileHandler(Content::Disc) == nullptr;
                // The disc handler went back: even this manager cannot have it again.
                good &= first.initialise() == VO_EOK && first.waitForResult(result, 0) == VO_EOK && result == VO_EPERM;
            }
            VoContentManager second(pool, pool, pool);
            VOerrno result = VO_EOK;
            good &= second.initialise() == VO_EOK && second.waitForResult(result, 0) == VO_EOK && result == VO_EPERM;
            std::exit(good ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- the Win32 file handler over a real tree ------------------------------------------------------

std::string pythonRead(const std::string& path, std::uint64_t offset, std::uint64_t size) {
    bool ok = false;
    const std::string hex = testsupport::RunCommand(
        "python3 -c \"import sys\nwith open(sys.argv[1],'rb') as f:\n f.seek(" + std::to_string(offset) +
            ")\n sys.stdout.write(f.read(" + std::to_string(size) + ").hex())\" '" + path + "'",
        &ok);
    EXPECT_TRUE(ok);
    const std::vector<std::uint8_t> bytes = testsupport::FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

class ContentFiles : public ContentFolderTest {
protected:
    // Opens, reads and waits on this thread; the bytes, or the failing code
    // as text.
    std::string readThrough(const char* path, std::uint64_t offset, std::uint32_t size, VOerrno* outcome = nullptr) {
        VoContentFileHandleRef handle;
        const VOerrno opened = manager().open(path, id, handle, 0);
        if (opened != VO_EOK) return "open " + std::to_string(opened);
        VoIContentFileHandler& handler = *handle->getFileHandler();
        std::vector<std::uint8_t> buffer(size + 1, 0xEE);
        std::uint32_t bytes = 0xFFFFFFFF;
        if (VOerrno issued = handler.read(handle, buffer.data(), offset, size, &bytes)) return "read " + std::to_string(issued);
        VOerrno result = VO_EDOOFUS;
        EXPECT_EQ(handler.waitForResult(handle, result, VO_INFINITE), VO_EOK);
        EXPECT_EQ(buffer[size], 0xEE) << "nothing is written past the request";
        if (outcome) *outcome = result;
        if (result != VO_EOK) return "result " + std::to_string(result);
        return std::string(buffer.begin(), buffer.begin() + bytes);
    }

    std::uint64_t filesInUse() const { return VoContentHandleAllocatorWin32::get().getFileHandlesInUse(); }
};

TEST_F(ContentFiles, ReadsEqualPythonsOverATree) {
    std::string data;
    for (int i = 0; i < 70000; ++i) data += static_cast<char>((i * 7919) >> 3);
    write("data/nested/deep/blob.bin", data);
    write("data/with blanks/a file.txt", "blank names");
    write("readonly.bin", "frozen");
    ASSERT_EQ(std::system(("chmod a-w '" + Native("readonly.bin") + "'").c_str()), 0);
    // Sparse, past 4 GiB, with markers that only a 64-bit offset reaches.
    const std::string big = Native("big.bin");
    ASSERT_EQ(std::system(("truncate -s 5G '" + big + "' && printf HIGHMARK | dd of='" + big +
                           "' bs=1 seek=4294967300 conv=notrunc status=none && printf LOW | dd of='" + big +
                           "' bs=1 seek=4 conv=notrunc status=none")
                              .c_str()),
              0);

    const struct {
        const char* path;
        const char* native;
        std::uint64_t offset;
        std::uint32_t size;
    } reads[] = {
        {"data/nested/deep/blob.bin", "data/nested/deep/blob.bin", 0, 70000},
        {"Data\\Nested/DEEP\\Blob.BIN", "data/nested/deep/blob.bin", 4097, 30000},  // lowered, either separator
        {"data/nested/deep/blob.bin", "data/nested/deep/blob.bin", 65536, 4464},
        {"data/with blanks/a file.txt", "data/with blanks/a file.txt", 0, 11},
        {"readonly.bin", "readonly.bin", 2, 4},
        {"big.bin", "big.bin", 4294967296ull, 16},
        {"big.bin", "big.bin", 0, 16},
    };
    for (const auto& r : reads)
        EXPECT_EQ(readThrough(r.path, r.offset, r.size), pythonRead(Native(r.native), r.offset, r.size)) << r.path;

    // Sizes as the system has them.
    VoContentFileHandleRef handle;
    ASSERT_EQ(manager().open("big.bin", id, handle, 0), VO_EOK);
    EXPECT_TRUE(handle->isValid());
    EXPECT_EQ(handle->getFileSize(), 5ull << 30);
    handle = nullptr;

    // A read that reaches past the end delivers what is there.
    EXPECT_EQ(readThrough("readonly.bin", 3, 100), "zen");
    // One at the end completes with nothing: a zero-byte read is an error.
    VOerrno outcome = VO_EOK;
    EXPECT_EQ(readThrough("readonly.bin", 6, 10, &outcome).rfind("result", 0), 0u);
    EXPECT_EQ(outcome, VO_EIO);
    EXPECT_EQ(filesInUse(), 0u);
}

TEST_F(ContentFiles, HostileAndMissingPathsAreRefused) {
    write("inside.bin", "in");
    write("sub/x.bin", "x");
    const std::string longName(300, 'a');
    const struct {
        const char* path;
        VOerrno code;
    } cases[] = {
        {"..", VO_EINVAL},
        {"/..", VO_EINVAL},
        {"sub/../inside.bin", VO_EINVAL},
        {"sub\\..\\..\\etc", VO_EINVAL},
        {"/inside.bin", VO_EINVAL},
        {"\\inside.bin", VO_EINVAL},
        {"C:\\Game\\inside.bin", VO_EINVAL},
        {longName.c_str(), VO_ENAMETOOLONG},
        {"missing.bin", VO_ENOENT},
        {"nowhere/missing.bin", VO_ENOENT},
        {"", VO_EIO},  // the root folder itself is no file
        {"sub", VO_EIO},
    };
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    for (const auto& c : cases) {
        VoContentFileHandleRef handle;
        EXPECT_EQ(manager().open(c.path, id, handle, 0), c.code) << c.path;
        EXPECT_FALSE(handle) << c.path;
        if (c.code == VO_EINVAL) {
            VoContentFindHandleRef find;
            VoContentLibraryHandleRef library;
            EXPECT_EQ(manager().findFirstEntry(c.path, id, find, entry), VO_EINVAL) << c.path;
            EXPECT_EQ(manager().loadLibrary(c.path, id, library), VO_EINVAL) << c.path;
            // Also when the file handler is asked directly.
            EXPECT_EQ(manager().getFileHandler(Content::Downloaded)->open(c.path, id, handle, 0), VO_EINVAL);
        }
    }
    // Unavailable and unknown content.
    content().downloaded.setRoot(name, "C:\\Game", false);
    VoContentFileHandleRef handle;
    EXPECT_EQ(manager().open("inside.bin", id, handle, 0), VO_EINVAL);
    EXPECT_EQ(manager().open("inside.bin", VoContentID::create("unknown"), handle, 0), VO_ENOENT);
    EXPECT_EQ(content().downloaded.listLocks(), 0);
    EXPECT_EQ(content().downloaded.mountLocks(), 0);
    EXPECT_EQ(filesInUse(), 0u);
}

TEST_F(ContentFiles, OneReadInFlightPerHandleAndWaitsSeeOnlyTheirOwn) {
    std::string big(32 << 20, 'b');
    write("big.bin", big);
    write("small.bin", "tiny");
    VoContentFileHandleRef large, small;
    ASSERT_EQ(manager().open("big.bin", id, large, 0), VO_EOK);
    ASSERT_EQ(manager().open("small.bin", id, small, 0), VO_EOK);
    VoIContentFileHandler& handler = *large->getFileHandler();
    std::vector<std::uint8_t> a(big.size()), b(16);
    std::uint32_t aBytes = 0, bBytes = 0;
    // The small read goes first and its routine waits, queued, before the
    // large read is issued.
    ASSERT_EQ(handler.read(small, b.data(), 0, 16, &bBytes), VO_EOK);
    Tovrash::Sleep(50);
    ASSERT_EQ(handler.read(large, a.data(), 0, static_cast<std::uint32_t>(a.size()), &aBytes), VO_EOK);
    // No alertable wait has run yet: the read is still in flight.
    EXPECT_EQ(handler.read(large, a.data(), 0, 16, &aBytes), VO_EBUSY);
    EXPECT_EQ(handler.getNumTicksSinceLastAccess(), 0) << "reads in flight are accesses";

    // The small read's routine may run inside the large one's wait; that
    // wait still ends only with its own read.
    VOerrno result = VO_EDOOFUS;
    ASSERT_EQ(handler.waitForResult(large, result, VO_INFINITE), VO_EOK);
    EXPECT_EQ(result, VO_EOK);
    EXPECT_EQ(aBytes, big.size());
    EXPECT_EQ(std::string(a.begin(), a.end()), big);
    EXPECT_EQ(small->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(bBytes, 4u);

    // Nothing in flight: a caller's raised signal comes first; else the
    // completion (index 0xFFFFFFFF).
    VoSignal raised(false, true), lowered(false, false);
    const VoSignal* signals[] = {&lowered, &raised};
    std::uint32_t index = 7;
    EXPECT_EQ(handler.waitForResultOrSignal(small, result, signals, 2, index, 0), VO_EOK);
    EXPECT_EQ(index, 1u);
    ASSERT_EQ(handler.read(small, b.data(), 1, 16, &bBytes), VO_EOK);
    result = VO_EDOOFUS;
    EXPECT_EQ(handler.waitForResultOrSignal(small, result, signals, 1, index, VO_INFINITE), VO_EOK);
    EXPECT_EQ(index, 0xFFFFFFFFu);
    EXPECT_EQ(result, VO_EOK);
    EXPECT_EQ(bBytes, 3u);
    EXPECT_EQ(handler.waitForResultOrSignal(small, result, signals, 64, index, 0), VO_EINVAL);
    EXPECT_EQ(handler.cancel(small), VO_EOK);
    EXPECT_GE(handler.getNumTicksSinceLastAccess(), 0);
}

TEST_F(ContentFiles, AHandleDroppedMidReadIsKeptUntilItsRoutineRan) {
    write("big.bin", std::string(16 << 20, 'q'));
    const std::uint64_t before = filesInUse();
    std::vector<std::uint8_t> destination(16 << 20);
    auto* bytes = new std::uint32_t(0);
    {
        VoContentFileHandleRef handle;
        ASSERT_EQ(manager().open("big.bin", id, handle, 0), VO_EOK);
        ASSERT_EQ(handle->getFileHandler()->read(handle, destination.data(), 0, 16 << 20, bytes), VO_EOK);
    }
    // The reader and the place of its count are gone; AddressSanitizer
    // reports any write into them.
    delete bytes;
    EXPECT_EQ(filesInUse(), before + 1) << "the read holds its handle";
    for (int i = 0; i < 2000 && filesInUse() != before; ++i) Tovrash::SleepEx(5, TRUE);
    EXPECT_EQ(filesInUse(), before) << "the routine let go of it";
}

TEST_F(ContentFiles, FullHandlePoolsRefuseAndRecover) {
    write("f.bin", "f");
    std::vector<VoContentFileHandleRef> files(VoContentHandleAllocatorWin32::kFileHandles);
    for (auto& file : files) ASSERT_EQ(manager().open("f.bin", id, file, 0), VO_EOK);
    VoContentFileHandleRef extra;
    EXPECT_EQ(manager().open("f.bin", id, extra, 0), VO_EMFILE);
    EXPECT_FALSE(extra);
    files.back() = nullptr;
    EXPECT_EQ(manager().open("f.bin", id, extra, 0), VO_EOK);
    extra = nullptr;
    files.clear();
    EXPECT_EQ(filesInUse(), 0u);

    write("dir/a", "a");
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    std::vector<VoContentFindHandleRef> finds(VoContentHandleAllocatorWin32::kFindHandles);
    for (auto& find : finds) ASSERT_EQ(manager().findFirstEntry("dir", id, find, entry), VO_EOK);
    EXPECT_EQ(content().downloaded.mountLocks(), 4) << "each live search keeps its content mounted";
    VoContentFindHandleRef fifth;
    EXPECT_EQ(manager().findFirstEntry("dir", id, fifth, entry), VO_EMFILE);
    EXPECT_EQ(content().downloaded.mountLocks(), 4) << "the refused search gave its mount back";
    finds[0] = nullptr;
    EXPECT_EQ(manager().findFirstEntry("dir", id, fifth, entry), VO_EOK);
    fifth = nullptr;
    finds.clear();
    EXPECT_EQ(content().downloaded.mountLocks(), 0);
    EXPECT_EQ(content().downloaded.listLocks(), 0);
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFindHandlesInUse(), 0u);
}

TEST_F(ContentFiles, SearchesListWhatScandirSees) {
    write("data/a.bin", std::string(1234, 'a'));
    write("data/b c.txt", "bc");
    write("data/sub/inner.bin", "i");
    write("data/sub2/x", "");
    ASSERT_EQ(std::system(("mkdir -p '" + Native("empty") + "'").c_str()), 0);

    bool ok = false;
    const std::string expected = testsupport::RunCommand(
        "python3 -c \"import os,sys\nfor e in sorted(os.scandir(sys.argv[1]),key=lambda e:e.name): "
        "print(e.name, 3 if e.is_dir() else 1, 0 if e.is_dir() else e.stat().st_size)\" '" +
            Native("data") + "'",
        &ok);
    ASSERT_TRUE(ok);

    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    VoContentFindHandleRef find;
    std::vector<std::string> seen;
    VOerrno result = manager().findFirstEntry("data", id, find, entry);
    while (result == VO_EOK) {
        EXPECT_EQ(std::string(entry.m_path.c_str()), "data\\" + std::string(entry.m_name));
        seen.push_back(std::string(entry.m_name) + " " + std::to_string(entry.m_type) + " " +
                       std::to_string(entry.m_size));
        EXPECT_EQ(manager().getNumTicksSinceLastAccess(Content::Downloaded), 0) << "a live search is an access";
        result = manager().findNextEntry(find, entry);
    }
    EXPECT_EQ(result, VO_ENOENT);
    std::sort(seen.begin(), seen.end());
    std::string listed;
    for (const std::string& line : seen) listed += line + "\n";
    EXPECT_EQ(listed, expected);
    find = nullptr;

    // An empty folder has nothing but "." and "..": the first search ends.
    EXPECT_EQ(manager().findFirstEntry("empty", id, find, entry), VO_ENOENT);
    EXPECT_FALSE(find);
    // A failed search ends its access at once: the idle time runs on.
    EXPECT_EQ(manager().findFirstEntry("missing", id, find, entry), VO_ENOENT);
    const std::int64_t idle = manager().getNumTicksSinceLastAccess(Content::Downloaded);
    Tovrash::Sleep(5);
    EXPECT_GT(manager().getNumTicksSinceLastAccess(Content::Downloaded), idle);
    EXPECT_EQ(content().downloaded.mountLocks(), 0);
}

TEST_F(ContentFiles, LoadsALibraryBuiltByGcc) {
    const std::string source = mFolder + "/answer.c";
    std::ofstream(source) << "int answer(void) { return 42; }\n";
    ASSERT_EQ(std::system(("mkdir -p '" + Native("lib") + "'").c_str()), 0);
    bool ok = false;
    testsupport::RunCommand("gcc -shared -fPIC -o '" + Native("lib/answer.so") + "' '" + source + "' 2>&1", &ok);
    ASSERT_TRUE(ok);

    VoContentLibraryHandleRef library;
    ASSERT_EQ(manager().loadLibrary("lib/answer.so", id, library), VO_EOK);
    const Tovrash::HMODULE module = static_cast<VoContentLibraryHandleWin32*>(library.get())->getModule();
    ASSERT_NE(module, nullptr);
    auto answer = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(Tovrash::GetProcAddress(module, "answer")));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    // 32 libraries at once; the 33rd is refused until one goes.
    std::vector<VoContentLibraryHandleRef> more(VoContentHandleAllocatorWin32::kLibraryHandles - 1);
    for (auto& handle : more) ASSERT_EQ(manager().loadLibrary("lib/answer.so", id, handle), VO_EOK);
    VoContentLibraryHandleRef extra;
    EXPECT_EQ(manager().loadLibrary("lib/answer.so", id, extra), VO_EMFILE);
    more.clear();
    library = nullptr;
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getLibraryHandlesInUse(), 0u);
    EXPECT_EQ(Tovrash::GetModuleHandleW(u"answer.so"), nullptr) << "every reference was given back";
}

TEST_F(ContentFiles, HandlesOutliveTheirHandler) {
    write("f.bin", "outlived");
    write("d/e", "e");
    VoContentFileHandlerConstructorWin32 constructor;
    VoIContentManagerHandlerInterface& face = manager().handlerInterface();
    VoIContentFileHandler* handler = nullptr;
    ASSERT_EQ(constructor.createFileHandler(face, handler), VO_EOK);
    VoContentFileHandleRef handle;
    VoContentFindHandleRef find;
    VoContentDirectoryEntry entry(*VoMemorySystem::getSingleton());
    ASSERT_EQ(handler->open("f.bin", id, handle, 0), VO_EOK);
    ASSERT_EQ(handler->findFirstEntry("d", id, find, entry), VO_EOK);
    ASSERT_EQ(constructor.destroyFileHandler(face, handler), VO_EOK);

    EXPECT_EQ(content().downloaded.mountLocks(), 0) << "the search ended with its handler";
    EXPECT_FALSE(find->isValid());
    EXPECT_EQ(handle->getFileHandler(), nullptr);
    EXPECT_EQ(handle->getFileSize(), 8u);
    std::uint8_t bytes[8];
    EXPECT_EQ(manager().getFileHandler(Content::Downloaded)->read(handle, bytes, 0, 8, nullptr), VO_EINVAL);
    EXPECT_EQ(manager().findNextEntry(find, entry), VO_EINVAL);
    handle = nullptr;
    find = nullptr;
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFileHandlesInUse(), 0u);
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFindHandlesInUse(), 0u);
}

// Reads complete through routines on the thread that issued them, in its
// alertable waits; several threads read at once.
TEST_F(ContentFiles, ThreadsCollectTheirOwnCompletions) {
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        std::string bytes;
        for (int j = 0; j < 100000; ++j) bytes += static_cast<char>('a' + (i + j) % 26);
        files.push_back(bytes);
        write("t" + std::to_string(i) + ".bin", bytes);
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const std::string path = "t" + std::to_string(t) + ".bin";
            for (int round = 0; round < 20; ++round) {
                VoContentFileHandleRef handle;
                if (manager().open(path.c_str(), id, handle, 0) != VO_EOK) {
                    ++failures[t];
                    continue;
                }
                std::vector<std::uint8_t> buffer(4096);
                std::uint32_t bytes = 0;
                const std::uint64_t offset = static_cast<std::uint64_t>(round) * 4000;
                VoIContentFileHandler& handler = *handle->getFileHandler();
                VOerrno result = VO_EDOOFUS;
                if (handler.read(handle, buffer.data(), offset, 4096, &bytes) != VO_EOK ||
                    (round % 2 ? handle->wait(VO_INFINITE) : handler.waitForResult(handle, result, VO_INFINITE)) !=
                        VO_EOK ||
                    std::string(buffer.begin(), buffer.begin() + bytes) != files[t].substr(offset, 4096))
                    ++failures[t];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFileHandlesInUse(), 0u);
}

}  // namespace
