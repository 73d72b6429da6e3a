#pragma once
// The objects behind the emulated WinHTTP handles: sessions, connections and
// requests. Every request owns one TCP connection, TLS when it was opened
// secure; the server's certificate chain must lead to a trusted root and
// name the host asked for. An asynchronous session runs the queued request
// operations on its own worker thread, in order.

#include <openssl/ssl.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Text/CString.h"
#include "Tovrash/WinHttp.h"

namespace WinHttp {

using Tovrash::BOOL;
using Tovrash::DWORD;
using Tovrash::DWORD_PTR;
using Tovrash::HINTERNET;
using Tovrash::LPDWORD;
using Tovrash::LPVOID;
using Tovrash::WINHTTP_STATUS_CALLBACK;

inline constexpr DWORD kDefaultTimeoutMs = 30000;

// Longest header name, header value or reason text accepted, and longest
// response head; beyond them the response is refused as invalid.
inline constexpr std::size_t kMaxHeaderFieldBytes = 64 * 1024;
inline constexpr std::size_t kMaxResponseHeadBytes = 1024 * 1024;

// Header names by query level (0 to 79); empty entries have no name.
extern const char* const httpHeaderFields[80];

class Internet {
public:
    explicit Internet(DWORD handleType);
    virtual ~Internet();
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;

    virtual BOOL SetOption(DWORD option, LPVOID buffer, DWORD length) = 0;
    virtual BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD length) = 0;

    // Stores both on this handle only; returns the previous callback.
    WINHTTP_STATUS_CALLBACK SetCallback(WINHTTP_STATUS_CALLBACK callback, DWORD mask);

    // The live object a handle names, else null. Handle values are never
    // reused, so a closed handle stays invalid even when a new object takes
    // the old one's memory.
    static Internet* GetObjectFromHandle(HINTERNET handle);

    HINTERNET GetHandle() const { return mHandle; }
    DWORD GetHandleType() const { return mHandleType; }
    DWORD_PTR GetContext() const { return mContext; }

protected:
    // Children start with their parent's callback, mask and context.
    void InheritCallback(const Internet& parent) {
        mCallback = parent.mCallback;
        mNotificationMask = parent.mNotificationMask;
        mContext = parent.mContext;
    }
    // Calls the status callback when one is set and the status is in the mask.
    void Notify(DWORD status, LPVOID information, DWORD length);

    DWORD mHandleType;
    WINHTTP_STATUS_CALLBACK mCallback = nullptr;
    DWORD mNotificationMask = 0;
    DWORD_PTR mContext = 0;

private:
    HINTERNET mHandle;
};

class Request;

class Session : public Internet {
public:
    struct Task {
        void (*function)(Task* task);
        Request* request;
        std::uintptr_t arguments[6];
    };

    Session(const char16_t* agent, DWORD accessType, const char16_t* proxy, DWORD flags);
    ~Session() override;

    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length) override;
    BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD length) override;

    // Takes ownership of the task.
    void AddTask(Task* task);

    bool IsAsync() const { return (mFlags & Tovrash::WINHTTP_FLAG_ASYNC) != 0; }
    bool HasWorker() const { return mWorker.joinable(); }

    DWORD GetReceiveTimeout() const { return mReceiveTimeout; }
    DWORD GetSendTimeout() const { return mSendTimeout; }
    // Not reachable through the WinHTTP functions (the game never changes
    // the 30-second default); for the porting layer and its tests.
    void SetTimeouts(DWORD receiveMs, DWORD sendMs);

    static void ThreadFunction(Session* session);

private:
    CString mAgentName;
    DWORD mAccessType;
    CString mProxyName;
    DWORD mFlags;
    std::deque<Task*> mTasks;
    std::size_t mTaskCount = 0;
    std::thread mWorker;
    std::mutex mQueueMutex;
    std::condition_variable mQueueCondition;
    bool mStop = false;
    DWORD mReceiveTimeout = kDefaultTimeoutMs;
    DWORD mSendTimeout = kDefaultTimeoutMs;
};

class Connect : public Internet {
public:
    Connect(Session* session, const char16_t* serverName, std::uint16_t port);

    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length) override;
    BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD length) override;

    Session* GetSession() const { return mSession; }
    const CString& GetServerName() const { return mServerName; }
    std::uint16_t GetPort() const { return mPort; }

private:
    Session* mSession;
    CString mServerName;
    std::uint16_t mPort;
};

