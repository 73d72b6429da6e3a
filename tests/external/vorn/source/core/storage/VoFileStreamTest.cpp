#include "core/storage/VoFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn/source/core/storage/RecordingFileStreamDevice.h"

using namespace vorn;
using tztest::RecordingFileStreamDevice;

namespace {

const auto kHigh = VoFilePriority::Priority(0);
const auto kNormal = VoFilePriority::Priority(1);
const auto kLow = VoFilePriority::Priority(2);

std::string pattern(std::size_t size, unsigned seed) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return text;
}

struct Bytes {
    explicit Bytes(std::size_t size) : storage(size + 16), buffer{aligned(), size} {}
    std::uint8_t* aligned() { return storage.data() + (16 - reinterpret_cast<std::uintptr_t>(storage.data()) % 16) % 16; }
    std::string text(std::size_t size) const { return std::string(reinterpret_cast<const char*>(buffer.data), size); }
    std::vector<std::uint8_t> storage;
    VoBuffer buffer;
};

class FileStreamTest : public testing::Test {
protected:
    FileStreamTest() : pool(*VoMemorySystem::getSingleton()) {}
    void SetUp() override {
        device.files["a"] = pattern(10000, 1);
        device.files["b"] = pattern(3 * 4096, 2);
        device.files["c"] = pattern(9 * 4096 - 100, 3);
        stream = new VoFileStream(device, pool, 3, 4);
    }
    void TearDown() override { delete stream; }

    // Holds the thread so that what is queued next is served in one go.
    void park() {
        ASSERT_EQ(stream->sleep(&key), VO_EOK);
        ASSERT_EQ(stream->getIdleSignal().wait(5000), VO_EOK);
        device.takeLog();
    }
    void unpark() { ASSERT_EQ(stream->wake(&key), VO_EOK); }
    static VOerrno finish(const VoFileStreamOpRef& op) {
        EXPECT_TRUE(op);
        if (!op) return VO_EDOOFUS;
        EXPECT_EQ(op->wait(10000), VO_EOK);
        return op->m_result;
    }
    // The log without the opens and closes.
    std::vector<std::string> transfers() {
        std::vector<std::string> out;
        for (const std::string& line : device.takeLog())
            if (line.rfind("open", 0) != 0 && line.rfind("close", 0) != 0) out.push_back(line);
        return out;
    }

    VoIAllocPool& pool;
    RecordingFileStreamDevice device;
    VoFileStream* stream = nullptr;
    std::uint64_t key = 77;
};

TEST_F(FileStreamTest, ReadsLandAtTheRequestedOffsetsWhateverTheirAlignment) {
    const std::string& a = device.files["a"];
    const struct {
        std::uint64_t offset;
        std::uint32_t size;
        std::size_t buffer;
        VOerrno result;
        std::size_t bytes;
    } cases[] = {
        {4095, 1, 64, VO_EOK, 1},          // one byte at the end of a block: one block read, buffered
        {0, 0, 20000, VO_EOK, 10000},      // size 0: to the end of the file
        {100, 0, 500, VO_EFBIG, 500},      // a buffer smaller than the rest: filled, then VO_EFBIG
        {9000, 5000, 5000, VO_EOK, 1000},  // more than the file holds: what is there
        {4096, 8192, 8192, VO_EOK, 5904},  // aligned: straight into the caller's memory
        {10, 9000, 9000, VO_EOK, 9000},    // across three blocks, unaligned
    };
    for (const auto& c : cases) {
        Bytes bytes(c.buffer);
        VoFileStreamOpRef op = stream->read("a", bytes.buffer, kNormal, c.offset, c.size, true, ~0u);
        ASSERT_EQ(finish(op), c.result) << c.offset;
        EXPECT_EQ(op->getByteCount(), c.bytes) << c.offset;
        EXPECT_EQ(bytes.text(c.bytes), a.substr(c.offset, c.bytes)) << c.offset;
    }
    EXPECT_EQ(device.openCount(), 0);
    const std::vector<std::string> log = transfers();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "read a 0+1 buffer");
    EXPECT_NE(std::find(log.begin(), log.end(), "read a 1+2 direct"), log.end());
}

