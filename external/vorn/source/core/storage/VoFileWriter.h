#pragma once
// Overlapped writes of one file through the Win32 file API, with an
// optional end of file set before each write and a final size set at close;
// each system step is made in attempts that the error handler may repeat.
// One thread at a time uses a writer; its abort signal may be raised from
// other threads.

#include <cstdint>

#include "Tovrash/FileApi.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileErrorHandler.h"

namespace vorn {

class VoFileWriter : public VoIWaitable {
public:
    struct OpenAttributes {
        enum Value : std::uint32_t {
            // Open an existing file without emptying it instead of creating it empty.
            keepContent = 1,
            // Set the end of the file to offset + size before each write.
            setEndBeforeWrite = 2,
        };
    };

    VoFileWriter(VoFileErrorHandler& handler, std::uint32_t retryIntervalMs);
    ~VoFileWriter() override;
    VoFileWriter(const VoFileWriter&) = delete;
    VoFileWriter& operator=(const VoFileWriter&) = delete;

    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_event.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_event == handle; }
    virtual void setErrorHandlerAbortSignal(const VoSignal* signal) { m_abortSignal = signal; }
    virtual const VoSignal* getErrorHandlerAbortSignal() const { return m_abortSignal; }

    VOerrno open(const char* path, std::uint32_t attributes);
    VOerrno write(const std::uint8_t* data, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesWritten);
    // Abandons an outstanding write; a non-zero finalSize cuts or extends
    // the file to it.
    VOerrno close(std::uint64_t finalSize);
    VOerrno getResult() const { return m_result; }
    bool isOpen() const { return m_open; }
    std::uint64_t getTotal() const { return m_total; }

private:
    std::uint32_t handlerSignals(const VoSignal* signals[2]) const;
    int askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const;
    VOerrno issueWrite() const;
    void collect() const;

    VoFileErrorHandler& m_handler;
    const VoSignal* m_abortSignal = nullptr;
    VoSignal m_cancelSignal{false, false};
    std::uint32_t m_retryInterval;
    VoStringStatic<260u> m_path;
    bool m_open = false;
    mutable VOerrno m_result = VO_EOK;
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_offset = 0;
    std::uint32_t m_size = 0;
    std::uint32_t* m_bytesWritten = nullptr;
    mutable std::uint32_t m_operationCounter = 0;
    mutable bool m_retrying = false;
    mutable std::uint64_t m_total = 0;
    std::uint32_t m_attributes = OpenAttributes::setEndBeforeWrite;
    Tovrash::HANDLE m_file;
    mutable Tovrash::OVERLAPPED m_overlapped{};
    mutable VoSignal m_event{false, true};
};

}  // namespace vorn
