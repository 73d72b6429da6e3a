#pragma once
// Overlapped reads of one file through the Win32 file API, each system step
// made in attempts that the error handler may repeat. Unbuffered unless the
// open mode asks for the system's buffering (bit 2).
// One thread at a time uses a reader; cancel and the abort signals may come
// from other threads.

#include <cstdint>

#include "Tovrash/FileApi.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoIFileReader.h"

namespace vorn {

// The engine code of a Win32 last error as readers and writers see it: end
// of file and "pending" are no errors; a missing file or path is VO_ENOENT;
// an aborted transfer is VO_ECANCELED for readers; anything else VO_EIO.
VOerrno voFileErrnoFromWin32(std::uint32_t lastError, bool reader);

class VoFileReader : public VoIFileReader {
public:
    VoFileReader(VoFileErrorHandler& handler, std::uint32_t retryIntervalMs);
    ~VoFileReader() override;
    VoFileReader(const VoFileReader&) = delete;
    VoFileReader& operator=(const VoFileReader&) = delete;

    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_event.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_event == handle; }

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

private:
    enum : std::uint8_t { kOpen = 1, kRetrying = 2, kReopenPending = 4 };

    // The signals handed to the error handler; gives their count.
    std::uint32_t handlerSignals(const VoSignal* signals[3]) const;
    int askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const;
    VOerrno openAttempts();
    void closeFile();
    VOerrno issueRead();
    // Collects the finished transfer into m_result (and *bytesRead).
    void collect() const;
    VOerrno waitForEvent(std::uint32_t timeoutMs) const;

    VoFileErrorHandler& m_handler;
    const VoSignal* m_abortSignal = nullptr;
    // Set only while a read runs: its owner may destroy it afterwards.
    mutable const VoSignal* m_readAbortSignal = nullptr;
    VoSignal m_cancelSignal{false, false};
    std::uint32_t m_retryInterval;
    VoStringStatic<260u> m_path;
    std::uint32_t m_mode = 0;
    // Waiting collects the transfer, so these change in the const wait.
    mutable VOerrno m_result = VO_EOK;
    std::uint8_t* m_destination = nullptr;
    std::uint64_t m_offset = 0;
    std::uint32_t m_size = 0;
    std::uint32_t* m_bytesRead = nullptr;
    mutable std::uint32_t m_operationCounter = 0;
    std::uint64_t m_fileSize = 0;
    mutable std::uint8_t m_flags = 0;
    mutable Tovrash::HANDLE m_file;
    mutable Tovrash::OVERLAPPED m_overlapped{};
    // Raised whenever no read is outstanding; the waitable handle.
    mutable VoSignal m_event{false, true};
};

}  // namespace vorn