TEST_F(FileStreamTest, ReadsAtOrPastTheEndAndBadBuffersEndAtOnce) {
    Bytes bytes(64);
    EXPECT_EQ(finish(stream->read("a", bytes.buffer, kNormal, 10000, 0, true, ~0u)), VO_ERANGE);
    EXPECT_EQ(finish(stream->read("a", bytes.buffer, kNormal, ~0ull, 0, true, ~0u)), VO_ERANGE);
    EXPECT_EQ(finish(stream->read("none", bytes.buffer, kNormal, 0, 0, true, ~0u)), VO_ENOENT);
    VoBuffer empty;
    EXPECT_EQ(finish(stream->read("a", empty, kNormal, 0, 0, true, ~0u)), VO_EINVAL);
    EXPECT_TRUE(device.takeLog().empty());
}

TEST_F(FileStreamTest, ReadsOfManyBlocksAreCutIntoChunksOfBlocksPerRequest) {
    const std::string& c = device.files["c"];
    Bytes bytes(c.size() + 3);
    bytes.buffer.data += 1;  // unaligned: through the stream buffers
    VoFileStreamOpRef op = stream->read("c", bytes.buffer, kNormal, 0, 0, true, ~0u);
    ASSERT_EQ(finish(op), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.buffer.data), c.size()), c);
    EXPECT_EQ(transfers(), (std::vector<std::string>{"read c 0+4 buffer", "read c 4+4 buffer", "read c 8+1 buffer"}));
}

TEST_F(FileStreamTest, ReadNextContinuesItsChainAndRefusesWhatCannotBeContinued) {
    const std::string& a = device.files["a"];
    Bytes first(3000), second(3000), third(8000);
    VoFileStreamOpRef head = stream->read("a", first.buffer, kNormal, 1000, 3000, false, ~0u);
    VoFileStreamOpRef next = stream->readNext(head, second.buffer, 0, 3000, false, false, ~0u);
    VoFileStreamOpRef jump = stream->readNext(next, third.buffer, 9990, 0, false, true, ~0u);
    ASSERT_EQ(finish(head), VO_EOK);
    ASSERT_EQ(finish(next), VO_EOK);
    ASSERT_EQ(finish(jump), VO_EOK);
    EXPECT_EQ(second.text(3000), a.substr(4000, 3000));
    EXPECT_EQ(third.text(10), a.substr(9990, 10));
    EXPECT_EQ(jump->getByteCount(), 10u);
    // Past the end: at once, without the device.
    EXPECT_EQ(finish(stream->readNext(jump, third.buffer, 0, 0, false, false, ~0u)), VO_ERANGE);
    EXPECT_EQ(finish(stream->readNext(jump, third.buffer, ~0ull, 1, false, false, ~0u)), VO_ERANGE);
    VoFileStreamOpRef last = stream->readNext(jump, third.buffer, 0, 0, true, true, ~0u);
    ASSERT_EQ(finish(last), VO_EFBIG);  // the whole file does not fit
    EXPECT_EQ(third.text(8000), a.substr(0, 8000));
    EXPECT_EQ(device.openCount(), 0);  // one handle went down the chain and was closed at its end

    EXPECT_EQ(finish(stream->readNext(last, third.buffer, 0, 0, false, true, ~0u)), VO_EPERM);
    Bytes data(2048);
    VoFileStreamOpRef written = stream->write("w", data.buffer, 2048, kNormal, false, ~0u);
    ASSERT_EQ(finish(written), VO_EOK);
    EXPECT_EQ(finish(stream->readNext(written, third.buffer, 0, 0, false, true, ~0u)), VO_EINVAL);
    EXPECT_EQ(finish(stream->readNext(VoFileStreamOpRef(), third.buffer, 0, 0, false, true, ~0u)), VO_EINVAL);
    ASSERT_EQ(finish(stream->close(written, ~0u)), VO_EOK);
}

