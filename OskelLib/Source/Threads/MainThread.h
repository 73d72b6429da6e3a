#pragma once
#include <atomic>
#include <functional>

// Runs `function` on the main thread and returns when it has run; on the main
// thread it runs at once. While waiting it keeps calling the registered
// COskelWaitForMainThreadFunction.
void RunOnMainThreadSync(const std::function<void()>& function);

// Queues a copy of `function` for the main thread and returns at once.
void RunOnMainThreadAsync(const std::function<void()>& function);

// Idle hook run by threads that wait for the main thread. At most one is
// registered at a time.
class COskelWaitForMainThreadFunction {
public:
    virtual ~COskelWaitForMainThreadFunction() = default;
    virtual void OnIdle() = 0;

    // Registers this one unless another is registered; returns that other
    // (null when this one became registered).
    COskelWaitForMainThreadFunction* Register();
    // Clears the registration, whichever hook it was; returns it. Returns
    // once no other thread is inside any OnIdle (so also not in that hook's
    // or this one's), so the owner may destroy it next. A call from inside a
    // hook's OnIdle does not wait for the calls its own thread encloses.
    COskelWaitForMainThreadFunction* Unregister();

    static void RunIdleFunctions();

private:
    static std::atomic<COskelWaitForMainThreadFunction*> sRegistered;
};
