// The storage stream reads files through the real storage manager: plain
// files come back as they are, gzip files (Python's gzip, the gzip tool with
// and without -n, two members) as `gzip -dc` gives them, damaged or cut
// gzip data and cancelled loads as failures the load job sees.

#include <cstring>
#include <new>
#include <vector>

#include "external/vorn/source/zndx_utilities/ZNDXStorageTestSupport.h"
#include "zndx_utilities/VoZNDXStream2.h"

using namespace vorn;
using namespace zndxstorage_test;

namespace {

constexpr unsigned kBuffer = 65536;

const char* const kWriter = R"PY(
import gzip, os, random
random.seed(118)
words = [bytes(random.choice(b'abcdefghij') for _ in range(random.randint(2, 9))) for _ in range(400)]
def text(n):
    out = bytearray()
    while len(out) < n: out += random.choice(words) + b' '
    return bytes(out[:n])
open('plain.bin', 'wb').write(os.urandom(300001))
open('exact.bin', 'wb').write(os.urandom(3 * 65536))
open('small.bin', 'wb').write(os.urandom(100))
open('empty.bin', 'wb').write(b'')
open('ten.bin', 'wb').write(b'\x1f\x8b\x08' + os.urandom(7))
scene = text(700000)
open('scene.txt', 'wb').write(scene)
with gzip.GzipFile('py.gz', 'wb', mtime=1234567) as f: f.write(scene)
open('multi.gz', 'wb').write(gzip.compress(scene[:300000]) + gzip.compress(scene[300000:]))
open('random.gz', 'wb').write(gzip.compress(os.urandom(200000)))
good = open('py.gz', 'rb').read()
bad = bytearray(good); bad[-6] ^= 0x40; open('badcrc.gz', 'wb').write(bad)
bad = bytearray(good); bad[len(bad) // 2] ^= 0xFF; open('flipped.gz', 'wb').write(bad)
open('cut.gz', 'wb').write(good[:len(good) * 2 // 3])
open('cuttrailer.gz', 'wb').write(good[:-3])
)PY";

struct Outcome {
    bool opened = false;
    ZNDX::PResult status = ZNDX::PRESULT_FAILED;
    bool gzip = false;
    std::string bytes;
    VOerrno streamResult = VO_EOK;
};

class StorageStream : public ZNDXStorageFixture {
protected:
    void SetUp() override {
        ZNDXStorageFixture::SetUp();
        if (HasFatalFailure()) return;
        MakeInterface(kBuffer, inline_);
        Python(kWriter);
        Shell("gzip -c scene.txt > cli.gz && gzip -n -c scene.txt > n.gz && cp scene.txt named.txt"
              " && gzip -f named.txt");
    }

    VoZNDXStorageOpRef NewOperation() {
        void* memory = jobPool.allocate(sizeof(VoZNDXStorageOp), alignof(VoZNDXStorageOp));
        return VoZNDXStorageOpRef(new (memory) VoZNDXStorageOp(&jobPool, kNormal));
    }

    // A job at work on "/data/<name>", as the link resolver finds it.
    VoZNDXStorageJob* BusyJob(const std::string& name, const VoZNDXStorageOpRef& operation) {
        VoZNDXStorageJob* job = storageInterface->getNewJob();
        EXPECT_NE(job, nullptr);
        if (!job) return nullptr;
        job->setupForRead(operation, ("/data/" + name).c_str(), nullptr, database, false, false, false, nullptr,
                          nullptr, 0, false, 0);
        EXPECT_EQ(job->findFullPath(), VO_EOK);
        return job;
    }
    static void Free(VoZNDXStorageJob* job) {
        if (job)
            job->setupForRead(VoZNDXStorageOpRef(), "", nullptr, database, false, false, false, nullptr, nullptr,
                              0, false, 0);
    }

    // Reads the whole file in pieces of the given sizes, in turn; `during`
    // runs before each piece with the bytes read so far.
    Outcome Read(const std::string& name, const std::vector<unsigned>& sizes,
                 const std::function<void(VoZNDXStorageOp&, std::size_t)>& during = nullptr) {
        Outcome outcome;
        VoZNDXStorageOpRef operation = NewOperation();
        VoZNDXStorageJob* job = BusyJob(name, operation);
        ZNDX::PStream* stream = VoZNDXStream2::create(name.c_str(), "vorn:/data", true);
        EXPECT_NE(stream, nullptr);
        if (stream) {
            outcome.opened = stream->isOpen();
            outcome.status = stream->getStatus();
            std::vector<unsigned char> piece;
            for (std::size_t i = 0; outcome.opened; ++i) {
                const unsigned size = sizes[i % sizes.size()];
                piece.resize(size);
                if (during) during(*operation, outcome.bytes.size());
                const unsigned got = stream->get(piece.data(), size);
                EXPECT_LE(got, size);
                outcome.bytes.append(reinterpret_cast<const char*>(piece.data()), got);
                if (got < size) break;
            }
            outcome.gzip = VoZNDXStream2::from(stream) && VoZNDXStream2::from(stream)->isGzip();
            ZNDX::PStream::closeAndDestroy(stream);
        }
        outcome.streamResult = operation->m_streamResult;
        Free(job);
        return outcome;
    }

    VoWorkerSet inline_{jobPool, 4096};
    static std::uint32_t database;
};

std::uint32_t StorageStream::database = 0;

}  // namespace

TEST_F(StorageStream, PlainAndGzipFilesGiveWhatGzipGives) {
    const std::vector<std::vector<unsigned>> patterns = {
        {1, 7, 4096, 100000, 3}, {kBuffer}, {3 * kBuffer + 5}, {1u << 20}, {65535, 2}};
    struct Case {
        const char* name;
        const char* reference;  // a file with the expected bytes, or null: the file itself
        bool gzip;
    };
    const Case cases[] = {
        {"plain.bin", nullptr, false},   {"exact.bin", nullptr, false}, {"small.bin", nullptr, false},
        {"empty.bin", nullptr, false},   {"ten.bin", nullptr, false},   {"scene.txt", nullptr, false},
        {"py.gz", "py.out", true},       {"cli.gz", "cli.out", true},   {"n.gz", "n.out", true},
        {"named.txt.gz", "named.out", true}, {"multi.gz", "multi.out", true}, {"random.gz", "random.out", true},
    };
    for (const Case& c : cases)
        if (c.reference) Shell(std::string("gzip -dc ") + c.name + " > " + c.reference);
    for (const Case& c : cases)
        for (const std::vector<unsigned>& sizes : patterns) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(sizes[0]));
            const Outcome outcome = Read(c.name, sizes);
            ASSERT_TRUE(outcome.opened);
            EXPECT_EQ(outcome.status, ZNDX::PRESULT_OK);
            EXPECT_EQ(outcome.gzip, c.gzip);
            const std::string expected = Data(c.reference ? c.reference : c.name);
            EXPECT_EQ(outcome.bytes.size(), expected.size());
            EXPECT_TRUE(outcome.bytes == expected);
            EXPECT_EQ(outcome.streamResult, VO_EOK);
        }
}

