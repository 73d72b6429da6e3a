// Scene-graph files loaded end to end as the game loads them: the register
// initialised, the interface "vorn" made from the "APP" pool on the worker
// set "zndx_storage" of a worker map, and files under "/data/" written by
// the scene graph's independent Python writer and packed by the gzip tool.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerMap.h"
#include "external/vorn/source/zndx_utilities/ZNDXStorageTestSupport.h"

using namespace vorn;
using namespace zndxstorage_test;

namespace {

const std::string kWriterFolder = TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core";

// The fixtures of the scene graph's own file tests ("a" links "#b", "c#b",
// "car|car_low#body", "#shader(body)" and "rawfile"), a raw blob, and a
// scene holding links to 300 raw files.
const std::string kWriter = R"PY(
import os, sys
sys.path.insert(0, sys.argv[1])
import zndx_binary as z
z.fixtures('.')
open('blob', 'wb').write(os.urandom(3 * 1024 * 1024 + 17))
f = z.File(1000, [(1, 'ZNDXDATABASE', []), (2, 'LIBRARY', [(3, 'type')]),
                  (3, 'BINARYOBJECT', [(5, 'binaryDataSize'), (6, 'id')]), (4, 'USERDATA', [(8, 'object')]),
                  (5, 'BINARYDATA', [])])
links = ['d%03d#object' % i for i in range(300)]
holder = f.node('BINARYOBJECT', [('binaryDataSize', z.integer(1)), ('id', z.text('holder'))],
                children=[f.node('USERDATA', [('object', z.text(l))]) for l in links] + [f.node('BINARYDATA', content=b'x')])
open('many', 'wb').write(f.build([f.node('ZNDXDATABASE', children=[f.node('LIBRARY', children=[holder])])]))
for i in range(300):
    open('d%03d' % i, 'wb').write(b'raw file %03d' % i)
)PY";

const char* const kWorkers =
    "<workers><workerThread name='worker0'/><workerThread name='worker1'/>"
    "<workerSet name='zndx_storage' jobpoolsize='4096'><worker thread='worker0'/><worker thread='worker1'/>"
    "</workerSet></workers>";

void* allocateA(unsigned, unsigned, unsigned) { return nullptr; }
void releaseA(void*) {}
void* allocateB(unsigned, unsigned, unsigned) { return nullptr; }
void releaseB(void*) {}

class StorageLoad : public ZNDXStorageFixture {
protected:
    void SetUp() override {
        ZNDXStorageFixture::SetUp();
        if (HasFatalFailure()) return;
        workers = VoWorkerMap::createFromDocument(kWorkers, std::strlen(kWorkers), workerPool, workerPool, nullptr);
        ASSERT_NE(workers, nullptr);
        VoWorkerSet* set = workers->getWorkerSet("zndx_storage");
        ASSERT_NE(set, nullptr);
        // As the game's storage system does it: the interface object from
        // "APP", its own memory from "ZNDX_STORAGE_INTERFACE".
        void* memory = appPool.allocate(sizeof(VoZNDXStorageInterface), alignof(VoZNDXStorageInterface));
        ASSERT_NE(memory, nullptr);
        vorn = new (memory) VoZNDXStorageInterface(*storage, *set, "vorn", 0x80000, interfacePool);
        std::ofstream(mFolder + "/writer.py", std::ios::binary) << kWriter;
        Shell("python3 - '" + kWriterFolder + "' < ../writer.py");
    }
    void TearDown() override {
        if (vorn) {
            vorn->~VoZNDXStorageInterface();
            appPool.deallocate(vorn);
        }
        VoWorkerMap::destroy(workers);
        const unsigned internal = ZNDX::PDatabase::getInternalDatabase();
        for (bool unloaded = true; unloaded;) {
            unloaded = false;
            for (unsigned id = ZNDX::PLinkResolver::getNextDatabaseID(0); id;
                 id = ZNDX::PLinkResolver::getNextDatabaseID(id))
                if (id != internal && ZNDX::unload(id) == ZNDX::PRESULT_OK) unloaded = true;
        }
        ZNDXStorageFixture::TearDown();
    }
    struct Loaded {
        VOerrno result = VO_EDOOFUS;
        std::uint32_t id = 0;
    };
    Loaded Read(const char* path, bool resolveLinks = false, VoZNDXAllocateCallback allocate = nullptr,
                VoZNDXReleaseCallback release = nullptr) {
        Loaded loaded;
        VoZNDXStorageOpRef operation =
            vorn->read(path, nullptr, loaded.id, 0, false, false, true, allocate, release, resolveLinks, kNormal, 0);
        EXPECT_TRUE(operation);
        if (!operation) return loaded;
        EXPECT_EQ(operation->wait(60000), VO_EOK);
        loaded.result = operation->m_result;
        return loaded;
    }
    static ZNDX::PDatabase* Database(std::uint32_t id) { return ZNDX::PLinkResolver::checkIfLoaded(id); }
    static std::string Bytes(ZNDX::PDatabase& database, const char* name) {
        ZNDX::PObject* object = database.getObject(name);
        if (!object || !object->isType(ZNDX::PBinaryObject::s_element)) return "(none)";
        auto* blob = static_cast<ZNDX::PBinaryObject*>(object);
        return std::string(static_cast<const char*>(blob->getData()), blob->getDataSize());
    }
    static bool IsLoaded(const char* name) {
        unsigned id = 0;
        return ZNDX::PLinkResolver::getDatabase(id, name, nullptr, false) == ZNDX::PRESULT_OK;
    }

