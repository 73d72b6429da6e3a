#include "Dizi/NBroadcaster.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace dizi_detail {
struct BroadcasterCore {
    std::vector<NListener*> listeners;  // guarded by LinkLock()
    std::atomic<bool> broadcasting{true};
};
}  // namespace dizi_detail

using dizi_detail::BroadcasterCore;

namespace {

// One lock for every link between broadcasters and listeners; it is never held
// while a listener runs.
std::mutex& LinkLock() {
    static auto* lock = new std::mutex();
    return *lock;
}
std::condition_variable& CallsEnded() {
    static auto* condition = new std::condition_variable();
    return *condition;
}

// DoMessage calls under way on this thread, innermost last.
struct ActiveCall {
    NListener* listener;
    bool destroyed;
};
thread_local std::vector<ActiveCall> tActiveCalls;

template <typename T, typename V>
void EraseValue(std::vector<T>& list, const V& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

NBroadcaster::NBroadcaster() : mCore(std::make_shared<BroadcasterCore>()) {}

NBroadcaster::NBroadcaster(const NBroadcaster&) : NBroadcaster() {}

NBroadcaster& NBroadcaster::operator=(const NBroadcaster&) { return *this; }

NBroadcaster::~NBroadcaster() { RemoveListeners(); }

void NBroadcaster::AddListener(NListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard lock(LinkLock());
    auto& listeners = mCore->listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) return;
    listeners.push_back(listener);
    listener->mBroadcasters.push_back(mCore);
}

void NBroadcaster::RemoveListener(NListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard lock(LinkLock());
    auto& listeners = mCore->listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) return;
    EraseValue(listeners, listener);
    EraseValue(listener->mBroadcasters, mCore);
}

void NBroadcaster::RemoveListeners() {
    std::lock_guard lock(LinkLock());
    for (NListener* listener : mCore->listeners) EraseValue(listener->mBroadcasters, mCore);
    mCore->listeners.clear();
}

bool NBroadcaster::HasListener(const NListener* listener) const {
    std::lock_guard lock(LinkLock());
    const auto& listeners = mCore->listeners;
    return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

bool NBroadcaster::HasListeners() const {
    std::lock_guard lock(LinkLock());
    return !mCore->listeners.empty();
}

bool NBroadcaster::IsBroadcasting() const { return mCore->broadcasting.load(); }

void NBroadcaster::SetBroadcasting(bool broadcasting) { mCore->broadcasting = broadcasting; }

void NBroadcaster::BroadcastMessage(NBroadcastMsg message, const void* data) {
    // The core stays alive even if a listener destroys this broadcaster.
    std::shared_ptr<BroadcasterCore> core = mCore;
    if (!core->broadcasting.load()) return;
    std::vector<NListener*> snapshot;
    {
        std::lock_guard lock(LinkLock());
        snapshot = core->listeners;
    }
    for (NListener* listener : snapshot) {
        {
            std::lock_guard lock(LinkLock());
            auto& listeners = core->listeners;
            if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) continue;
            ++listener->mActiveCalls;
        }
        tActiveCalls.push_back({listener, false});
        struct EndCall {
            ~EndCall() {
                const bool destroyed = tActiveCalls.back().destroyed;
                NListener* listener = tActiveCalls.back().listener;
                tActiveCalls.pop_back();
                if (destroyed) return;  // it was destroyed inside its own call
                {
                    std::lock_guard lock(LinkLock());
                    --listener->mActiveCalls;
                }
                CallsEnded().notify_all();
            }
        } endCall;
        listener->DoMessage(message, data);
    }
}

NListener::NListener() = default;

NListener::NListener(const NListener&) : NListener() {}

NListener& NListener::operator=(const NListener&) { return *this; }

NListener::~NListener() { Detach(true); }

void NListener::Detach(bool destroying) {
    std::unique_lock lock(LinkLock());
    for (auto& core : mBroadcasters) EraseValue(core->listeners, this);
    mBroadcasters.clear();
    // Calls of this listener under way on this thread cannot be waited for.
    // When it is being destroyed they learn that it is gone and do not touch
    // it again.
    int own = 0;
    for (ActiveCall& call : tActiveCalls) {
        if (call.listener == this && !call.destroyed) {
            if (destroying) call.destroyed = true;
            ++own;
        }
    }
    CallsEnded().wait(lock, [&] { return mActiveCalls <= own; });
}

bool NListener::IsListeningTo(const NBroadcaster* broadcaster) const {
    if (broadcaster == nullptr) return false;
    std::lock_guard lock(LinkLock());
    for (const auto& core : mBroadcasters)
        if (core == broadcaster->mCore) return true;
    return false;
}

void NListener::StopListening() { Detach(false); }
