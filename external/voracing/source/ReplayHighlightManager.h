#pragma once
// The replay's highlights and instant-replay buffers. Not built yet: it
// keeps no buffers, so ending its file work only records that it ended.

#include <atomic>

namespace voRacing {

class ReplayHighlightManager {
public:
    enum Mode : int { ModeNormal = 0, ModeInstantReplay = 1 };

    void terminate() { m_terminated.store(true, std::memory_order_release); }
    bool isTerminated() const { return m_terminated.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_terminated{false};
};

}  // namespace voRacing
