#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Dizi/NUncopyable.h"

// A message is a four-character code, e.g. 'FOSt' (0x464F5374).
using NBroadcastMsg = std::uint32_t;

constexpr NBroadcastMsg NFourCharCode(const char (&code)[5]) {
    return (NBroadcastMsg(std::uint8_t(code[0])) << 24) | (NBroadcastMsg(std::uint8_t(code[1])) << 16) |
           (NBroadcastMsg(std::uint8_t(code[2])) << 8) | NBroadcastMsg(std::uint8_t(code[3]));
}

class NListener;

namespace dizi_detail {
struct BroadcasterCore;
}

// Sends messages to its listeners. Links are dropped automatically when
// either side is destroyed; a listener's destructor waits for calls of its
// DoMessage under way on other threads, so it is never called once gone.
// No lock is held while DoMessage runs. Safe to use from several threads.
class NBroadcaster {
public:
    NBroadcaster();
    NBroadcaster(const NBroadcaster&);             // copies no listeners
    NBroadcaster& operator=(const NBroadcaster&);  // keeps its own listeners
    virtual ~NBroadcaster();

    void AddListener(NListener* listener);     // once per listener; null ignored
    void RemoveListener(NListener* listener);
    void RemoveListeners();
    bool HasListener(const NListener* listener) const;
    bool HasListeners() const;

    // Calls DoMessage of every listener, oldest first, on the calling thread.
    // Listeners added or removed during the call take effect at once.
    void BroadcastMessage(NBroadcastMsg message, const void* data = nullptr);

    // A broadcaster that is not broadcasting drops its messages.
    bool IsBroadcasting() const;
    void SetBroadcasting(bool broadcasting);

private:
    friend class NListener;
    std::shared_ptr<dizi_detail::BroadcasterCore> mCore;
};

class NListener {
public:
    NListener();
    NListener(const NListener&);             // listens to nothing
    NListener& operator=(const NListener&);  // keeps its own broadcasters
    virtual ~NListener();

    virtual void DoMessage(NBroadcastMsg message, const void* data) = 0;

    bool IsListeningTo(const NBroadcaster* broadcaster) const;

    // Leaves every broadcaster and waits for calls of DoMessage under way on
    // other threads. A listener whose broadcasters may broadcast from other
    // threads calls this first in its own destructor: by the time the base
    // destructor runs, the derived part that DoMessage uses is gone.
    void StopListening();

private:
    friend class NBroadcaster;
    void Detach(bool destroying);

    std::vector<std::shared_ptr<dizi_detail::BroadcasterCore>> mBroadcasters;
    int mActiveCalls = 0;  // DoMessage calls under way, on any thread
};
