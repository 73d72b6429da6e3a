#pragma once
// The porting layer's HTTP client: one object runs one request at a time and
// reports it as messages on its own broadcaster. The class keeps what every
// request shares (headers, body, time-out, debug log); the transfer is the
// back end's (CClientHTTP_CF).

#include <map>

#include "Carbon/Files/CFile.h"
#include "Carbon/System/CFDictionary.h"
#include "Carbon/Text/CString.h"
#include "Dizi/NBroadcaster.h"
#include "Dizi/NData.h"
#include "Dizi/NMutex.h"
#include "Dizi/NSemaphore.h"

class CClientHTTP;

enum HTTPMethod : int {
    kHTTPMethodOPTIONS = 1,
    kHTTPMethodGET = 2,
    kHTTPMethodHEAD = 3,
    kHTTPMethodPOST = 4,
    kHTTPMethodPUT = 5,
    kHTTPMethodDELETE = 6,
    kHTTPMethodTRACE = 7,
    kHTTPMethodCONNECT = 8,
};

enum HTTPStatus : int {
    StatusOpeningConnection = 0,
    StatusConnected = 1,
    StatusDisconnected = 2,
    StatusSendingData = 3,
    StatusReceivingData = 4,
    StatusUnexpectedDisconnect = 5,
    StatusTimedOut = 6,
};

// 0 replaces; 1 appends after ", "; any other value appends after "; ".
enum HTTPHeaderMode : int {
    kHTTPHeaderReplace = 0,
    kHTTPHeaderAppendComma = 1,
    kHTTPHeaderAppendSemicolon = 2,
};

inline constexpr NBroadcastMsg kMsgHTTPStatus = 0x68747374;    // 'htst'
inline constexpr NBroadcastMsg kMsgHTTPComplete = 0x6874636d;  // 'htcm'

struct MsgHTTPStatus {
    CClientHTTP* client;
    HTTPStatus status;
    int value;
};

// Lives only during the broadcast; listeners copy what they keep.
struct MsgHTTPComplete {
    CClientHTTP* client = nullptr;
    int statusCode = 0;  // 0: no reply
    CString replyURL;
    NData body;
    CFDictionary headers;  // header name -> value, as the server spelled the names
};

class CClientHTTP : public NBroadcaster {
public:
    // An empty user agent takes the process-wide default (SetDefaultUserAgent).
    CClientHTTP(const CString& userAgent, unsigned redirectLimit);
    ~CClientHTTP() override;

    // Starts the request; 0 when it is under way (exactly one 'htcm', or a
    // 'htst' with StatusUnexpectedDisconnect, follows), else the start error.
    virtual int GetURL(const CString& url, HTTPMethod method) = 0;
    // Runs the request to its end: 0 for status 200, the status for any other
    // reply, -1 when no reply came; a start error as it is. The body (when
    // given) gets the reply body appended; the record gets the completion.
    virtual int GetURL(const CString& url, NData* body, MsgHTTPComplete* complete, HTTPMethod method);
    virtual bool IsBusy() const = 0;
    virtual void Cancel(bool deleteFiles) = 0;

    void SetHeader(const CString& name, const CString& value, HTTPHeaderMode mode);
    CString GetHeader(const CString& name) const;
    std::map<CString, CString> GetHeaders() const { return mHeaders; }
    void ClearHeaders() { mHeaders.clear(); }

    const NData& GetMessageBodyBuffer() const { return mBody; }
    void SetMessageBodyBuffer(const NData& body) { mBody = body; }

    unsigned GetRedirectLimit() const { return mRedirectLimit; }
    // 0xFFFFFFFF (the initial value): no time-out.
    unsigned GetTimeoutSeconds() const { return mTimeoutSeconds; }
    void SetTimeoutSeconds(unsigned seconds) { mTimeoutSeconds = seconds; }

    // The client logs its requests into the file (UTF-8), continuing the
    // file's text unless startEmpty. Authorization values are never logged.
    void SetDebugFile(const CFile& file, bool startEmpty, bool hideBodies);
    void AppendDebugInfo(const CString& text);

    static const char* GetMethodString(HTTPMethod method);

    static void SetDefaultUserAgent(const CString& userAgent);
    static CString GetDefaultUserAgent();

protected:
    void BroadcastStatus(HTTPStatus status, int value);
    bool HasDebugFile() const;
    bool HidesBodies() const { return mHideBodies; }
    // Lets the back end deliver its messages while a synchronous request
    // waits; returns when `done` may have changed.
    virtual void WaitStep(NSemaphore& done) = 0;

private:
    class CSynchronousWait;

    bool mHideBodies = false;
    std::map<CString, CString> mHeaders;
    NData mBody;
    unsigned mRedirectLimit;
    unsigned mTimeoutSeconds = 0xFFFFFFFFu;
    mutable NMutex mDebugLock;
    CString mDebugText;
    CFile* mDebugFile = nullptr;
};