TEST_F(StorageStream, GameSizedChunksReadTheSame) {
    storageInterface.reset();
    MakeInterface(0x80000, inline_);
    Shell("gzip -dc py.gz > py.out");
    for (const char* name : {"plain.bin", "py.gz"}) {
        const Outcome outcome = Read(name, {4096, 1u << 20});
        EXPECT_TRUE(outcome.bytes == Data(std::strcmp(name, "py.gz") == 0 ? "py.out" : name)) << name;
        EXPECT_EQ(outcome.streamResult, VO_EOK);
    }
}

// Damaged data ends the stream early and tells the load; a cut file gives
// a sound beginning, a flipped byte may give wrong bytes before the damage
// shows, and a bad check sum shows only at the end.
TEST_F(StorageStream, DamagedOrCutGzipFailsTheLoad) {
    const std::string scene = Data("scene.txt");
    for (const char* name : {"badcrc.gz", "flipped.gz", "cut.gz", "cuttrailer.gz"}) {
        SCOPED_TRACE(name);
        const Outcome outcome = Read(name, {4096});
        EXPECT_TRUE(outcome.opened);
        EXPECT_EQ(outcome.streamResult, VO_EIO);
        EXPECT_LE(outcome.bytes.size(), scene.size());
        if (std::strncmp(name, "cut", 3) == 0) EXPECT_EQ(scene.compare(0, outcome.bytes.size(), outcome.bytes), 0);
    }
}

