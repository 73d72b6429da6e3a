#pragma once
// The Steam-shaped flat entry points, interface accessors and callback
// objects the game uses. Each entry point asks the current linkage of the
// online-services shim; without one (or under the none linkage) accessors
// return null and queries answer zero.

#include "steam/isteamapps.h"
#include "steam/isteamutils.h"
#include "steam/steam_callbacks.h"
#include "steam/steamclientpublic.h"

class ISteamClient;
class ISteamUser;
class ISteamFriends;
class ISteamMatchmaking;
class ISteamMatchmakingServers;
class ISteamUserStats;
class ISteamNetworking;
class ISteamRemoteStorage;
class ISteamGameServer;
class ISteamGameServerStats;
class ISteamScreenshots;
class ISteamController;
class ISteamUGC;
class ISteamAppList;
class ISteamMusic;
class ISteamHTMLSurface;
class ISteamInventory;
class ISteamVideo;

// A listener for a callback (broadcast by id) or a call result (the answer
// to one request, by API call handle).
class CCallbackBase {
public:
    CCallbackBase() = default;
    virtual void Run(void* param) = 0;
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    int GetICallback() { return m_iCallback; }
    virtual int GetCallbackSizeBytes() = 0;

    bool IsRegistered() const { return (m_nCallbackFlags & k_ECallbackFlagsRegistered) != 0; }

protected:
    ~CCallbackBase() = default;
    enum { k_ECallbackFlagsRegistered = 0x01, k_ECallbackFlagsGameServer = 0x02 };
    uint8 m_nCallbackFlags = 0;
    int m_iCallback = 0;
    // The registries keep the registered bit.
    friend class CFakeCallbacks;
    friend class CCallbackMgr;
};

bool SteamAPI_Init();
void SteamAPI_Shutdown();
void SteamAPI_RunCallbacks();
void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_WriteMiniDump(uint32 exceptionCode, void* exceptionInfo, uint32 buildId);
void SteamAPI_SetMiniDumpComment(const char* comment);

ISteamUser* SteamUser();
ISteamFriends* SteamFriends();
ISteamUtils* SteamUtils();
ISteamMatchmaking* SteamMatchmaking();
ISteamUserStats* SteamUserStats();
ISteamApps* SteamApps();
ISteamNetworking* SteamNetworking();
ISteamMatchmakingServers* SteamMatchmakingServers();
ISteamRemoteStorage* SteamRemoteStorage();
ISteamClient* SteamClient();

// A callback object of record type P bound to a member of T.
template <class T, class P, bool bGameServer = false>
class CCallback : public CCallbackBase {
public:
    using func_t = void (T::*)(P*);

    CCallback(T* object, func_t func) {
        m_iCallback = P::k_iCallback;
        Register(object, func);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    virtual ~CCallback() { Unregister(); }

    void Register(T* object, func_t func) {
        if (!object || !func) return;
        if (m_nCallbackFlags & k_ECallbackFlagsRegistered) Unregister();
        if (bGameServer) m_nCallbackFlags |= k_ECallbackFlagsGameServer;
        mObject = object;
        mFunc = func;
        SteamAPI_RegisterCallback(this, P::k_iCallback);
    }
    // Safe to call when not registered.
    void Unregister() {
        if (m_nCallbackFlags & k_ECallbackFlagsRegistered) SteamAPI_UnregisterCallback(this);
    }

protected:
    void Run(void* param) override { (mObject->*mFunc)(static_cast<P*>(param)); }
    void Run(void* param, bool, SteamAPICall_t) override { Run(param); }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

    T* mObject = nullptr;
    func_t mFunc = nullptr;
};

// A callback object registered later by hand.
template <class T, class P, bool bGameServer = false>
class CCallbackManual : public CCallback<T, P, bGameServer> {
public:
    CCallbackManual() : CCallback<T, P, bGameServer>(nullptr, nullptr) {}
};

// The listener for the answer to one request.
template <class T, class P>
class CCallResult : public CCallbackBase {
public:
    using func_t = void (T::*)(P*, bool);

    CCallResult() { m_iCallback = P::k_iCallback; }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;
    virtual ~CCallResult() { Cancel(); }

    void Set(SteamAPICall_t call, T* object, func_t func) {
        if (mCall) SteamAPI_UnregisterCallResult(this, mCall);
        mCall = call;
        mObject = object;
        mFunc = func;
        if (call) SteamAPI_RegisterCallResult(this, call);
    }
    bool IsActive() const { return mCall != k_uAPICallInvalid; }
    void Cancel() {
        if (mCall != k_uAPICallInvalid) {
            SteamAPI_UnregisterCallResult(this, mCall);
            mCall = k_uAPICallInvalid;
        }
    }

protected:
    void Run(void* param) override {
        mCall = k_uAPICallInvalid;
        (mObject->*mFunc)(static_cast<P*>(param), false);
    }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override {
        if (call != mCall) return;
        mCall = k_uAPICallInvalid;
        (mObject->*mFunc)(static_cast<P*>(param), ioFailure);
    }
    int GetCallbackSizeBytes() override { return int(sizeof(P)); }

    SteamAPICall_t mCall = k_uAPICallInvalid;
    T* mObject = nullptr;
    func_t mFunc = nullptr;
};
