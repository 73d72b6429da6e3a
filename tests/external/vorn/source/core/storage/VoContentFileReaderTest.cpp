#include "core/storage/VoContentFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/VoCachedFileReader.h"
#include "external/vorn/source/core/storage/TestContent.h"

using namespace vorn;
using tztest::ContentFolderTest;

namespace {

// Records every attempt and asks for `retries` more.
class RecordingHandler : public VoFileErrorHandler {
public:
    struct Call {
        VOerrno error;
        Operation::Type operation;
        int attempt;
        std::uint32_t signals;
    };

    int handleError(VOerrno error, Operation::Type operation, const char*, int attempt, const VoSignal* const*,
                    std::uint32_t signalCount) override {
        calls.push_back({error, operation, attempt, signalCount});
        if (error != VO_EOK && retries > 0) {
            --retries;
            return 1;
        }
        return 0;
    }

    std::vector<Call> calls;
    int retries = 0;
};

class ContentReader : public ContentFolderTest {
protected:
    void TearDown() override {
        manager().setFileErrorHandler(nullptr, Content::Downloaded);
        content().downloaded.failMounts(0, VO_EOK);
        ContentFolderTest::TearDown();
    }
    std::unique_ptr<VoContentFileReader> reader(std::uint32_t retryMs = 1) {
        return std::make_unique<VoContentFileReader>(manager(), id, retryMs);
    }
};

TEST_F(ContentReader, OneReadAtATimeCollectedByWait) {
    std::string data(64 << 20, 0);
    for (std::size_t i = 0; i < data.size(); i += 4096) data[i] = static_cast<char>(i / 4096);
    write("big.bin", data);
    auto file = reader();
    std::vector<std::uint8_t> bytes(data.size());
    std::uint32_t count = 0;
    EXPECT_EQ(file->read(bytes.data(), 0, 16, &count, nullptr), VO_EPERM) << "closed";
    std::uint64_t size = 0;
    EXPECT_EQ(file->getOpenFileSize(&size), VO_EPERM);
    ASSERT_EQ(file->open("big.bin", 0), VO_EOK);
    EXPECT_EQ(file->open("big.bin", 0), VO_EALREADY);
    ASSERT_EQ(file->getOpenFileSize(&size), VO_EOK);
    EXPECT_EQ(size, data.size());

    // A 64 MiB read is still under way a moment after it was issued; try a
    // few times so that a quick disc does not hide it.
    bool seenOutstanding = false;
    for (int attempt = 0; attempt < 3 && !seenOutstanding; ++attempt) {
        ASSERT_EQ(file->read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()), &count, nullptr), VO_EOK);
        if (file->wait(0) == VO_ETIMEDOUT) {
            seenOutstanding = true;
            EXPECT_EQ(file->getResult(), VO_EINPROGRESS);
            EXPECT_EQ(file->read(bytes.data(), 0, 16, &count, nullptr), VO_EALREADY);
        }
        ASSERT_EQ(file->wait(VO_INFINITE), VO_EOK);
        EXPECT_EQ(file->getResult(), VO_EOK);
        EXPECT_EQ(count, data.size());
    }
    EXPECT_TRUE(seenOutstanding);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), data.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    EXPECT_EQ(file->wait(VO_INFINITE), VO_EOK) << "nothing outstanding";
    EXPECT_EQ(file->getWaitableHandle(), nullptr);
    EXPECT_EQ(file->cache(VoFileCachePriorityHigh, 0, 1), VO_EOK);
    EXPECT_EQ(file->close(), VO_EOK);
    EXPECT_EQ(file->close(), VO_EPERM);
    EXPECT_EQ(file->cancel(), VO_EPERM);
}

