#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/VoStreamBuffer.h"
#include "core/kernel/VoStreamMemory.h"

using namespace vorn;

namespace {

// A wrapped stream that records its transfers; with `late` set each one stays
// in progress until complete() runs it.
class RecordingStream : public VoStreamNull {
public:
    VOerrno beginWrite(const void* source, unsigned long size) override {
        writes.push_back(size);
        if (late) {
            pendingWrite = std::string(static_cast<const char*>(source), size);
            busy = true;
            return VO_EINPROGRESS;
        }
        written.append(static_cast<const char*>(source), size);
        return failWith;
    }
    VOerrno beginRead(void* destination, unsigned long size, unsigned long& count) override {
        reads.push_back(size);
        count = 0;
        const unsigned long n = std::min<unsigned long>(size, source.size() - readAt);
        if (late) {
            readTarget = static_cast<char*>(destination);
            readCount = &count;
            readLength = n;
            busy = true;
            return VO_EINPROGRESS;
        }
        std::memcpy(destination, source.data() + readAt, n);
        readAt += n;
        count = n;
        return VO_EOK;
    }
    VOerrno wait(std::uint32_t) const override {
        if (busy) return VO_ETIMEDOUT;
        return waitResult;
    }
    VOerrno poll() const override { return busy ? VO_ETIMEDOUT : VO_EOK; }
    VOerrno cancelPending() override {
        busy = false;
        return VO_EOK;
    }
    VOerrno flush() override { return VO_EOK; }
    VOerrno close() override {
        closed = true;
        return VO_EOK;
    }
    bool isOpen() const override { return true; }
    bool canRead() const override { return true; }
    bool canWrite() const override { return true; }

    void complete() {
        if (readTarget) {
            std::memcpy(readTarget, source.data() + readAt, readLength);
            readAt += readLength;
            *readCount = readLength;
            readTarget = nullptr;
        } else {
            written += pendingWrite;
            pendingWrite.clear();
        }
        busy = false;
    }

    std::vector<unsigned long> writes, reads;
    std::string written, pendingWrite, source;
    size_t readAt = 0;
    char* readTarget = nullptr;
    unsigned long* readCount = nullptr;
    unsigned long readLength = 0;
    bool late = false;
    bool busy = false;
    bool closed = false;
    VOerrno failWith = VO_EOK;
    VOerrno waitResult = VO_EOK;
};

// The usual writing pattern: flush until nothing is busy or in progress.
VOerrno flushAll(VoStreamBuffer& buffer, RecordingStream& wrapped) {
    VOerrno result;
    do {
        result = buffer.flush();
        if (result == VO_EBUSY) {
            wrapped.complete();
            result = buffer.wait(VO_INFINITE);
            if (result == VO_EOK) result = VO_EINPROGRESS;
        }
    } while (result == VO_EBUSY || result == VO_EINPROGRESS);
    return result;
}

}  // namespace

