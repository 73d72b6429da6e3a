// Hook procedures by type. A lock guards the lists; procedures run outside
// it, since one may itself call CallNextHookEx or post.

#include <atomic>
#include <mutex>
#include <vector>

#include "System/CHObject.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinHooks.h"

namespace Tovrash {

namespace {

constexpr int kHookTypes = 15;

class CHHook : public CHObject {
public:
    CHHook(int type, HOOKPROC procedure, DWORD thread)
        : CHObject(kHandleHook, NString()), mType(type), mProcedure(procedure), mThread(thread) {}

    int GetHookType() const { return mType; }
    bool HooksThread(DWORD thread) const { return mThread == 0 || mThread == thread; }
    LRESULT Execute(int code, WPARAM wParam, LPARAM lParam) const { return mProcedure(code, wParam, lParam); }

private:
    int mType;
    HOOKPROC mProcedure;
    DWORD mThread;
};

struct HookList {
    std::mutex lock;
    std::vector<CHHook*> hooks[kHookTypes];
    // Each list's length, read without the lock: every post asks.
    std::atomic<std::size_t> counts[kHookTypes] = {};
};

HookList& Hooks() {
    static HookList* list = new HookList;  // lives to the end of the process
    return *list;
}

// The first hook of the type after `after` (or from the start when null)
// that hooks the calling thread, with a reference taken; null when none.
CHHook* TakeNext(int type, const CHHook* after, bool afterMustBeListed) {
    HookList& list = Hooks();
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard<std::mutex> held(list.lock);
    auto& hooks = list.hooks[type];
    std::size_t i = 0;
    if (after) {
        while (i < hooks.size() && hooks[i] != after) ++i;
        if (i == hooks.size() && afterMustBeListed) return nullptr;
        ++i;
    }
    for (; i < hooks.size(); ++i) {
        if (hooks[i]->HooksThread(thread)) {
            hooks[i]->Retain();
            return hooks[i];
        }
    }
    return nullptr;
}

LRESULT Run(CHHook* hook, int code, WPARAM wParam, LPARAM lParam) {
    if (!hook) return 0;
    const LRESULT result = hook->Execute(code, wParam, lParam);
    hook->Release();
    return result;
}

}  // namespace

HHOOK SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE, DWORD thread) {
    if (type < 0 || type >= kHookTypes || !procedure) return nullptr;
    CHHook* hook = CHObject::New<CHHook>(type, procedure, thread);
    HookList& list = Hooks();
    {
        std::lock_guard<std::mutex> held(list.lock);
        list.hooks[type].push_back(hook);
        list.counts[type].store(list.hooks[type].size(), std::memory_order_release);
    }
    return static_cast<HHOOK>(static_cast<void*>(hook->GetHandle()));
}

BOOL UnhookWindowsHookEx(HHOOK handle) {
    CHRef<CHObject> object(CHObject::RetainHandle(handle));
    if (!object || object->GetType() != kHandleHook) return 0;
    auto* hook = static_cast<CHHook*>(object.get());
    HookList& list = Hooks();
    bool listed = false;
    {
        std::lock_guard<std::mutex> held(list.lock);
        auto& hooks = list.hooks[hook->GetHookType()];
        for (auto it = hooks.begin(); it != hooks.end();) {
            if (*it == hook) {
                it = hooks.erase(it);
                listed = true;
            } else {
                ++it;
            }
        }
        list.counts[hook->GetHookType()].store(hooks.size(), std::memory_order_release);
    }
    // The installation's reference goes once; a second unhook finds nothing.
    if (!listed) return 0;
    hook->Release();
    return 1;
}

LRESULT CallNextHookEx(HHOOK handle, int code, WPARAM wParam, LPARAM lParam) {
    CHRef<CHObject> object(CHObject::RetainHandle(handle));
    if (!object || object->GetType() != kHandleHook) return 0;
    const auto* hook = static_cast<const CHHook*>(object.get());
    return Run(TakeNext(hook->GetHookType(), hook, true), code, wParam, lParam);
}

LRESULT VrashInvokeHook(int type, int code, WPARAM wParam, LPARAM lParam) {
    if (type < 0 || type >= kHookTypes) return 0;
    return Run(TakeNext(type, nullptr, false), code, wParam, lParam);
}

bool VrashIsHookActive(int type) {
    if (type < 0 || type >= kHookTypes) return false;
    return Hooks().counts[type].load(std::memory_order_acquire) != 0;
}

}  // namespace Tovrash
