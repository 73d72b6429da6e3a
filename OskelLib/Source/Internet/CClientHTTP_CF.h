#pragma once
// The HTTP client whose messages arrive on a run loop. On Linux the transfer
// is libcurl's, on a thread of the request's own; the outcome is handed to
// the run loop given by SetRunLoop (the main run loop when none), which
// broadcasts StatusDisconnected and then the completion, or
// StatusUnexpectedDisconnect when the transfer failed or timed out. Server
// certificates are always checked (chain and host name); redirects are not
// followed.

#include <memory>
#include <thread>

#include "CoreFoundation/CFRunLoop.h"
#include "Internet/CClientHTTP.h"

class CClientHTTP_CF : public CClientHTTP {
public:
    CClientHTTP_CF(const CString& userAgent, unsigned redirectLimit);
    // Cancels a running transfer (StatusDisconnected).
    ~CClientHTTP_CF() override;

    void SetRunLoop(CFRunLoopRef runLoop) { mRunLoop = runLoop; }

    using CClientHTTP::GetURL;
    // 0, or -4172 for an address that is no http or https URL.
    int GetURL(const CString& url, HTTPMethod method) override;
    bool IsBusy() const override { return mBusy; }
    // When busy: stops the transfer and broadcasts StatusDisconnected.
    void Cancel(bool deleteFiles) override;

    struct Transfer;

protected:
    void WaitStep(NSemaphore& done) override;

private:
    struct Link;
    CFRunLoopRef TargetRunLoop() const { return mRunLoop ? mRunLoop : CFRunLoopGetMain(); }
    void Finish(const std::shared_ptr<Transfer>& transfer);
    void JoinWorker();

    bool mBusy = false;
    CFRunLoopRef mRunLoop = nullptr;
    std::shared_ptr<Link> mLink;
    std::shared_ptr<Transfer> mCurrent;
    std::thread mWorker;
};