// The stream's own buffer holds one chunk: what it holds is delivered, the
// next refill finds the cancel.
TEST_F(StorageStream, CancellingEndsTheNextRead) {
    const Outcome outcome = Read("plain.bin", {10000}, [](VoZNDXStorageOp& operation, std::size_t sofar) {
        if (sofar >= 10000) operation.cancel();
    });
    EXPECT_EQ(outcome.bytes.size(), kBuffer);
    EXPECT_TRUE(outcome.bytes == Data("plain.bin").substr(0, kBuffer));
    EXPECT_EQ(outcome.streamResult, VO_ECANCELED);
}

TEST_F(StorageStream, StreamsOpenOnlyForTheirJobsPath) {
    // No job at work on the path: not opened, status 9.
    ZNDX::PStream* stream = VoZNDXStream2::create("plain.bin", "vorn:/data", true);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(stream->getStatus(), ZNDX::PRESULT_FAILED);
    ZNDX::PStream::closeAndDestroy(stream);
    VoZNDXStorageOpRef operation = NewOperation();
    VoZNDXStorageJob* job = BusyJob("plain.bin", operation);
    EXPECT_EQ(storageInterface->findOperation("/data/plain.bin").get(), operation.get());
    Free(job);
    EXPECT_FALSE(storageInterface->findOperation("/data/plain.bin"));
    // No interface of that name: no stream.
    EXPECT_EQ(VoZNDXStream2::create("plain.bin", "other:/data", true), nullptr);
    EXPECT_EQ(VoZNDXStream2::create("plain.bin", nullptr, true), nullptr);
    job = BusyJob("plain.bin", operation);
    stream = VoZNDXStream2::create("plain.bin", "vorn:/data", false);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isOpen()) << "opened for writing, it takes nothing";
    EXPECT_FALSE(stream->put("x", 1) && stream->flushPending());
    ZNDX::PStream::closeAndDestroy(stream);
    Free(job);
}

// A job that finished keeps the path it loaded; a later job on the same path
// must still lend its operation to the stream (a free job ahead of it in the
// list is passed over).
TEST_F(StorageStream, AFinishedJobDoesNotHideABusyOneOfTheSamePath) {
    VoZNDXStorageOpRef first = NewOperation();
    VoZNDXStorageJob* earlier = BusyJob("small.bin", first);
    VoZNDXStorageOpRef second = NewOperation();
    VoZNDXStorageJob* later = BusyJob("small.bin", second);
    ASSERT_NE(earlier, later);
    earlier->doJob();  // loads small.bin and lets go of its operation
    EXPECT_EQ(first->m_result, VO_EOK);
    EXPECT_TRUE(earlier->isFree());
    EXPECT_STREQ(earlier->getFullPath(), "/data/small.bin");
    EXPECT_EQ(storageInterface->findOperation("/data/small.bin").get(), second.get());
    Free(later);
    unsigned id = 0;
    if (ZNDX::PLinkResolver::getDatabase(id, "small.bin", nullptr, false) == ZNDX::PRESULT_OK) ZNDX::unload(id);
}
