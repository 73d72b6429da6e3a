#pragma once
#include "core/parallel/VoIWaitable.h"

namespace vorn {

class VoSemaphore : public VoIWaitable {
public:
    VoSemaphore(std::uint32_t initialCount, std::uint32_t maximumCount);
    ~VoSemaphore() override;
    VoSemaphore(const VoSemaphore&) = delete;
    VoSemaphore& operator=(const VoSemaphore&) = delete;

    // Takes one unit.
    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_handle; }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_handle == handle; }

    // Adds count units; VO_EPERM beyond the maximum.
    virtual VOerrno post(std::uint32_t count);

private:
    Tovrash::HANDLE m_handle;
};

}  // namespace vorn