TEST_F(FileStreamTest, WritesChainAndAZeroLengthWriteCompletesAtOnce) {
    const std::string text = pattern(2048 * 3 + 5, 9);
    Bytes data(text.size());
    std::memcpy(data.buffer.data, text.data(), text.size());
    VoBuffer firstPart{data.buffer.data, 4096};
    VoBuffer rest{data.buffer.data + 4096, text.size() - 4096};
    VoFileStreamOpRef first = stream->write("out", firstPart, 4096, kNormal, false, ~0u);
    VoFileStreamOpRef second = stream->writeNext(first, rest, static_cast<std::uint32_t>(rest.size), true, ~0u);
    ASSERT_EQ(finish(first), VO_EOK);
    ASSERT_EQ(finish(second), VO_EOK);
    EXPECT_EQ(device.file("out"), text);
    EXPECT_EQ(second->getByteCount(), rest.size);

    VoBuffer nothing;
    VoFileStreamOpRef empty = stream->write("empty", nothing, 0, kNormal, true, ~0u);
    ASSERT_EQ(empty->wait(5000), VO_EOK);  // does not wait for ever
    EXPECT_EQ(empty->m_result, VO_EOK);
    EXPECT_EQ(device.file("empty"), "");
    EXPECT_EQ(device.openCount(), 0);

    VoBuffer odd{data.buffer.data + 1, 100};
    EXPECT_EQ(finish(stream->write("x", odd, 10, kNormal, true, ~0u)), VO_EFAULT);
    EXPECT_EQ(finish(stream->write("x", firstPart, 5000, kNormal, true, ~0u)), VO_ENOBUFS);
    VoFileStreamOpRef shortOne = stream->write("y", firstPart, 100, kNormal, false, ~0u);
    ASSERT_EQ(finish(shortOne), VO_EOK);
    EXPECT_EQ(finish(stream->writeNext(shortOne, firstPart, 10, true, ~0u)), VO_EFAULT);  // not on a granule
    EXPECT_EQ(finish(stream->writeNext(second, firstPart, 10, true, ~0u)), VO_EPERM);
    ASSERT_EQ(finish(stream->close(shortOne, ~0u)), VO_EOK);
    EXPECT_EQ(device.openCount(), 0);
}

TEST_F(FileStreamTest, AWriteOrRemoveIsServedBeforeTheReadsOfItsQueue) {
    Bytes r1(100), r2(100), r3(100), data(2048);
    park();
    VoFileStreamOpRef reads[] = {stream->read("a", r1.buffer, kNormal, 0, 100, true, ~0u),
                                 stream->read("b", r2.buffer, kNormal, 0, 100, true, ~0u),
                                 stream->read("c", r3.buffer, kNormal, 0, 100, true, ~0u)};
    VoFileStreamOpRef write = stream->write("w", data.buffer, 2048, kNormal, true, ~0u);
    unpark();
    for (auto& op : reads) ASSERT_EQ(finish(op), VO_EOK);
    ASSERT_EQ(finish(write), VO_EOK);
    const std::vector<std::string> log = transfers();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "write w 2048");
}

TEST_F(FileStreamTest, LowerQueuesWaitWhileAHigherOneHoldsAnything) {
    Bytes r1(100), r2(100), r3(100);
    park();
    VoFileStreamOpRef low = stream->read("a", r1.buffer, kLow, 0, 100, true, ~0u);
    VoFileStreamOpRef normal = stream->read("b", r2.buffer, kNormal, 0, 100, true, ~0u);
    VoFileStreamOpRef high = stream->read("c", r3.buffer, kHigh, 0, 100, true, ~0u);
    unpark();
    for (auto* op : {&low, &normal, &high}) ASSERT_EQ(finish(*op), VO_EOK);
    EXPECT_EQ(transfers(), (std::vector<std::string>{"read c 0+1 buffer", "read b 0+1 buffer", "read a 0+1 buffer"}));
}

TEST_F(FileStreamTest, ReadsAreChosenByWhatTheBuffersHoldThenByDistance) {
    using S = VoFileStreamBufferedData;
    for (const char* name : {"far", "near", "head", "all", "tail"}) device.files[name] = pattern(100, 4);
    device.advice["far"] = {S::notBuffered, 1000, false, true};
    device.advice["near"] = {S::notBuffered, 10, false, true};
    device.advice["head"] = {S::headBuffered, 500, false, true};
    device.advice["tail"] = {S::tailBuffered, 400, false, true};
    device.advice["all"] = {S::allBuffered, 50, false, true};
    std::vector<Bytes> buffers;
    buffers.reserve(5);
    std::vector<VoFileStreamOpRef> ops;
    park();
    // A read only partly buffered is judged by distance against a not
    // buffered one it follows; a not buffered one never displaces it.
    for (const char* name : {"far", "head", "near", "all", "tail"}) {
        buffers.emplace_back(100);
        ops.push_back(stream->read(name, buffers.back().buffer, kNormal, 0, 100, true, ~0u));
    }
    unpark();
    for (auto& op : ops) ASSERT_EQ(finish(op), VO_EOK);
    std::vector<std::string> order;
    for (const std::string& line : transfers()) order.push_back(line.substr(5, line.find(' ', 5) - 5));
    EXPECT_EQ(order, (std::vector<std::string>{"all", "tail", "head", "near", "far"}));
}

