// Downloaded content on disc against a package table and expectations that
// a Python script computes with hashlib from the same files.

#include "dlc/DownloadedContentHandlerSteam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "source/dlc/DlcTestSupport.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"

namespace {

using namespace vorn;
using game::DownloadedContentHandlerConstructorSteam;
using game::DownloadedContentHandlerSteam;
using game::Content::ContentInfo;
using namespace vorn::DownloadedContentState;

// Opens the list to the test.
class Handler : public DownloadedContentHandlerSteam {
public:
    using DownloadedContentHandlerSteam::DownloadedContentHandlerSteam;
    // The scan merged into the list, without the mounting of the full rescan.
    VOerrno scanAndMerge() { return VoDownloadedContentHandlerCommon::findContent(); }
    const ContentInfo* info(const char* folder) const { return find(VoContentID::create(folder)); }
};

std::vector<std::uint8_t> tableOf(std::uint32_t archives, std::uint8_t files, std::size_t size) {
    std::vector<std::uint8_t> table(size, 0);
    for (int i = 0; i < 4 && i < static_cast<int>(size); ++i) table[i] = static_cast<std::uint8_t>(archives >> (8 * i));
    const std::uint64_t fileCountAt = 4 + 20ull * archives + 19;
    if (fileCountAt < size) table[fileCountAt] = files;
    return table;
}

TEST(DownloadedContentPackageTable, SizeMustBeExact) {
    struct Case {
        const char* what;
        std::uint32_t archives;
        std::uint8_t files;
        std::size_t size;
        VOerrno expected;
    };
    const Case cases[] = {
        {"26 records, 23 file records", 26, 23, 1372, VO_EOK},
        {"one byte short", 26, 23, 1371, VO_EINVAL},
        {"one byte over", 26, 23, 1373, VO_EINVAL},
        {"empty table", 0, 0, 24, VO_EOK},
        {"no room for the count", 0, 0, 3, VO_EINVAL},
        {"terminating record cut off", 2, 0, 4 + 40 + 10, VO_EINVAL},
        // A count whose records lie far beyond the table must not be read.
        {"huge record count", 0xFFFFFFFFu, 0, 64, VO_EINVAL},
        {"count that wraps 32-bit sizes", 0x0CCCCCCDu, 0, 24, VO_EINVAL},
    };
    dltest::FakeContentManager manager;
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> table = tableOf(c.archives, c.files, c.size);
        DownloadedContentHandlerConstructorSteam constructor("download", table.data(), table.size());
        DownloadedContentHandlerSteam handler(manager, constructor);
        EXPECT_EQ(handler.initialise(), c.expected) << c.what;
        if (c.expected == VO_EOK) {
            EXPECT_EQ(handler.getNumArchiveRecords(), c.archives) << c.what;
            EXPECT_EQ(handler.getNumFileRecords(), c.files) << c.what;
        }
    }
    DownloadedContentHandlerConstructorSteam missing("download", nullptr, 1372);
    DownloadedContentHandlerSteam handler(manager, missing);
    EXPECT_EQ(handler.initialise(), VO_EINVAL);
}

class DownloadedContentTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        const std::string command = "python3 " TZ_SOURCE_DIR "/tests/source/dlc/make_dlc_content.py '" + mFolder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The rescan reaches these through the storage globals: none here.
        savedPatches = std::exchange(game::StorageGlobals::s_fileSystemPatchManager, nullptr);
        savedDevice = std::exchange(game::StorageGlobals::s_discFileStreamDevice, nullptr);
        std::ifstream in(Native("table.bin"), std::ios::binary);
        table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(table.empty());
    }

    void TearDown() override {
        game::StorageGlobals::s_fileSystemPatchManager = savedPatches;
        game::StorageGlobals::s_discFileStreamDevice = savedDevice;
        GameFolderTest::TearDown();
    }

    Handler& make(const char* folder = "download") {
        constructor = std::make_unique<DownloadedContentHandlerConstructorSteam>(folder, table.data(), table.size());
        handler = std::make_unique<Handler>(manager, *constructor);
        EXPECT_EQ(handler->initialise(), VO_EOK);
        return *handler;
    }

    struct Expected {
        std::string folder;
        std::uint32_t state, identifier, content;
        int language, mainArchive, further;
    };
    std::vector<Expected> expected() const {
        std::vector<Expected> out;
        std::ifstream in(Native("expected.txt"));
        Expected e;
        while (in >> e.folder >> e.state >> e.identifier >> e.content >> e.language >> e.mainArchive >> e.further)
            out.push_back(e);
        return out;
    }

    std::uint32_t stateOf(const char* folder) const {
        std::uint32_t state = 0xDEAD;
        EXPECT_EQ(handler->getContentState(VoContentID::create(folder), state), VO_EOK) << folder;
        return state;
    }

    game::FileSystemPatchManager* savedPatches = nullptr;
    VoFileStreamDeviceFileSystem* savedDevice = nullptr;
    // Declared first: the handler's list lives on its pool.
    dltest::FakeContentManager manager;
    std::vector<std::uint8_t> table;
    std::unique_ptr<DownloadedContentHandlerConstructorSteam> constructor;
    std::unique_ptr<Handler> handler;
};

TEST_F(DownloadedContentTest, NameHashAgreesWithPython) {
    std::ifstream in(Native("hashes.txt"));
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        const std::size_t space = line.rfind(' ');
        const std::string name = line.substr(0, space);
        EXPECT_EQ(DownloadedContentHandlerSteam::nameHash(name.c_str()), std::stoul(line.substr(space + 1))) << name;
        ++count;
    }
    EXPECT_EQ(count, 8);
}

TEST_F(DownloadedContentTest, FirstScanAgreesWithPythonOnEveryPackage) {
    Handler& h = make();
    ASSERT_EQ(h.scanAndMerge(), VO_EOK);
    // The scan runs with the downloaded-content file handler in access mode.
    EXPECT_EQ(manager.access.calls, "+-");
    const std::vector<Expected> packages = expected();
    ASSERT_EQ(packages.size(), 6u);
    // The dotted folder, the unknown folder and the empty known folder are not listed.
    EXPECT_EQ(h.getNumContent(), packages.size());
    EXPECT_FALSE(h.isValidContent(VoContentID::create(".hidden")));
    EXPECT_FALSE(h.isValidContent(VoContentID::create("zeta")));
    for (const Expected& e : packages) {
        SCOPED_TRACE(e.folder);
        const VoContentID id = VoContentID::create(e.folder.c_str());
        EXPECT_EQ(stateOf(e.folder.c_str()), e.state);
        std::uint32_t identifier = 0, content = 0, language = 0;
        ASSERT_EQ(h.getIDs(id, identifier, content, language), VO_EOK);
        EXPECT_EQ(identifier, e.identifier);
        EXPECT_EQ(content, e.content);
        EXPECT_EQ(static_cast<std::int32_t>(language), e.language);
        EXPECT_EQ(std::string(h.getRootPath(id)), "/data/download/" + e.folder);
        const ContentInfo* info = h.info(e.folder.c_str());
        ASSERT_NE(info, nullptr);
        if (e.mainArchive >= 0) {
            EXPECT_EQ(std::string(info->m_mainArchivePath.c_str()),
                      e.mainArchive ? "download\\" + e.folder + "\\" + (e.folder == "ALPHA" ? "Alpha" : e.folder) + ".vofs"
                                    : "");
            EXPECT_EQ(static_cast<int>(info->m_furtherArchiveCount), e.further);
        }
        EXPECT_EQ(h.mountContent(id, false), (e.state & kAvailable) ? VO_EOK : VO_ENXIO);
    }
    EXPECT_TRUE(h.hasContentAvailable());
    EXPECT_TRUE(h.hasDamagedContent());
    EXPECT_EQ(h.mountContent(VoContentID::create("unknown"), false), VO_EINVAL);
}