TEST_F(ContentReader, WithoutAnErrorHandlerOneAttempt) {
    write("f.bin", "0123456789");
    auto file = reader();
    content().downloaded.failMounts(1, VO_ENXIO);
    EXPECT_EQ(file->open("f.bin", 0), VO_ENXIO);
    EXPECT_FALSE(file->isOpen());
    ASSERT_EQ(file->open("f.bin", 0), VO_EOK);
    // A read at the end completes with nothing: an error, collected once.
    std::uint8_t bytes[4];
    std::uint32_t count = 7;
    ASSERT_EQ(file->read(bytes, 10, 4, &count, nullptr), VO_EOK);
    EXPECT_EQ(file->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(file->getResult(), VO_EIO);
    EXPECT_EQ(count, 0u);
}

TEST_F(ContentReader, TheErrorHandlerDecidesOnRetries) {
    write("f.bin", "0123456789");
    RecordingHandler handler;
    manager().setFileErrorHandler(&handler, Content::Downloaded);
    auto file = reader();

    // The drive is not ready twice; the handler asks twice more.
    content().downloaded.failMounts(2, VO_ENXIO);
    handler.retries = 2;
    ASSERT_EQ(file->open("f.bin", 0), VO_EOK);
    ASSERT_EQ(handler.calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(handler.calls[i].operation, VoFileErrorHandler::Operation::open);
        EXPECT_EQ(handler.calls[i].error, i < 2 ? VO_ENXIO : VO_EOK);
        EXPECT_EQ(handler.calls[i].attempt, 0) << "one open, however many attempts";
        EXPECT_EQ(handler.calls[i].signals, 1u) << "the cancel signal";
    }

    // A read that keeps failing on collection is issued again as often as
    // the handler asks, then fails.
    handler.calls.clear();
    handler.retries = 3;
    VoSignal abort(false, false);
    std::uint8_t bytes[4];
    std::uint32_t count = 0;
    ASSERT_EQ(file->read(bytes, 10, 4, &count, &abort), VO_EOK);
    EXPECT_EQ(file->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(file->getResult(), VO_EIO);
    int collected = 0, issued = 0;
    for (const auto& call : handler.calls) {
        collected += call.operation == VoFileErrorHandler::Operation::readResult;
        issued += call.operation == VoFileErrorHandler::Operation::read;
        EXPECT_EQ(call.signals, 2u) << "cancel and the read's abort signal";
    }
    EXPECT_EQ(collected, 4);
    EXPECT_EQ(issued, 4);

    // A raised signal ends the retries: the read is cancelled.
    handler.retries = 5;
    ASSERT_EQ(file->read(bytes, 10, 4, &count, &abort), VO_EOK);
    abort.raise();
    EXPECT_EQ(file->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(file->getResult(), VO_ECANCELED);
    // Good reads still come through.
    ASSERT_EQ(file->read(bytes, 2, 4, &count, nullptr), VO_EOK);
    EXPECT_EQ(file->wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(file->getResult(), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), count), "2345");
}

TEST_F(ContentReader, ADroppedReaderLetsItsReadLandFirst) {
    write("big.bin", std::string(32 << 20, 'x'));
    const std::uint64_t before = VoContentHandleAllocatorWin32::get().getFileHandlesInUse();
    {
        auto bytes = std::make_unique<std::vector<std::uint8_t>>(32 << 20);
        auto file = reader();
        ASSERT_EQ(file->open("big.bin", 0), VO_EOK);
        std::uint32_t count = 0;
        ASSERT_EQ(file->read(bytes->data(), 0, 32 << 20, &count, nullptr), VO_EOK);
        file.reset();
        // The buffer goes right after the reader; AddressSanitizer sees any
        // write into it.
    }
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFileHandlesInUse(), before);
}

TEST_F(ContentReader, TheCachedReaderOpensTheWrappedOneUncached) {
    write("f.bin", "cached bytes");
    struct ModeSpy : VoContentFileReader {
        using VoContentFileReader::VoContentFileReader;
        VOerrno open(const char* path, std::uint32_t mode) override {
            lastMode = mode;
            return VoContentFileReader::open(path, mode);
        }
        std::uint32_t lastMode = 0;
    };
    ModeSpy wrapped(manager(), id, 1);
    VoFileErrorHandler handler;
    VoCachedFileReader cached(handler);
    EXPECT_EQ(cached.open("f.bin", 0), VO_EINVAL) << "nothing to wrap";
    cached.setWrappedReader(&wrapped);
    std::uint8_t bytes[32];
    std::uint32_t count = 0;
    EXPECT_EQ(cached.read(bytes, 0, 4, &count, nullptr), VO_EPERM);
    ASSERT_EQ(cached.open("f.bin", 1), VO_EOK);
    EXPECT_EQ(wrapped.lastMode, 3u);
    std::uint64_t size = 0;
    EXPECT_EQ(cached.getOpenFileSize(&size), VO_EOK);
    EXPECT_EQ(size, 12u);
    ASSERT_EQ(cached.read(bytes, 7, 5, &count, nullptr), VO_EOK);
    EXPECT_EQ(cached.wait(VO_INFINITE), VO_EOK);
    EXPECT_EQ(cached.getResult(), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), count), "bytes");
    EXPECT_EQ(cached.cache(VoFileCachePriorityLow, 0, 1), VO_EDOOFUS);
    VoSignal abort;
    cached.setErrorHandlerAbortSignal(&abort);
    EXPECT_EQ(cached.getErrorHandlerAbortSignal(), &abort);
    EXPECT_EQ(cached.close(), VO_EOK);
    EXPECT_FALSE(wrapped.isOpen());
    EXPECT_EQ(cached.close(), VO_EPERM);
}

}  // namespace