TEST_F(FileStreamTest, OnEqualTermsABackwardReadIsPreferredToAForwardOne) {
    using S = VoFileStreamBufferedData;
    const struct {
        bool firstForward, secondForward;
        const char* servedFirst;
    } cases[] = {{true, false, "y"}, {false, true, "x"}, {false, false, "x"}, {true, true, "x"}};
    for (const auto& c : cases) {
        device.files["x"] = device.files["y"] = pattern(100, 5);
        device.advice["x"] = {S::notBuffered, 5, c.firstForward, true};
        device.advice["y"] = {S::notBuffered, 5, c.secondForward, true};
        Bytes bx(100), by(100);
        park();
        VoFileStreamOpRef x = stream->read("x", bx.buffer, kNormal, 0, 100, true, ~0u);
        VoFileStreamOpRef y = stream->read("y", by.buffer, kNormal, 0, 100, true, ~0u);
        unpark();
        ASSERT_EQ(finish(x), VO_EOK);
        ASSERT_EQ(finish(y), VO_EOK);
        const std::vector<std::string> log = transfers();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].substr(5, 1), c.servedFirst) << c.firstForward << c.secondForward;
    }
}

TEST_F(FileStreamTest, UpdatePriorityMovesAQueuedOperationToTheEndOfItsNewQueue) {
    Bytes r1(100), r2(100), r3(100);
    park();
    VoFileStreamOpRef first = stream->read("a", r1.buffer, kHigh, 0, 100, true, ~0u);
    VoFileStreamOpRef moved = stream->read("b", r2.buffer, kLow, 0, 100, true, ~0u);
    VoFileStreamOpRef normal = stream->read("c", r3.buffer, kNormal, 0, 100, true, ~0u);
    EXPECT_EQ(stream->updatePriority(moved, kHigh), VO_EOK);
    EXPECT_EQ(stream->updatePriority(moved, kHigh), VO_EOK);  // the same: nothing
    unpark();
    for (auto* op : {&first, &moved, &normal}) ASSERT_EQ(finish(*op), VO_EOK);
    EXPECT_EQ(transfers(), (std::vector<std::string>{"read a 0+1 buffer", "read b 0+1 buffer", "read c 0+1 buffer"}));
    EXPECT_EQ(stream->updatePriority(moved, kLow), VO_EOK);  // done: nothing changes
    EXPECT_EQ(stream->updatePriority(VoFileStreamOpRef(), kLow), VO_EINVAL);
}

TEST_F(FileStreamTest, AContinuationRaisedAboveTheReadItContinuesDoesNotStallTheQueues) {
    Bytes first(100), second(100), other(100);
    park();
    VoFileStreamOpRef head = stream->read("a", first.buffer, kLow, 0, 100, false, ~0u);
    VoFileStreamOpRef next = stream->readNext(head, second.buffer, 0, 100, true, false, ~0u);
    VoFileStreamOpRef normal = stream->read("b", other.buffer, kNormal, 0, 100, true, ~0u);
    ASSERT_EQ(stream->updatePriority(next, kHigh), VO_EOK);
    unpark();
    ASSERT_EQ(finish(head), VO_EOK);
    ASSERT_EQ(finish(next), VO_EOK);
    ASSERT_EQ(finish(normal), VO_EOK);
    EXPECT_EQ(second.text(100), device.files["a"].substr(100, 100));
    // The read it waits for is served first, then it, then the normal queue.
    EXPECT_EQ(transfers(), (std::vector<std::string>{"read a 0+1 buffer", "read a 0+1 buffer", "read b 0+1 buffer"}));
}

TEST_F(FileStreamTest, CancelEndsQueuedOperationsAndClosesCompletedOpenOnes) {
    Bytes bytes(200);
    park();
    VoFileStreamOpRef queued = stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u);
    EXPECT_EQ(stream->cancel(queued, ~0u), VO_EINPROGRESS);
    unpark();
    EXPECT_EQ(finish(queued), VO_ECANCELED);

    VoFileStreamOpRef kept = stream->read("a", bytes.buffer, kNormal, 0, 100, false, ~0u);
    ASSERT_EQ(finish(kept), VO_EOK);
    EXPECT_EQ(device.openCount(), 1);
    EXPECT_EQ(stream->cancel(kept, ~0u), VO_EINPROGRESS);
    EXPECT_EQ(finish(kept), VO_ECANCELED);
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_EQ(stream->cancel(kept, ~0u), VO_EOK);  // no longer open

    VoFileStreamOpRef closed = stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u);
    ASSERT_EQ(finish(closed), VO_EOK);
    EXPECT_EQ(stream->cancel(closed, ~0u), VO_EOK);
    EXPECT_EQ(closed->m_result, VO_EOK);
}