// The request's connection: the descriptor and, for TLS, the TLS connection
// over it. Reads go through a buffer so that the head can be parsed byte by
// byte without one system call per byte.
class NetSocket {
public:
    // 1 on success, -1 on failure (IPv4 name look-up, first address).
    int Connect(const char* host, std::uint16_t port);
    // Bytes read (0 at the end of the stream), -1 on failure or time-out.
    long Read(void* buffer, std::size_t length);
    // Bytes written, -1 on failure.
    long Write(const void* data, std::size_t length);
    // One byte of the head; false on failure or end of stream.
    bool ReadByte(char& byte);

    SSL* mSSL = nullptr;  // not owned
    int mSocket = -1;

private:
    long ReadRaw(void* buffer, std::size_t length);

    std::vector<char> mBuffer;
    std::size_t mBufferStart = 0;
    std::size_t mBufferEnd = 0;
};

class Request : public Internet {
public:
    Request(Connect* connection, const char16_t* verb, const char16_t* objectName, const char16_t* version,
            const char16_t* referrer, DWORD flags);
    ~Request() override;

    // Makes the socket and, when secure, the TLS objects; false on failure.
    bool Init(bool secure);

    BOOL SetOption(DWORD option, LPVOID buffer, DWORD length) override;
    BOOL QueryOption(DWORD option, LPVOID buffer, LPDWORD length) override;

    bool SetClientCertificate(LPVOID buffer, DWORD length);
    BOOL AddHeaders(const char16_t* text, DWORD length, DWORD modifiers);
    BOOL QueryHeaders(DWORD infoLevel, const char16_t* name, LPVOID buffer, LPDWORD length, LPDWORD index);

    // 0 or a WinHTTP error code; the last error is left alone.
    DWORD SendRequest(const char16_t* headers, DWORD headersLength, LPVOID optional, DWORD optionalLength,
                      DWORD totalLength, DWORD_PTR context);
    DWORD WriteData(const void* data, DWORD length, LPDWORD written);
    DWORD ReadData(void* buffer, DWORD length, LPDWORD read);
    DWORD ReceiveResponse();

    bool GetResponseStatus();
    bool GetResponseHeaderField(bool& end);

    static void AsyncSendRequest(Session::Task* task);
    static void AsyncWriteData(Session::Task* task);
    static void AsyncReadData(Session::Task* task);
    static void AsyncReceiveResponse(Session::Task* task);

    Connect* GetConnection() const { return mConnection; }
    Session* GetSession() const { return mConnection->GetSession(); }
    std::int64_t GetContentLength() const { return mContentLength; }
    const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const { return mResponseHeaders; }

private:
    DWORD EnsureConnected();
    bool CreateSocket();
    void CloseSocket();
    // Reports an asynchronous outcome: the success notification or REQUEST_ERROR.
    void Complete(DWORD error, DWORD successStatus, LPVOID information, DWORD length);
    static int VerifyCallback(int preverified, X509_STORE_CTX* store);

    Connect* mConnection;
    bool mConnected = false;
    SSL_CTX* mTLSContext = nullptr;
    SSL* mTLSConnection = nullptr;
    NetSocket mNetSocket;
    DWORD mReceiveTimeout;
    DWORD mSendTimeout;
    DWORD mOpenFlags;
    CString mVerb;
    CString mObjectName;
    CString mVersion;
    CString mReferrer;
    // Request headers: each added text whole, already in the multi-byte encoding.
    std::vector<std::string> mRequestHeaders;
    std::int64_t mContentLength = 0;
    std::int64_t mBytesRead = 0;
    std::vector<std::pair<std::string, std::string>> mResponseHeaders;
    bool mIgnoreUnknownCA = false;
    bool mSocketFailed = false;  // a failed connect left the descriptor unusable
};

// The configuration settings of the client certificate (option 47):
// "winClientCertificatePfx", the PKCS#12 bytes, and
// "winClientCertificatePassword", the password that unlocks them. Held in
// memory only, never logged; a replaced or cleared value is wiped.
void SetSetting(const char* name, const void* bytes, std::size_t length);
void ClearSetting(const char* name);
bool CopySetting(const char* name, std::vector<unsigned char>& out);

inline constexpr const char* kClientCertificatePfxSetting = "winClientCertificatePfx";
inline constexpr const char* kClientCertificatePasswordSetting = "winClientCertificatePassword";

// Once per process, before the first TLS object.
void InitOpenSSL();

}  // namespace WinHttp
