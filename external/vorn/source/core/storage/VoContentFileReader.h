#pragma once
// A file reader over content: one file of one piece of content, opened and
// read through the content manager and the file handler of its kind. After
// every attempt the content's file error handler may ask for another; a
// drive that was not ready or a changed medium (VO_ENXIO) makes the next
// attempt reopen the file. Reads complete on the thread that issued them,
// which also waits for them.

#include <cstdint>

#include "core/kernel/VoString.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoContentHandler.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoIFileReader.h"

namespace vorn {

class VoContentManager;

class VoContentFileReader : public VoIFileReader {
public:
    VoContentFileReader(VoContentManager& manager, const VoContentID& id, std::uint32_t retryIntervalMs);
    // An outstanding read is cancelled and, on the thread that issued it,
    // waited for: it must not land in memory that is given up.
    ~VoContentFileReader() override;
    VoContentFileReader(const VoContentFileReader&) = delete;
    VoContentFileReader& operator=(const VoContentFileReader&) = delete;

    // Collects an outstanding read; VO_ETIMEDOUT while it is still under way.
    // The read's own outcome is in getResult.
    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    bool operator==(Tovrash::HANDLE const&) const override { return false; }

    VOerrno open(const char* path, std::uint32_t mode) override;
    VOerrno getOpenFileSize(std::uint64_t* size) override;
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead,
                 const VoSignal* abort) override;
    VOerrno close() override;
    VOerrno cancel() override;
    VOerrno getResult() const override { return m_result; }
    void setErrorHandlerAbortSignal(const VoSignal* signal) override { m_abortSignal = signal; }
    const VoSignal* getErrorHandlerAbortSignal() const override { return m_abortSignal; }
    VOerrno cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) override;

    bool isOpen() const { return (m_flags & kOpen) != 0; }
    const VoContentID& getContentID() const { return m_contentID; }

private:
    enum : std::uint8_t { kOpen = 1, kRetrying = 2, kReopenPending = 4 };

    std::uint32_t handlerSignals(const VoSignal* signals[3]) const;
    int askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const;
    VOerrno collect(std::uint32_t timeoutMs);
    // The handle's file handler, or null for a missing or invalid handle.
    VoIContentFileHandler* fileHandler() const;
    // Lets an outstanding read end before its handle is dropped.
    void settle();
    void closeForReopen();

    VoContentManager& m_manager;
    VoContentID m_contentID;
    std::uint32_t m_retryInterval;
    const VoSignal* m_abortSignal = nullptr;
    const VoSignal* m_readAbortSignal = nullptr;
    VoSignal m_cancelSignal{false, false};
    VoStringStatic<260u> m_path;
    std::uint32_t m_mode = 0;
    VOerrno m_result = VO_EOK;
    std::uint8_t* m_destination = nullptr;
    std::uint64_t m_offset = 0;
    std::uint32_t m_size = 0;
    std::uint32_t* m_bytesRead = nullptr;
    std::uint32_t m_operationCounter = 0;
    std::uint64_t m_fileSize = 0;
    VoContentFileHandleRef m_fileHandle;
    VoFileErrorHandler* m_errorHandler = nullptr;
    std::uint8_t m_flags = 0;
    // The thread whose alertable waits complete the outstanding read.
    std::uint32_t m_issuer = 0;
};

}  // namespace vorn
