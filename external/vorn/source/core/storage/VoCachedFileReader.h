#pragma once
// A file reader that opens the reader its creator supplies uncached and
// hands everything else on to it. The embedded plain reader is built with
// the creator's error handler and is never opened.

#include <cstdint>

#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoFileReader.h"
#include "core/storage/VoIFileReader.h"

namespace vorn {

class VoCachedFileReader final : public VoIFileReader {
public:
    // The wrapped reader stays the creator's.
    VoCachedFileReader(VoFileErrorHandler& handler, VoIFileReader* wrapped = nullptr);
    ~VoCachedFileReader() override;
    VoCachedFileReader(const VoCachedFileReader&) = delete;
    VoCachedFileReader& operator=(const VoCachedFileReader&) = delete;

    void setWrappedReader(VoIFileReader* wrapped) { m_wrapped = wrapped; }
    VoIFileReader* getWrappedReader() const { return m_wrapped; }

    // Calls while no reader is current give VO_EPERM.
    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override;
    bool operator==(Tovrash::HANDLE const& handle) const override;

    VOerrno open(const char* path, std::uint32_t mode) override;
    VOerrno getOpenFileSize(std::uint64_t* size) override;
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead,
                 const VoSignal* abort) override;
    VOerrno close() override;
    VOerrno cancel() override;
    VOerrno getResult() const override;
    void setErrorHandlerAbortSignal(const VoSignal* signal) override;
    const VoSignal* getErrorHandlerAbortSignal() const override { return m_abortSignal; }
    // No caching of its own: VO_EDOOFUS.
    VOerrno cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) override;

private:
    VoFileReader m_embedded;
    VoIFileReader* m_wrapped;
    VoIFileReader* m_current = nullptr;
    const VoSignal* m_abortSignal = nullptr;
};

}  // namespace vorn
