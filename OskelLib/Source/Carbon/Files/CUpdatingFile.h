#pragma once
// One local file kept in step with its copy on a web server: a conditional
// GET (If-None-Match with the ETag of the copy held) writes a new body over
// the target and keeps the answer's ETag beside it in "<target>.etag".
// Readers take GetFile: the downloaded target when there is one, else the
// fallback. For a fetch-before-use address GetFile waits for the answer.
//
// Listeners hear 'UFud' when the file is current and 'UFuf' when the fetch
// failed, on the run loop the file was given (the main run loop when none).

#include <atomic>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFRunLoop.h"
#include "Dizi/NBroadcaster.h"
#include "Dizi/NSemaphore.h"
#include "Internet/CClientHTTP_CF.h"

inline constexpr NBroadcastMsg kMsgUpdatingFileReady = 0x55467564;   // 'UFud'
inline constexpr NBroadcastMsg kMsgUpdatingFileFailed = 0x55467566;  // 'UFuf'

class CUpdatingFile : private NListener, public NBroadcaster {
public:
    // An empty token sends no Authorization header.
    CUpdatingFile(const CFile& fallback, const CFile& target, const CString& address, bool startNow,
                  CFRunLoopRef runLoop, const CString& token);
    ~CUpdatingFile() override;

    bool IsUpToDate() const { return mUpToDate; }
    // A new body was written (not a not-modified answer).
    bool HasUpdated() const { return mUpToDate && !mNotModified; }
    bool IsFinished() const { return mUpToDate || mFailed; }

    // Sends the request as the constructor's start-now form does (with the
    // ETag held). For owners that attach their listener first.
    void Start();

    CFile GetFile();
    CFile GetOriginalFile() const { return mFallback; }
    // Fetches the whole file again (no ETag) unless a transfer is running.
    void ForceUpdate();

    static bool ShouldGetFileSynchronously(const CString& address);
    static void AddToListOfSynchronousFiles(const CString& address);

protected:
    void DoMessage(NBroadcastMsg message, const void* data) override;
    virtual void OnFileReady();
    virtual void OnFail();

    void SendHttpRequest(const CString& etag);
    void RecordEtag(const CFDictionary& headers);

private:
    void TakeGate();
    void ReleaseGate();

    CFile mTarget;
    CFile mFallback;
    CFile mEtagFile;
    CString mAddress;
    CClientHTTP_CF mHTTP;
    std::atomic<bool> mUpToDate{false};
    std::atomic<bool> mNotModified{false};
    std::atomic<bool> mFailed{false};
    CFile mDebugFile;
    CString mToken;
    CFRunLoopRef mRunLoop;
    // Taken by the thread that sends a fetch-before-use request and given
    // back by the one that handles its outcome: a semaphore, not a mutex.
    NSemaphore mGate{1};
    std::atomic<bool> mGateHeld{false};

    static std::vector<CString> mSynchURLs;
};