TEST_F(DownloadedContentTest, QueriesOutsideTheListAnswerTheirErrors) {
    Handler& h = make();
    std::uint32_t state = 77, a = 0, b = 0, c = 0;
    VoContentID id;
    EXPECT_EQ(h.getContentState(VoContentID::create("ALPHA"), state), VO_EINVAL);  // empty list
    EXPECT_EQ(h.getIDs(VoContentID::create("ALPHA"), a, b, c), VO_EINVAL);
    ASSERT_EQ(h.scanAndMerge(), VO_EOK);
    const std::uint32_t count = h.getNumContent();
    EXPECT_EQ(h.getContentID(count, id), VO_ERANGE);
    EXPECT_EQ(h.getContentState(count, state, &id), VO_ERANGE);
    EXPECT_FALSE(h.isContentAvailable(count, &id));
    EXPECT_EQ(h.flagContentAsDamaged(VoContentID::create("nobody")), VO_EINVAL);
    EXPECT_EQ(h.getRootPath(VoContentID::create("nobody")), nullptr);
    EXPECT_EQ(state, 77u);
    // Listed packages answer by index in list order, with their ids.
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(h.getContentState(i, state, &id), VO_EOK);
        EXPECT_EQ(h.isContentAvailable(i, nullptr), (state & kAvailable) != 0);
        EXPECT_TRUE(h.isValidContent(id));
    }
    EXPECT_EQ(h.flagContentAsDamaged(VoContentID::create("many")), VO_EOK);
    EXPECT_EQ(stateOf("many"), kAvailable | kAvailabilityChanged | kDamaged | kDamageChanged);
}

TEST_F(DownloadedContentTest, RescanSetsChangeBitsAgainstThePreviousList) {
    Handler& h = make();
    ASSERT_EQ(h.scanAndMerge(), VO_EOK);
    // Unchanged disc: the change bits go.
    ASSERT_EQ(h.scanAndMerge(), VO_EOK);
    EXPECT_EQ(stateOf("ALPHA"), kAvailable);
    EXPECT_EQ(stateOf("beta"), kDamaged);

    // beta mended, many gone, ALPHA's further archive damaged.
    ASSERT_EQ(std::system(("cp '" + Native("fixed/beta.vofs") + "' '" + Native("download/beta/beta.vofs") + "'").c_str()), 0);
    ASSERT_EQ(std::system(("rm -r '" + Native("download/many") + "'").c_str()), 0);
    Put("download/ALPHA/alpha_cars.vofs", "broken");
    ASSERT_EQ(h.scanAndMerge(), VO_EOK);
    // A package found intact again stays damaged: its source counts as unchanged.
    EXPECT_EQ(stateOf("beta"), kDamaged);
    EXPECT_EQ(stateOf("many"), kAvailabilityChanged);  // still listed, changed only
    EXPECT_EQ(stateOf("ALPHA"), kDamaged | kDamageChanged);
    EXPECT_EQ(h.mountContent(VoContentID::create("many"), false), VO_ENXIO);
    EXPECT_EQ(h.getNumContent(), 6u);
    EXPECT_EQ(manager.access.calls, "+-+-+-");
}

TEST_F(DownloadedContentTest, NameMismatchWithoutAcceptedArchiveEndsTheScan) {
    Handler& h = make("mismatch");
    EXPECT_EQ(h.scanAndMerge(), VO_EIO);
    EXPECT_EQ(h.getNumContent(), 0u);
    EXPECT_EQ(manager.access.calls, "+-");
}

