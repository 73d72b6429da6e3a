#pragma once
// Keeping message traffic flowing while a thread waits: EventCallWait (used
// by the cross-thread SendMessage) and the hook that lets a thread waiting
// for the main thread handle the messages sent to it meanwhile.

#include <atomic>

namespace Tovrash {

// Handles the messages other threads sent to the calling thread's queue
// (the window-message emulation installs it; without it there are none).
using ProcessSendsFunction = void (*)();
void SetProcessSendsFunction(ProcessSendsFunction function);
ProcessSendsFunction GetProcessSendsFunction();

class EventCallWait {
public:
    EventCallWait() = default;

    // Until StopWait: on the main thread runs the application's pending
    // events, elsewhere the messages sent to the calling thread.
    void Wait();
    void StopWait() { mWaiting.exchange(0); }

private:
    std::atomic<int> mWaiting{1};
};

}  // namespace Tovrash
