#pragma once
#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

inline constexpr std::uint32_t VO_INFINITE = 0xFFFFFFFFu;

// Everything a thread can wait on. Time-outs are milliseconds, VO_INFINITE
// for ever; a time-out gives VO_ETIMEDOUT, an abandoned wait VO_ECANCELED.
class VoIWaitable {
public:
    virtual ~VoIWaitable() = default;
    virtual VOerrno wait(std::uint32_t milliseconds) const = 0;
    // A wait of 0 ms: consumes an auto-reset signal, takes a free mutex or a
    // semaphore unit.
    virtual VOerrno poll() const { return wait(0); }
    virtual Tovrash::HANDLE getWaitableHandle() const = 0;
    virtual bool operator==(Tovrash::HANDLE const& handle) const { return getWaitableHandle() == handle; }
};

// Any one (index of the first available, when asked for and not waitAll) or
// all of up to 64 waitables. Count 0 returns VO_EOK at once; above 64 VO_EDOM.
VOerrno voWaitForMultiple(const VoIWaitable* const* waitables, std::uint64_t count, std::uint32_t milliseconds,
                          bool waitAll, std::uint32_t* index);

// The engine code of a WaitForSingleObject result (recorded when not VO_EOK).
VOerrno voWaitResult(std::uint32_t result);

}  // namespace vorn
