#include "Carbon/Files/CUpdatingFile.h"

#include "Carbon/Files/CFileUtilities.h"

std::vector<CString> CUpdatingFile::mSynchURLs;

CUpdatingFile::CUpdatingFile(const CFile& fallback, const CFile& target, const CString& address, bool startNow,
                             CFRunLoopRef runLoop, const CString& token)
    : mTarget(target),
      mFallback(fallback),
      mAddress(address),
      mHTTP(CString(), 5),
      mToken(token),
      mRunLoop(runLoop) {
    mEtagFile = CFile(target.GetFullPath(kCFURLPOSIXPathStyle) + ".etag", kCFURLPOSIXPathStyle);
    mDebugFile = target.GetParent().GetChild("NetworkDebug.txt");
    if (runLoop) mHTTP.SetRunLoop(runLoop);
    mHTTP.AddListener(this);
    if (startNow) Start();
}

void CUpdatingFile::Start() {
    CString etag;
    if (mEtagFile.FileExists()) etag = CFileUtilities::ReadText(mEtagFile, kCFStringEncodingUTF8);
    SendHttpRequest(etag);
}

CUpdatingFile::~CUpdatingFile() {
    // The client's cancellation message must not reach a half-destroyed file.
    StopListening();
    ReleaseGate();
}

void CUpdatingFile::TakeGate() {
    mGate.Wait();
    mGateHeld = true;
}

void CUpdatingFile::ReleaseGate() {
    if (mGateHeld.exchange(false)) mGate.Signal();
}

CFile CUpdatingFile::GetFile() {
    while (mGateHeld) {
        CFRunLoopRef runLoop = mRunLoop ? mRunLoop : CFRunLoopGetMain();
        if (runLoop == CFRunLoopGetCurrent()) {
            // The outcome is handled on this very thread: keep its loop running.
            CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.2, true);
        } else if (mGate.Wait(0.2)) {
            mGate.Signal();
        }
    }
    return mTarget.FileExists() ? mTarget : mFallback;
}

void CUpdatingFile::ForceUpdate() {
    if (!mHTTP.IsBusy()) SendHttpRequest(CString());
}

bool CUpdatingFile::ShouldGetFileSynchronously(const CString& address) {
    for (const CString& entry : mSynchURLs)
        if (entry.EqualNoCase(address) || address.EndsWith(entry, true)) return true;
    return false;
}

void CUpdatingFile::AddToListOfSynchronousFiles(const CString& address) { mSynchURLs.push_back(address); }

void CUpdatingFile::SendHttpRequest(const CString& etag) {
    if (mAddress.IsEmpty()) {
        mFailed = true;
        return;
    }
    if (ShouldGetFileSynchronously(mAddress)) TakeGate();
    if (mDebugFile.FileExists()) mHTTP.SetDebugFile(mDebugFile, false, false);
    const CString agent = mHTTP.GetHeader("User-Agent");
    mHTTP.ClearHeaders();
    if (!agent.IsEmpty()) mHTTP.SetHeader("User-Agent", agent, kHTTPHeaderReplace);
    if (!etag.IsEmpty()) mHTTP.SetHeader("If-None-Match", etag, kHTTPHeaderReplace);
    if (!mToken.IsEmpty()) mHTTP.SetHeader("Authorization", CString("Bearer ") + mToken, kHTTPHeaderReplace);
    mHTTP.SetTimeoutSeconds(60);
    if (mHTTP.GetURL(mAddress, kHTTPMethodGET) != 0) {
        // Not started: no message will come, so the outcome is now.
        mFailed = true;
        OnFail();
    }
}

void CUpdatingFile::DoMessage(NBroadcastMsg message, const void* data) {
    if (message == kMsgHTTPStatus) {
        if (static_cast<const MsgHTTPStatus*>(data)->status != StatusUnexpectedDisconnect) return;
        mFailed = true;
        OnFail();
        ReleaseGate();
        return;
    }
    if (message != kMsgHTTPComplete) return;
    const auto* complete = static_cast<const MsgHTTPComplete*>(data);
    if (complete->statusCode == 200) {
        // An empty body is an empty file. A body that cannot be written
        // leaves the old file, which is then not current.
        if (CFileUtilities::WriteData(mTarget, complete->body) == 0) {
            RecordEtag(complete->headers);
            mNotModified = false;
            mUpToDate = true;
            OnFileReady();
        } else {
            mFailed = true;
            OnFail();
        }
    } else if (complete->statusCode == 304) {
        mUpToDate = true;
        mNotModified = true;
        OnFileReady();
    } else {
        // Errors, and answers that bring no file (a redirect, say): the
        // fetch has failed rather than never ending.
        mFailed = true;
        OnFail();
    }
    ReleaseGate();
}

void CUpdatingFile::RecordEtag(const CFDictionary& headers) {
    CString etag;
    if (CFDictionaryRef dictionary = headers.GetCFDictionary()) {
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        for (CFIndex i = 0; i < count; ++i) {
            if (CString(static_cast<CFStringRef>(keys[std::size_t(i)])).EqualNoCase("Etag")) {
                etag = CString(static_cast<CFStringRef>(values[std::size_t(i)]));
                break;
            }
        }
    }
    if (etag.IsEmpty()) {
        if (mEtagFile.FileExists()) mEtagFile.Delete(false);
    } else {
        CFileUtilities::WriteText(mEtagFile, etag, kCFStringEncodingUTF8);
    }
}

void CUpdatingFile::OnFileReady() {
    ReleaseGate();
    BroadcastMessage(kMsgUpdatingFileReady, this);
}

void CUpdatingFile::OnFail() {
    ReleaseGate();
    BroadcastMessage(kMsgUpdatingFileFailed, this);
}
