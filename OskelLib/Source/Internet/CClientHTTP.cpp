#include "Internet/CClientHTTP.h"

#include <atomic>
#include <mutex>

#include "Carbon/Files/CFileUtilities.h"

namespace {

std::mutex& UserAgentLock() {
    static std::mutex lock;
    return lock;
}

CString& DefaultUserAgent() {
    static CString* agent = new CString;
    return *agent;
}

}  // namespace

// Listens for the end of one request: the completion or a transfer failure.
class CClientHTTP::CSynchronousWait : public NListener {
public:
    ~CSynchronousWait() override { StopListening(); }

    void DoMessage(NBroadcastMsg message, const void* data) override {
        if (mDone) return;
        if (message == kMsgHTTPComplete) {
            const auto* complete = static_cast<const MsgHTTPComplete*>(data);
            mComplete.client = complete->client;
            mComplete.statusCode = complete->statusCode;
            mComplete.replyURL = complete->replyURL;
            mComplete.body = complete->body;
            mComplete.headers = complete->headers;
            mResult = complete->statusCode;
        } else if (message == kMsgHTTPStatus &&
                   static_cast<const MsgHTTPStatus*>(data)->status == StatusUnexpectedDisconnect) {
            mResult = 0;
        } else {
            return;
        }
        mDone = true;
        mLatch.Signal();
    }

    NSemaphore mLatch;
    std::atomic<bool> mDone{false};
    int mResult = 0;
    MsgHTTPComplete mComplete;
};

CClientHTTP::CClientHTTP(const CString& userAgent, unsigned redirectLimit) : mRedirectLimit(redirectLimit) {
    SetHeader("User-Agent", userAgent.IsEmpty() ? GetDefaultUserAgent() : userAgent, kHTTPHeaderReplace);
}

CClientHTTP::~CClientHTTP() { delete mDebugFile; }

int CClientHTTP::GetURL(const CString& url, NData* body, MsgHTTPComplete* complete, HTTPMethod method) {
    CSynchronousWait wait;
    AddListener(&wait);
    const int started = GetURL(url, method);
    if (started != 0) return started;
    while (!wait.mDone) WaitStep(wait.mLatch);
    RemoveListener(&wait);
    if (body) body->AppendData(wait.mComplete.body);
    if (complete) {
        complete->client = wait.mComplete.client;
        complete->statusCode = wait.mComplete.statusCode;
        complete->replyURL = wait.mComplete.replyURL;
        complete->body = wait.mComplete.body;
        complete->headers = wait.mComplete.headers;
    }
    if (wait.mResult == 200) return 0;
    return wait.mResult != 0 ? wait.mResult : -1;
}

void CClientHTTP::SetHeader(const CString& name, const CString& value, HTTPHeaderMode mode) {
    CString& entry = mHeaders[name];
    if (mode == kHTTPHeaderReplace || entry.IsEmpty()) {
        entry = value;
        return;
    }
    entry += CString(mode == kHTTPHeaderAppendComma ? ", " : "; ");
    entry += value;
}

CString CClientHTTP::GetHeader(const CString& name) const {
    auto it = mHeaders.find(name);
    return it == mHeaders.end() ? CString() : it->second;
}

void CClientHTTP::SetDebugFile(const CFile& file, bool startEmpty, bool hideBodies) {
    NMutexLock hold(mDebugLock);
    mHideBodies = hideBodies;
    mDebugText.Clear();
    delete mDebugFile;
    mDebugFile = new CFile(file);
    if (!startEmpty) mDebugText = CFileUtilities::ReadText(*mDebugFile, kCFStringEncodingUTF8);
}

bool CClientHTTP::HasDebugFile() const {
    NMutexLock hold(mDebugLock);
    return mDebugFile != nullptr;
}

void CClientHTTP::AppendDebugInfo(const CString& text) {
    NMutexLock hold(mDebugLock);
    mDebugText += text;
    if (mDebugFile) CFileUtilities::WriteText(*mDebugFile, mDebugText, kCFStringEncodingUTF8);
}

const char* CClientHTTP::GetMethodString(HTTPMethod method) {
    static const char* const names[] = {"OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT"};
    return method >= 1 && method <= 8 ? names[method - 1] : nullptr;
}

void CClientHTTP::SetDefaultUserAgent(const CString& userAgent) {
    std::lock_guard<std::mutex> hold(UserAgentLock());
    DefaultUserAgent() = userAgent;
}

CString CClientHTTP::GetDefaultUserAgent() {
    std::lock_guard<std::mutex> hold(UserAgentLock());
    return DefaultUserAgent();
}

void CClientHTTP::BroadcastStatus(HTTPStatus status, int value) {
    static const char* const lines[] = {"\tStatusOpeningConnection\n", "\tStatusConnected\n",
                                        "\tStatusDisconnected\n",      "\tStatusSendingData\n",
                                        "\tStatusReceivingData\n",     "\tStatusUnexpectedDisconnect\n"};
    if (HasDebugFile())
        AppendDebugInfo(CString("\nMsgHTTPStatus\n") +
                        CString(status >= 0 && status <= 5 ? lines[status] : "\tUnknown Status\n"));
    MsgHTTPStatus message{this, status, value};
    BroadcastMessage(kMsgHTTPStatus, &message);
}