TEST(VoStreamBuffer, SmallWritesReachTheWrappedStreamAsOneTransfer) {
    RecordingStream wrapped;
    unsigned char memory[256];
    VoStreamBuffer buffer(&wrapped, memory, sizeof memory);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(buffer.beginWrite("ab", 2), VO_EOK);
    EXPECT_TRUE(wrapped.writes.empty());
    EXPECT_EQ(buffer.getPosition(), 200u);
    EXPECT_EQ(buffer.flush(), VO_EOK);
    ASSERT_EQ(wrapped.writes, std::vector<unsigned long>{200});
    EXPECT_EQ(wrapped.written.size(), 200u);

    // Larger than the free space with an empty buffer: straight through.
    const std::string big(300, 'z');
    EXPECT_EQ(buffer.beginWrite(big.data(), big.size()), VO_EOK);
    EXPECT_EQ(wrapped.writes.back(), 300u);
    EXPECT_EQ(buffer.getPosition(), 0u);

    // Synchronous calls are not offered; bad arguments are recorded.
    EXPECT_EQ(buffer.write("x", 1), VO_EOPNOTSUPP);
    EXPECT_EQ(buffer.read(memory, 1), VO_EOPNOTSUPP);
    EXPECT_EQ(buffer.skip(1), VO_EOPNOTSUPP);
    VoErrnoCatch caught;
    EXPECT_EQ(buffer.beginWrite(nullptr, 1), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    EXPECT_EQ(buffer.close(), VO_EOK);
    EXPECT_TRUE(wrapped.closed);
}

TEST(VoStreamBuffer, AWriteThatOverflowsWaitsBehindTheBufferedBytes) {
    RecordingStream wrapped;
    wrapped.late = true;
    unsigned char memory[16];
    VoStreamBuffer buffer(&wrapped, memory, sizeof memory);
    ASSERT_EQ(buffer.beginWrite("0123456789", 10), VO_EOK);
    // Does not fit: the ten bytes go out, the new ones wait for them.
    ASSERT_EQ(buffer.beginWrite("abcdefghij", 10), VO_EINPROGRESS);
    EXPECT_EQ(buffer.beginWrite("x", 1), VO_EBUSY);
    EXPECT_EQ(buffer.flush(), VO_EBUSY);
    EXPECT_EQ(buffer.wait(0), VO_ETIMEDOUT);
    wrapped.complete();
    EXPECT_EQ(buffer.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(buffer.getPosition(), 10u);
    EXPECT_EQ(flushAll(buffer, wrapped), VO_EOK);
    EXPECT_EQ(wrapped.written, "0123456789abcdefghij");
    EXPECT_EQ(wrapped.writes, (std::vector<unsigned long>{10, 10}));
}

TEST(VoStreamBuffer, AFailedTransferIsNotResumedAsASuccess) {
    RecordingStream wrapped;
    wrapped.late = true;
    unsigned char memory[16];
    VoStreamBuffer buffer(&wrapped, memory, sizeof memory);
    ASSERT_EQ(buffer.beginWrite("0123456789", 10), VO_EOK);
    ASSERT_EQ(buffer.beginWrite("abcdefghij", 10), VO_EINPROGRESS);
    wrapped.busy = false;
    wrapped.waitResult = VO_EIO;
    EXPECT_EQ(buffer.wait(VO_INFINITE), VO_EIO);
    EXPECT_EQ(buffer.getPosition(), 0u);
    // Idle again: nothing pending to wait for.
    wrapped.waitResult = VO_EOK;
    EXPECT_EQ(buffer.wait(0), VO_EOK);
}

TEST(VoStreamBuffer, ReadsServeFromTheBufferAndGoDirectForLargeLengths) {
    RecordingStream wrapped;
    for (int i = 0; i < 100; ++i) wrapped.source += char('A' + i % 26);
    unsigned char memory[16];
    VoStreamBuffer buffer(&wrapped, memory, sizeof memory);
    char out[64] = {};
    unsigned long count = 0;
    // A short read refills the whole buffer once and delivers at once.
    EXPECT_EQ(buffer.beginRead(out, 4, count), VO_EOK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(out, 4), "ABCD");
    EXPECT_EQ(wrapped.reads, std::vector<unsigned long>{16});
    EXPECT_EQ(buffer.getPosition(), 12u);
    // 12 buffered, 30 more straight into the caller's memory.
    EXPECT_EQ(buffer.beginRead(out, 42, count), VO_EOK);
    EXPECT_EQ(count, 42u);
    EXPECT_EQ(std::string(out, 42), wrapped.source.substr(4, 42));
    EXPECT_EQ(wrapped.reads.back(), 30u);
    // A read across a refill is delivered whole even without a count.
    EXPECT_EQ(buffer.beginRead(out, 10), VO_EOK);
    EXPECT_EQ(std::string(out, 10), wrapped.source.substr(46, 10));

    // In the background: the rest arrives with wait, counted.
    wrapped.late = true;
    count = 0;
    ASSERT_EQ(buffer.beginRead(out, 8, count), VO_EINPROGRESS);
    unsigned long other = 0;
    EXPECT_EQ(buffer.beginRead(out + 32, 1, other), VO_EBUSY);
    wrapped.complete();
    EXPECT_EQ(buffer.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(std::string(out, 8), wrapped.source.substr(56, 8));
    EXPECT_EQ(buffer.beginRead(nullptr, 1), VO_EINVAL);
}

TEST(VoStreamBuffer, CancelAndResetDropThePendingOperation) {
    RecordingStream wrapped;
    wrapped.late = true;
    unsigned char memory[8];
    VoStreamBuffer buffer(&wrapped, memory, sizeof memory);
    const std::string big(20, 'q');
    ASSERT_EQ(buffer.beginWrite(big.data(), big.size()), VO_EINPROGRESS);
    EXPECT_EQ(buffer.reset(), VO_EINPROGRESS);
    EXPECT_EQ(buffer.wait(0), VO_EOK);
    EXPECT_EQ(buffer.beginWrite("ab", 2), VO_EOK);
    EXPECT_EQ(buffer.cancelPending(), VO_EOK);
    EXPECT_EQ(buffer.getSize(), 8u);
    EXPECT_FALSE(buffer.canSeek());
    EXPECT_TRUE(buffer == Tovrash::HANDLE(nullptr));
}