    SharedPool workerPool{VoAllocInitialiser(0, "WORKERS", nullptr)};
    SharedPool appPool{VoAllocInitialiser(0, "APP", nullptr)};
    VoWorkerMap* workers = nullptr;
    VoZNDXStorageInterface* vorn = nullptr;
};

}  // namespace

// The start-up's steps, then a gzipped scene file through "/data/": it
// loads to what the writer wrote, a second read loads nothing, and with
// links resolved the databases it names are found next to it.
TEST_F(StorageLoad, GzippedSceneFilesLoadThroughData) {
    Shell("gzip -c a > scene.zndx && gzip -n -c a > scene_n.zndx && cp a plain.zndx");
    std::uint32_t first = 0;
    for (const char* path : {"/data/scene.zndx", "/data/scene_n.zndx", "/data/plain.zndx"}) {
        SCOPED_TRACE(path);
        const Loaded loaded = Read(path);
        ASSERT_EQ(loaded.result, VO_EOK);
        ZNDX::PDatabase* database = Database(loaded.id);
        ASSERT_NE(database, nullptr);
        EXPECT_TRUE(database->isLoaded());
        EXPECT_EQ(Bytes(*database, "b"), "hello");
        EXPECT_EQ(Bytes(*database, "holder"), "abc");
        std::string pattern;
        for (int i = 0; i < 3 * 256; ++i) pattern += char(i & 0xFF);
        EXPECT_EQ(Bytes(*database, "body"), pattern);
        if (!first) first = loaded.id;
    }
    const Loaded again = Read("/data/scene.zndx");
    EXPECT_EQ(again.result, VO_EOK);
    EXPECT_EQ(again.id, first) << "loaded once";

    EXPECT_FALSE(IsLoaded("c"));
    Shell("gzip -c a > linked.zndx");
    const Loaded linked = Read("/data/linked.zndx", true);
    EXPECT_EQ(linked.result, VO_EOK);
    EXPECT_TRUE(IsLoaded("c"));
    EXPECT_TRUE(IsLoaded("rawfile"));
    EXPECT_FALSE(IsLoaded("car_low")) << "car|car_low names no file";
    ZNDX::PDatabase* database = Database(linked.id);
    ASSERT_NE(database, nullptr);
    unsigned remaining = 0;
    database->getRemainingLinkCount(remaining);
    EXPECT_EQ(remaining, 1u) << "only car|car_low#body waits";
}

// A file in no scene-graph form loads as one binary object: its bytes are
// the stream's, equal to what gzip -dc gives.
TEST_F(StorageLoad, RawFilesLoadAsTheirBytes) {
    Shell("gzip -c blob > blob.gz && gzip -dc blob.gz > blob.out");
    const Loaded loaded = Read("/data/blob.gz");
    ASSERT_EQ(loaded.result, VO_EOK);
    ZNDX::PDatabase* database = Database(loaded.id);
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(Bytes(*database, "object") == Data("blob.out"));
}

TEST_F(StorageLoad, DamagedGzipAndMissingFilesFailAndKeepNothing) {
    Shell("gzip -c blob > blob.gz && head -c 100000 blob.gz > cut.gz"
          " && python3 -c \"d=bytearray(open('blob.gz','rb').read()); d[-6]^=1; open('badcrc.gz','wb').write(d)\"");
    EXPECT_EQ(Read("/data/cut.gz").result, VO_EIO);
    EXPECT_FALSE(IsLoaded("cut.gz"));
    EXPECT_EQ(Read("/data/badcrc.gz").result, VO_EIO);
    EXPECT_FALSE(IsLoaded("badcrc.gz"));
    EXPECT_EQ(Read("/data/none.zndx").result, VO_ENOENT);
    EXPECT_EQ(Read("/data/bad_17_node_size_3").result, VO_EIO);
    EXPECT_FALSE(IsLoaded("bad_17_node_size_3"));
}

