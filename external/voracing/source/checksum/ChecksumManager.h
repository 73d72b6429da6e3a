#pragma once
// What the game's file stream tells about the data files it reads, and
// whether every checksummed file was found valid. The dummy checksums
// nothing and finds every file valid.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {
class VoILog;
}

namespace voRacing {

class IChecksumManager {
public:
    virtual ~IChecksumManager() = default;

    virtual void addFileData(const char* path, const unsigned char* data, std::uint32_t size) = 0;
    virtual void addFileDataStream(std::uint32_t streamId, const char* path, const unsigned char* data,
                                   std::uint32_t size, std::uint32_t offset) = 0;
    virtual void endFileDataStream(std::uint32_t streamId) = 0;
    virtual void cancelFileDataStream(std::uint32_t streamId) = 0;
    virtual void setFileNotFound(const char* path) = 0;
    virtual bool allChecksumsValid() = 0;

    void setLog(vorn::VoILog* log) { m_log = log; }
    vorn::VoILog* getLog() const { return m_log; }
    // Content verification found a damaged file: from then on not every
    // checksum is valid. Set on the verification's threads.
    void setFailureFlag() { m_failed.store(true, std::memory_order_release); }
    bool hasFailed() const { return m_failed.load(std::memory_order_acquire); }

private:
    vorn::VoILog* m_log = nullptr;
    std::atomic<bool> m_failed{false};
};

class ChecksumManagerDummy : public IChecksumManager {
public:
    void addFileData(const char*, const unsigned char*, std::uint32_t) override {}
    void addFileDataStream(std::uint32_t, const char*, const unsigned char*, std::uint32_t, std::uint32_t) override {}
    void endFileDataStream(std::uint32_t) override {}
    void cancelFileDataStream(std::uint32_t) override {}
    void setFileNotFound(const char*) override {}
    bool allChecksumsValid() override { return !hasFailed(); }
};

}  // namespace voRacing
