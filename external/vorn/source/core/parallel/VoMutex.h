#pragma once
#include "core/parallel/VoIWaitable.h"

namespace vorn {

// A recursive mutex that can be waited on with a time-out or among others.
class VoMutex : public VoIWaitable {
public:
    VoMutex();
    ~VoMutex() override;
    VoMutex(const VoMutex&) = delete;
    VoMutex& operator=(const VoMutex&) = delete;

    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_handle; }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_handle == handle; }

    virtual VOerrno release() const;

private:
    Tovrash::HANDLE m_handle;
};

}  // namespace vorn