TEST_F(FileStreamTest, ACancelledContinuationClosesTheFileItNeverTookOver) {
    Bytes bytes(200);
    VoFileStreamOpRef kept = stream->read("a", bytes.buffer, kNormal, 0, 100, false, ~0u);
    ASSERT_EQ(finish(kept), VO_EOK);
    park();
    VoFileStreamOpRef next = stream->readNext(kept, bytes.buffer, 0, 100, false, false, ~0u);
    EXPECT_EQ(stream->cancel(next, ~0u), VO_EINPROGRESS);
    unpark();
    EXPECT_EQ(finish(next), VO_ECANCELED);
    EXPECT_EQ(device.openCount(), 0);
}

TEST_F(FileStreamTest, CancelAllEndsEverythingQueuedAndEveryOpenTransfer) {
    Bytes b1(100), b2(100);
    VoFileStreamOpRef kept = stream->read("a", b1.buffer, kNormal, 0, 100, false, ~0u);
    VoFileStreamOpRef opened = stream->open("b", false, kNormal, ~0u);
    ASSERT_EQ(finish(kept), VO_EOK);
    ASSERT_EQ(finish(opened), VO_EOK);
    park();
    VoFileStreamOpRef queued = stream->read("c", b2.buffer, kLow, 0, 100, true, ~0u);
    EXPECT_EQ(stream->cancelAll(~0u), VO_EOK);
    unpark();
    EXPECT_EQ(finish(queued), VO_ECANCELED);
    EXPECT_EQ(finish(kept), VO_ECANCELED);
    EXPECT_EQ(device.openCount(), 1);  // the open is left to its close
    ASSERT_EQ(finish(stream->close(opened, ~0u)), VO_EOK);
    EXPECT_EQ(device.openCount(), 0);
}

TEST_F(FileStreamTest, OpenReadNextAndCloseShareOneHandle) {
    Bytes bytes(500);
    VoFileStreamOpRef opened = stream->open("a", false, kNormal, ~0u);
    VoFileStreamOpRef next = stream->readNext(opened, bytes.buffer, 5000, 500, false, true, ~0u);
    ASSERT_EQ(finish(opened), VO_EOK);
    ASSERT_EQ(finish(next), VO_EOK);
    EXPECT_EQ(bytes.text(500), device.files["a"].substr(5000, 500));
    EXPECT_EQ(device.openCount(), 1);
    ASSERT_EQ(finish(stream->close(next, ~0u)), VO_EOK);
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_EQ(finish(stream->open("none", false, kNormal, ~0u)), VO_ENOENT);
    VoFileStreamOpRef created = stream->open("new", true, kNormal, ~0u);
    ASSERT_EQ(finish(created), VO_EOK);
    ASSERT_EQ(finish(stream->close(created, ~0u)), VO_EOK);
    ASSERT_EQ(finish(stream->rm("new", kNormal, ~0u)), VO_EOK);
    EXPECT_EQ(finish(stream->rm("new", kNormal, ~0u)), VO_ENOENT);
}

TEST_F(FileStreamTest, SleepersAreCountedAndKeyedAndHoldTheDeviceUntilTheyWake) {
    std::uint64_t keys[17];
    for (std::uint64_t i = 0; i < 17; ++i) keys[i] = 1000 + i;
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(stream->sleep(&keys[i]), VO_EOK);
        EXPECT_EQ(stream->sleep(&keys[i]), i == 15 ? VO_EOVERFLOW : VO_EPERM);
    }
    EXPECT_EQ(stream->sleep(&keys[16]), VO_EOVERFLOW);
    EXPECT_EQ(stream->wake(&keys[16]), VO_EPERM);
    ASSERT_EQ(stream->getIdleSignal().wait(5000), VO_EOK);
    Bytes bytes(100);
    VoFileStreamOpRef op = stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u);
    for (int i = 0; i < 15; ++i) ASSERT_EQ(stream->wake(&keys[i]), VO_EOK);
    EXPECT_EQ(op->wait(100), VO_ETIMEDOUT);
    EXPECT_TRUE(device.takeLog().empty());
    ASSERT_EQ(stream->wake(&keys[15]), VO_EOK);
    EXPECT_EQ(finish(op), VO_EOK);
    EXPECT_EQ(stream->sleep(nullptr), VO_EOK);  // the calling thread's key
    EXPECT_EQ(stream->sleep(nullptr), VO_EPERM);
    EXPECT_EQ(stream->wake(nullptr), VO_EOK);
}