// Raised before the job reads, the cancel stops the stream at once.
TEST_F(StorageLoad, CancellingGivesECANCELED) {
    VoWorker idle(jobPool, "idle", nullptr);
    VoWorkerSet queued(jobPool, 4096);
    ASSERT_EQ(queued.addWorker(idle), VO_EOK);
    VoZNDXStorageInterface own(*storage, queued, "vornq", 0x80000, interfacePool);
    std::uint32_t id = 0;
    VoZNDXStorageOpRef operation =
        own.read("/data/blob", nullptr, id, 0, false, false, false, nullptr, nullptr, false, kNormal, 0);
    ASSERT_TRUE(operation);
    operation->cancel();
    while (VoIJob* job = queued.popJob()) {
        job->doJob(nullptr);
        static_cast<VoZNDXStorageJob*>(job)->clearPending();
    }
    EXPECT_EQ(operation->wait(0), VO_EOK);
    EXPECT_EQ(operation->m_result, VO_ECANCELED);
    EXPECT_FALSE(IsLoaded("blob"));
}

// A job keeps at most 256 databases: the links of "many" name 300 files; the
// loads past the 256th are refused and the read says so.
TEST_F(StorageLoad, MoreThan256DatabasesInOneJobGiveENOMEM) {
    const Loaded loaded = Read("/data/many", true);
    EXPECT_EQ(loaded.result, VO_ENOMEM);
    unsigned count = 0;
    for (int i = 0; i < 300; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "d%03d", i);
        count += IsLoaded(name) ? 1 : 0;
    }
    EXPECT_EQ(count, 255u) << "the scene itself and 255 more";
    ZNDX::PDatabase* database = Database(loaded.id);
    ASSERT_NE(database, nullptr);
    unsigned remaining = 0;
    database->getRemainingLinkCount(remaining);
    EXPECT_EQ(remaining, 45u);
}

// The bind targets, texture callbacks and overwrite database are one set for
// the whole scene graph: a load holds them from setting to clearing, and
// another waits meanwhile.
TEST_F(StorageLoad, ConcurrentLoadsNeverShareTheirSettings) {
    ZNDX::PRenderInterface target;
    VoZNDXStorageJob::s_targetRenderInterface = &target;
    VoCriticalSection& settings = VoZNDXStorageJob::loadSettingsLock();
    std::uint32_t id = 0;
    VoZNDXStorageOpRef operation;
    {
        VoCriticalSectionLock held(settings);  // another load's, as it were
        ZNDX::PTexture::s_allocCallback = &allocateA;
        ZNDX::PTexture::s_deallocCallback = &releaseA;
        operation = vorn->read("/data/c", nullptr, id, 0, true, true, false, &allocateB, &releaseB, false, kNormal,
                               0);
        ASSERT_TRUE(operation);
        EXPECT_EQ(operation->wait(200), VO_ETIMEDOUT) << "waits for the settings";
        EXPECT_EQ(ZNDX::PTexture::s_allocCallback, &allocateA);
        EXPECT_EQ(ZNDX::PTexture::s_deallocCallback, &releaseA);
        EXPECT_EQ(ZNDX::PDataBlock::s_targetRenderInterface, nullptr);
    }
    EXPECT_EQ(operation->wait(60000), VO_EOK);
    EXPECT_EQ(operation->m_result, VO_EOK);
    // The callbacks stay as the last load set them; the targets are cleared.
    EXPECT_EQ(ZNDX::PTexture::s_allocCallback, &allocateB);
    EXPECT_EQ(ZNDX::PTexture::s_deallocCallback, &releaseB);
    EXPECT_EQ(ZNDX::PDataBlock::s_targetRenderInterface, nullptr);
    EXPECT_EQ(ZNDX::PRenderIndexSource::s_targetRenderInterface, nullptr);
    EXPECT_EQ(ZNDX::PTexture::s_overwriteTextureDatabase, nullptr);
    VoZNDXStorageJob::s_targetRenderInterface = nullptr;
    ZNDX::PTexture::s_allocCallback = nullptr;
    ZNDX::PTexture::s_deallocCallback = nullptr;
}
