#include "Threads/CHEventCallWait.h"

#include "Application/COskelApplication.h"
#include "Dispatch/Dispatch.h"
#include "Threads/MainThread.h"

namespace Tovrash {
namespace {

std::atomic<ProcessSendsFunction> gProcessSends{nullptr};

// While a thread waits for the main thread to run something for it, the
// main thread may be sending it a message and waiting in turn: handle those
// sends here so neither waits for ever.
class CSendMessageWaitForMainThreadFunction : public COskelWaitForMainThreadFunction {
public:
    CSendMessageWaitForMainThreadFunction() { Register(); }
    ~CSendMessageWaitForMainThreadFunction() override { Unregister(); }
    void OnIdle() override {
        if (ProcessSendsFunction process = gProcessSends.load(std::memory_order_acquire)) process();
    }
};

CSendMessageWaitForMainThreadFunction gSendMessageWait;

}  // namespace

void SetProcessSendsFunction(ProcessSendsFunction function) {
    gProcessSends.store(function, std::memory_order_release);
}

ProcessSendsFunction GetProcessSendsFunction() { return gProcessSends.load(std::memory_order_acquire); }

void EventCallWait::Wait() {
    if (dispatch_is_main_thread()) {
        while (mWaiting.exchange(1) == 1) COskelApplication::RunEventLoopUntilTimeout(0);
        return;
    }
    while (mWaiting.exchange(1) == 1) {
        if (ProcessSendsFunction process = GetProcessSendsFunction()) process();
    }
}

}  // namespace Tovrash