TEST_F(DownloadedContentTest, ArchiveBufferThatCannotBeHadDamagesThePackage) {
    Handler& h = make();
    VoArray<ContentInfo> scanned(manager.pool);
    ASSERT_EQ(std::system(("rm -r '" + Native("download") + "'/[!b]*").c_str()), 0);  // beta only
    ASSERT_EQ(std::system(("cp '" + Native("fixed/beta.vofs") + "' '" + Native("download/beta/beta.vofs") + "'").c_str()), 0);
    ASSERT_EQ(h.findContent(scanned), VO_EOK);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].m_state, kAvailable);
    scanned.clear();
    scanned.reserve(4);
    manager.pool.failAfter(0);
    EXPECT_EQ(h.findContent(scanned), VO_EOK);
    manager.pool.neverFail();
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].m_state, kDamaged);
}

TEST_F(DownloadedContentTest, MountingWithoutTheDiscDeviceDamagesEveryUsablePackage) {
    Handler& h = make();
    ASSERT_EQ(h.findContent(), VO_EOK);
    // Newly available, then the mount failed: reported as damaged, not as a change of availability.
    EXPECT_EQ(stateOf("ALPHA"), kDamaged | kDamageChanged);
    EXPECT_EQ(stateOf("beta"), kDamaged | kDamageChanged);
    EXPECT_FALSE(h.hasContentAvailable());
}

TEST_F(DownloadedContentTest, RescanFirstTakesOffEveryPatchOnTheCallingThread) {
    Handler& h = make();
    game::FileSystemPatchManager patches(*VoMemorySystem::getSingleton());
    game::StorageGlobals::s_fileSystemPatchManager = &patches;
    // A patch that cannot come off without the disc device: its error ends
    // the rescan before the list changes.
    game::FileSystemPatchManager::PatchInfo stuck;
    stuck.type = game::FileSystemPatchManager::Track;
    stuck.path = "patches\\track.vofs";
    ASSERT_EQ(patches.m_appliedPatches.pushBack(stuck), VO_EOK);
    EXPECT_NE(h.findContent(), VO_EOK);
    EXPECT_EQ(h.getNumContent(), 0u);
    EXPECT_TRUE(game::FileSystemPatchManager::s_useWorkerSet);
    EXPECT_TRUE(patches.m_appliedPatches.empty());
    // Nothing left applied: the rescan goes on to the disc.
    EXPECT_EQ(h.findContent(), VO_EOK);
    EXPECT_EQ(h.getNumContent(), 6u);
    EXPECT_TRUE(game::FileSystemPatchManager::s_useWorkerSet);
    game::StorageGlobals::s_fileSystemPatchManager = nullptr;
}

TEST(DownloadedContentHandlerConstructor, OneHandlerUntilDestroyed) {
    static dltest::FakeContentManager manager;
    static const std::vector<std::uint8_t> table = tableOf(0, 0, 24);
    DownloadedContentHandlerConstructorSteam constructor("download", table.data(), table.size());
    VoIDownloadedContentHandler* first = nullptr;
    VoIDownloadedContentHandler* second = nullptr;
    ASSERT_EQ(constructor.createContentHandler(manager, first), VO_EOK);
    ASSERT_EQ(constructor.createContentHandler(manager, second), VO_EOK);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->initialise(), VO_EOK);
    EXPECT_EQ(constructor.destroyContentHandler(manager, first), VO_EOK);
    VoIDownloadedContentHandler* third = nullptr;
    EXPECT_EQ(constructor.createContentHandler(manager, third), VO_EPERM);
    EXPECT_EQ(third, nullptr);
}

}  // namespace

#include "dlc/DownloadedContentPackageTable.h"

namespace {

TEST(DownloadedContentPackageTable, BuiltInTableIsAccepted) {
    dltest::FakeContentManager manager;
    game::DownloadedContentHandlerConstructorSteam constructor("download", binary_dlc_info_ro_data,
                                                               binary_dlc_info_ro_size);
    game::DownloadedContentHandlerSteam handler(manager, constructor);
    EXPECT_EQ(handler.initialise(), vorn::VO_EOK);
    EXPECT_EQ(handler.getNumArchiveRecords(), 0u);
}

}  // namespace
