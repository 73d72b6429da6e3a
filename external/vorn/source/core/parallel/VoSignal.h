#pragma once
#include "core/parallel/VoIWaitable.h"

namespace vorn {

// An event. An auto-reset signal is cleared by the wait it releases; a
// manual-reset one stays raised until reset.
class VoSignal : public VoIWaitable {
public:
    VoSignal();  // auto-reset, cleared
    VoSignal(bool autoReset, bool initiallyRaised);
    ~VoSignal() override;
    VoSignal(const VoSignal&) = delete;
    VoSignal& operator=(const VoSignal&) = delete;

    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_handle; }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_handle == handle; }

    virtual VOerrno raise();
    virtual VOerrno reset();

private:
    Tovrash::HANDLE m_handle;
};

}  // namespace vorn