struct PreviewLog {
    VOerrno refuse = VO_EOK;
    int chunks = 0;
    std::vector<std::pair<VoFileStreamOperation::Type, VOerrno>> results;
    VOerrno data(std::uint32_t, const char*, const std::uint8_t*, std::uint32_t, std::uint32_t) {
        ++chunks;
        return refuse;
    }
    VOerrno result(std::uint32_t, const char*, VoFileStreamOperation::Type type, VOerrno code) {
        results.emplace_back(type, code);
        return VO_EOK;
    }
};

TEST_F(FileStreamTest, DelegatesSeeEveryChunkAndResultAndMayRefuseData) {
    PreviewLog log;
    stream->m_dataPreviewDelegate = VoFileStream::DataPreviewDelegate(&log, &PreviewLog::data);
    stream->m_resultPreviewDelegate = VoFileStream::ResultPreviewDelegate(&log, &PreviewLog::result);
    const std::string& c = device.files["c"];
    Bytes bytes(c.size());
    VoFileStreamOpRef head = stream->read("c", bytes.buffer, kNormal, 0, 4096, false, ~0u);
    VoFileStreamOpRef rest = stream->readNext(head, bytes.buffer, 0, 0, true, false, ~0u);
    ASSERT_EQ(finish(head), VO_EOK);
    ASSERT_EQ(finish(rest), VO_EOK);
    EXPECT_EQ(bytes.text(c.size() - 4096), c.substr(4096));
    EXPECT_EQ(log.chunks, 1 + 2);
    EXPECT_EQ(stream->exists("c", ~0u), VO_EOK);
    ASSERT_EQ(log.results.size(), 3u);
    EXPECT_EQ(log.results[0].first, VoFileStreamOperation::read);
    EXPECT_EQ(log.results[1].first, VoFileStreamOperation::readNext);
    EXPECT_EQ(log.results[2].first, VoFileStreamOperation::exists);

    log.refuse = VO_EILSEQ;
    VoFileStreamOpRef refused = stream->read("c", bytes.buffer, kNormal, 0, 0, false, ~0u);
    EXPECT_EQ(finish(refused), VO_EILSEQ);
    EXPECT_EQ(device.openCount(), 0);
    EXPECT_EQ(log.results.back(), std::make_pair(VoFileStreamOperation::read, VO_EILSEQ));
}

TEST_F(FileStreamTest, AFullOperationPoolGivesEmptyReferencesAndQueriesStillWork) {
    Bytes bytes(16);
    std::vector<VoFileStreamOpRef> held;
    park();
    for (std::uint32_t i = 0; i < VoFileStream::kOperationSlots; ++i) {
        held.push_back(stream->read("a", bytes.buffer, kLow, i, 1, true, ~0u));
        ASSERT_TRUE(held.back()) << i;
    }
    EXPECT_FALSE(stream->read("a", bytes.buffer, kLow, 0, 1, true, ~0u));
    EXPECT_FALSE(stream->open("a", false, kLow, ~0u));
    EXPECT_EQ(stream->exists("a", ~0u), VO_EOK);
    unpark();
    for (auto& op : held) ASSERT_EQ(finish(op), VO_EOK);
    held.clear();
    VoFileStreamOpRef again = stream->read("a", bytes.buffer, kLow, 0, 1, true, ~0u);
    EXPECT_EQ(finish(again), VO_EOK);
}

TEST_F(FileStreamTest, TerminateEndsWhatIsQueuedAndRefusesWhatComesAfter) {
    Bytes bytes(100);
    park();
    VoFileStreamOpRef queued = stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u);
    stream->terminate();
    EXPECT_EQ(device.terminated.load(), 1);
    EXPECT_EQ(finish(queued), VO_ECANCELED);
    EXPECT_EQ(finish(stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u)), VO_ECANCELED);
    EXPECT_EQ(device.openCount(), 0);
    stream->terminate();  // twice: nothing more
}

TEST_F(FileStreamTest, RecordsOutlivingTheStreamStayUsable) {
    Bytes bytes(100);
    VoFileStreamOpRef op = stream->read("a", bytes.buffer, kNormal, 0, 100, true, ~0u);
    ASSERT_EQ(finish(op), VO_EOK);
    delete stream;
    stream = nullptr;
    EXPECT_EQ(op->m_result, VO_EOK);
    op = nullptr;  // returns to the pool the stream left behind
}

}  // namespace
