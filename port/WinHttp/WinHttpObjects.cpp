#include "WinHttp/WinHttpObjects.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>
#include <unordered_map>

#include "Cryptography/CHCrypt.h"
#include "System/Thread.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"

namespace WinHttp {

using namespace Tovrash;

const char* const httpHeaderFields[80] = {
    "MIME-Version", "Content-Type", "Content-Encoding", "Content-ID", "Content-Description", "Content-Length",
    "Content-Language", "Allow", "Public", "Date", "Expires", "Last-Modified", "Message-ID", "URI",
    "Derived-From", "Cost", "Link", "Pragma", "Status-Version", "Status-Code", "Status-Text", "", "",
    "Connection", "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Authorization",
    "Content-Encoding", "", "From", "If-Modified-Since", "Location", "", "Referer", "Retry-After", "Server",
    "Title", "User-Agent", "WWW-Authenticate", "Proxy-Authenticate", "Accept-Ranges", "Set-Cookie", "Cookie", "",
    "Refresh", "Content-Disposition", "Age", "Cache-Control", "Content-Base", "Content-Location", "Content-MD5",
    "Content-Range", "ETag", "Host", "If-Match", "If-None-Match", "If-Range", "If-Unmodified-Since",
    "Max-Forwards", "Proxy-Authorization", "Range", "Transfer-Encoding", "Upgrade", "Vary", "Via", "Warning",
    "Expect", "Proxy-Connection", "Unless-Modified-Since", "", "", "", "", "", "Authentication-Info", "", "", "",
};

namespace {

inline constexpr DWORD ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;

// ---- handle registry ----------------------------------------------------------

struct HandleList {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Internet*> objects;
    // Handle values count up and are never handed out twice; they keep clear
    // of small integers and look like aligned pointers.
    std::uintptr_t next = 0x10000;
};

HandleList& Handles() {
    static HandleList* list = new HandleList;  // outlives every static destructor
    return *list;
}

bool EqualNoCase(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Leading white space, an optional sign, then digits up to the first other
// character; no digits give 0.
std::int64_t ParseDecimal(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (INT64_MAX - 9) / 10) return negative ? -1 : INT64_MAX;  // saturate
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

std::string Narrow(const CString& text) {
    std::string out;
    const char16_t* units = text.GetUTF16();
    AppendInEncoding(out, units, std::size_t(text.GetUTF16CodeUnitCount()), GetVrashMultiByteEncodingCF());
    return out;
}

CString FromWide(const char16_t* text) { return text ? CString(text, -2) : CString(); }

// ---- the socket BIO -------------------------------------------------------------
// Linux has no SO_NOSIGPIPE: writes go through send with MSG_NOSIGNAL so a
// closed connection gives an error instead of SIGPIPE.

int SocketWrite(BIO* bio, const char* data, int length) {
    BIO_clear_retry_flags(bio);
    const int fd = int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    ssize_t n;
    do n = ::send(fd, data, std::size_t(length), MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

int SocketRead(BIO* bio, char* buffer, int length) {
    BIO_clear_retry_flags(bio);
    const int fd = int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    ssize_t n;
    do n = ::recv(fd, buffer, std::size_t(length), 0);
    while (n < 0 && errno == EINTR);
    // TLS tells a clean end of the stream from a failed read by BIO_eof.
    if (n == 0) BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return n < 0 ? -1 : int(n);
}

long SocketControl(BIO* bio, int command, long, void*) {
    if (command == BIO_CTRL_FLUSH) return 1;
    if (command == BIO_CTRL_EOF) return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    return 0;
}

int SocketCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

BIO_METHOD* SocketMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "WinHTTP socket");
        BIO_meth_set_write(m, SocketWrite);
        BIO_meth_set_read(m, SocketRead);
        BIO_meth_set_ctrl(m, SocketControl);
        BIO_meth_set_create(m, SocketCreate);
        return m;
    }();
    return method;
}

// One client context for the process: loading the trust store per request
// would cost more than the handshake. Per-request choices (relaxed chain,
// client certificate, host name) live on the TLS connection.
SSL_CTX* SharedContext() {
    static SSL_CTX* context = [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx) return ctx;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_default_verify_paths(ctx);
        // A body without Content-Length ends when the server closes, often
        // without a close_notify.
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Whole socket reads rather than a header read and a body read per record.
        SSL_CTX_set_read_ahead(ctx, 1);
        SSL_CTX_set_default_read_buffer_len(ctx, 64 * 1024);
        return ctx;
    }();
    return context;
}

// ---- settings ------------------------------------------------------------------

struct Settings {
    std::mutex lock;
    std::map<std::string, std::vector<unsigned char>> values;
};

Settings& TheSettings() {
    static Settings* settings = new Settings;
    return *settings;
}

void Wipe(std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

void SetSetting(const char* name, const void* bytes, std::size_t length) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    std::vector<unsigned char>& value = s.values[name];
    Wipe(value);
    const auto* p = static_cast<const unsigned char*>(bytes);
    value.assign(p, p + length);
}

void ClearSetting(const char* name) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.values.find(name);
    if (it == s.values.end()) return;
    Wipe(it->second);
    s.values.erase(it);
}

bool CopySetting(const char* name, std::vector<unsigned char>& out) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.values.find(name);
    if (it == s.values.end()) return false;
    out = it->second;
    return true;
}

void InitOpenSSL() {
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    });
}

// ---- Internet ------------------------------------------------------------------

Internet::Internet(DWORD handleType) : mHandleType(handleType) {
    HandleList& list = Handles();
    std::lock_guard<std::mutex> hold(list.lock);
    const std::uintptr_t value = list.next;
    list.next += 16;
    mHandle = reinterpret_cast<HINTERNET>(value);
    list.objects.emplace(value, this);
}

Internet::~Internet() {
    HandleList& list = Handles();
    std::lock_guard<std::mutex> hold(list.lock);
    list.objects.erase(reinterpret_cast<std::uintptr_t>(mHandle));
}

Internet* Internet::GetObjectFromHandle(HINTERNET handle) {
    if (!handle) return nullptr;
    HandleList& list = Handles();
    std::lock_guard<std::mutex> hold(list.lock);
    auto it = list.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == list.objects.end() ? nullptr : it->second;
}

WINHTTP_STATUS_CALLBACK Internet::SetCallback(WINHTTP_STATUS_CALLBACK callback, DWORD mask) {
    WINHTTP_STATUS_CALLBACK previous = mCallback;
    mCallback = callback;
    mNotificationMask = mask;
    return previous;
}

void Internet::Notify(DWORD status, LPVOID information, DWORD length) {
    if (mCallback && (mNotificationMask & status)) mCallback(mHandle, mContext, status, information, length);
}

// ---- Session -------------------------------------------------------------------

Session::Session(const char16_t* agent, DWORD accessType, const char16_t* proxy, DWORD flags)
    : Internet(WINHTTP_HANDLE_TYPE_SESSION),
      mAgentName(FromWide(agent)),
      mAccessType(accessType),
      mProxyName(FromWide(proxy)),
      mFlags(flags) {
    if (!IsAsync()) return;
    try {
        mWorker = std::thread(ThreadFunction, this);
    } catch (const std::system_error&) {
        // No worker: WinHttpOpen refuses the session rather than queue work
        // that would never run.
    }
}

Session::~Session() {
    if (mWorker.joinable()) {
        {
            std::lock_guard<std::mutex> hold(mQueueMutex);
            mStop = true;
        }
        mQueueCondition.notify_all();
        mWorker.join();
    }
    for (Task* task : mTasks) delete task;
    mTasks.clear();
    mTaskCount = 0;
}

BOOL Session::SetOption(DWORD, LPVOID, DWORD) {
    SetLastError(ERROR_WINHTTP_INVALID_OPTION);
    return FALSE;
}

BOOL Session::QueryOption(DWORD, LPVOID, LPDWORD) {
    SetLastError(ERROR_WINHTTP_INVALID_OPTION);
    return FALSE;
}

void Session::SetTimeouts(DWORD receiveMs, DWORD sendMs) {
    mReceiveTimeout = receiveMs;
    mSendTimeout = sendMs;
}

void Session::AddTask(Task* task) {
    {
        std::lock_guard<std::mutex> hold(mQueueMutex);
        mTasks.push_back(task);
        ++mTaskCount;
    }
    mQueueCondition.notify_one();
}

void Session::ThreadFunction(Session* session) {
    platform::system::SetCurrentThreadKernelName("WinHTTP Async Tasks");
    for (;;) {
        Task* task;
        {
            std::unique_lock<std::mutex> hold(session->mQueueMutex);
            session->mQueueCondition.wait(hold, [session] { return session->mStop || !session->mTasks.empty(); });
            if (session->mStop) return;
            task = session->mTasks.front();
            session->mTasks.pop_front();
            --session->mTaskCount;
        }
        task->function(task);
        delete task;
    }
}

// ---- Connect -------------------------------------------------------------------

Connect::Connect(Session* session, const char16_t* serverName, std::uint16_t port)
    : Internet(WINHTTP_HANDLE_TYPE_CONNECT), mSession(session), mServerName(FromWide(serverName)), mPort(port) {
    InheritCallback(*session);
}

BOOL Connect::SetOption(DWORD, LPVOID, DWORD) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return FALSE;
}

BOOL Connect::QueryOption(DWORD, LPVOID, LPDWORD) {
    SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    return FALSE;
}

// ---- NetSocket -----------------------------------------------------------------

int NetSocket::Connect(const char* host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return -1;
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, std::min<std::size_t>(sizeof address, found->ai_addrlen));
    freeaddrinfo(found);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    int result;
    do result = ::connect(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (result < 0 && errno == EINTR);
    return result == 0 ? 1 : -1;
}

long NetSocket::ReadRaw(void* buffer, std::size_t length) {
    const int chunk = int(std::min<std::size_t>(length, 1 << 30));
    if (mSSL) {
        ERR_clear_error();
        const int n = SSL_read(mSSL, buffer, chunk);
        if (n > 0) return n;
        const int error = SSL_get_error(mSSL, n);
        ERR_clear_error();
        return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    ssize_t n;
    do n = ::recv(mSocket, buffer, std::size_t(chunk), 0);
    while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : long(n);
}

long NetSocket::Read(void* buffer, std::size_t length) {
    if (length == 0) return 0;
    if (mBufferStart < mBufferEnd) {
        const std::size_t n = std::min(length, mBufferEnd - mBufferStart);
        std::memcpy(buffer, mBuffer.data() + mBufferStart, n);
        mBufferStart += n;
        return long(n);
    }
    return ReadRaw(buffer, length);
}

bool NetSocket::ReadByte(char& byte) {
    if (mBufferStart == mBufferEnd) {
        if (mBuffer.empty()) mBuffer.resize(16 * 1024);
        const long n = ReadRaw(mBuffer.data(), mBuffer.size());
        if (n <= 0) return false;
        mBufferStart = 0;
        mBufferEnd = std::size_t(n);
    }
    byte = mBuffer[mBufferStart++];
    return true;
}

long NetSocket::Write(const void* data, std::size_t length) {
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < length) {
        const int chunk = int(std::min<std::size_t>(length - done, 1 << 30));
        long n;
        if (mSSL) {
            ERR_clear_error();
            n = SSL_write(mSSL, bytes + done, chunk);
            if (n <= 0) ERR_clear_error();
        } else {
            do n = ::send(mSocket, bytes + done, std::size_t(chunk), MSG_NOSIGNAL);
            while (n < 0 && errno == EINTR);
        }
        if (n <= 0) return -1;
        done += std::size_t(n);
    }
    return long(done);
}

// ---- Request -------------------------------------------------------------------

Request::Request(Connect* connection, const char16_t* verb, const char16_t* objectName, const char16_t* version,
                 const char16_t* referrer, DWORD flags)
    : Internet(WINHTTP_HANDLE_TYPE_REQUEST),
      mConnection(connection),
      mReceiveTimeout(connection->GetSession()->GetReceiveTimeout()),
      mSendTimeout(connection->GetSession()->GetSendTimeout()),
      mOpenFlags(flags),
      mVerb(FromWide(verb)),
      mObjectName(FromWide(objectName)),
      mVersion(FromWide(version)),
      mReferrer(FromWide(referrer)) {
    InheritCallback(*connection);
}

Request::~Request() {
    if (mTLSConnection) {
        if (mConnected) {
            ERR_clear_error();
            SSL_shutdown(mTLSConnection);
            ERR_clear_error();
        }
        SSL_free(mTLSConnection);
    }
    if (mTLSContext) SSL_CTX_free(mTLSContext);
    CloseSocket();
}

bool Request::CreateSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return false;
    mNetSocket.mSocket = fd;
    // The head and body go out in separate writes; without this the body
    // would wait for the server's delayed acknowledgement.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // On Linux the send time-out also bounds connect.
    timeval send{time_t(mSendTimeout / 1000), suseconds_t((mSendTimeout % 1000) * 1000)};
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send) == 0) {
        timeval receive{time_t(mReceiveTimeout / 1000), suseconds_t((mReceiveTimeout % 1000) * 1000)};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof receive);
    }
    return true;
}

void Request::CloseSocket() {
    if (mNetSocket.mSocket >= 0) ::close(mNetSocket.mSocket);
    mNetSocket.mSocket = -1;
}

bool Request::Init(bool secure) {
    if (!CreateSocket()) return false;
    if (!secure) return true;
    InitOpenSSL();
    SSL_CTX* shared = SharedContext();
    if (!shared || SSL_CTX_up_ref(shared) != 1) return false;
    mTLSContext = shared;
    mTLSConnection = SSL_new(mTLSContext);
    if (!mTLSConnection) return false;
    SSL_set_connect_state(mTLSConnection);
    SSL_set_mode(mTLSConnection, SSL_MODE_AUTO_RETRY);
    SSL_set_app_data(mTLSConnection, this);
    SSL_set_verify(mTLSConnection, SSL_VERIFY_PEER, VerifyCallback);
    mNetSocket.mSSL = mTLSConnection;
    return true;
}

int Request::VerifyCallback(int preverified, X509_STORE_CTX* store) {
    if (preverified) return 1;
    SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const Request* request = ssl ? static_cast<const Request*>(SSL_get_app_data(ssl)) : nullptr;
    if (!request || !request->mIgnoreUnknownCA) return 0;
    // Relaxing covers the chain of trust only; the host name, the dates and
    // the signatures are still checked.
    switch (X509_STORE_CTX_get_error(store)) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_CERT_UNTRUSTED:
            return 1;
        default:
            return 0;
    }
}

DWORD Request::EnsureConnected() {
    if (mConnected) return 0;
    if (mSocketFailed) {
        // A failed connect leaves a Linux socket unusable; start a new one.
        CloseSocket();
        if (!CreateSocket()) return ERROR_WINHTTP_CANNOT_CONNECT;
        mSocketFailed = false;
    }
    const std::string host = Narrow(mConnection->GetServerName());
    if (mNetSocket.Connect(host.c_str(), mConnection->GetPort()) != 1) {
        mSocketFailed = true;
        return ERROR_WINHTTP_CANNOT_CONNECT;
    }
    if (mTLSConnection) {
        BIO* bio = BIO_new(SocketMethod());
        if (!bio) {
            mSocketFailed = true;
            return ERROR_WINHTTP_CANNOT_CONNECT;
        }
        BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(mNetSocket.mSocket)));
        SSL_set_bio(mTLSConnection, bio, bio);
        unsigned char address[16];
        X509_VERIFY_PARAM* param = SSL_get0_param(mTLSConnection);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1) {
            X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
        } else {
            SSL_set_tlsext_host_name(mTLSConnection, host.c_str());
            SSL_set1_host(mTLSConnection, host.c_str());
        }
        ERR_clear_error();
        if (SSL_connect(mTLSConnection) != 1) {
            const long verify = SSL_get_verify_result(mTLSConnection);
            ERR_clear_error();
            // The TLS connection cannot start again on this socket.
            SSL_clear(mTLSConnection);
            mSocketFailed = true;
            return verify != X509_V_OK ? ERROR_WINHTTP_SECURE_FAILURE : ERROR_WINHTTP_CANNOT_CONNECT;
        }
    }
    mConnected = true;
    return 0;
}

BOOL Request::SetOption(DWORD option, LPVOID buffer, DWORD length) {
    switch (option) {
        case WINHTTP_OPTION_SECURITY_FLAGS: {
            if (length != 4 || !buffer) return FALSE;
            DWORD flags;
            std::memcpy(&flags, buffer, 4);
            if ((flags & SECURITY_FLAG_IGNORE_UNKNOWN_CA) && mTLSConnection) mIgnoreUnknownCA = true;
            return TRUE;
        }
        case WINHTTP_OPTION_CONTEXT_VALUE:
            if (!buffer || length < sizeof(DWORD_PTR)) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
            std::memcpy(&mContext, buffer, sizeof(DWORD_PTR));
            return TRUE;
        case WINHTTP_OPTION_CLIENT_CERT_CONTEXT:
            return SetClientCertificate(buffer, length) ? TRUE : FALSE;
        default:
            SetLastError(ERROR_WINHTTP_INVALID_OPTION);
            return FALSE;
    }
}

BOOL Request::QueryOption(DWORD option, LPVOID buffer, LPDWORD length) {
    if (option != WINHTTP_OPTION_SERVER_CERT_CONTEXT) {
        SetLastError(ERROR_WINHTTP_INVALID_OPTION);
        return FALSE;
    }
    if (!length || !buffer || *length < sizeof(void*)) {
        if (length) *length = sizeof(void*);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    X509* certificate = (mTLSConnection && mConnected) ? SSL_get1_peer_certificate(mTLSConnection) : nullptr;
    if (!certificate) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    unsigned char* der = nullptr;
    const int size = i2d_X509(certificate, &der);
    X509_free(certificate);
    if (size <= 0) {
        SetLastError(ERROR_WINHTTP_INTERNAL_ERROR);
        return FALSE;
    }
    PCCERT_CONTEXT context = NewCertificateContext(der, DWORD(size));
    OPENSSL_free(der);
    std::memcpy(buffer, &context, sizeof context);
    *length = sizeof(void*);
    return TRUE;
}

bool Request::SetClientCertificate(LPVOID, DWORD) {
    if (!mTLSConnection) return false;
    std::vector<unsigned char> pfx, password;
    if (!CopySetting(kClientCertificatePfxSetting, pfx) || pfx.empty()) return false;
    CopySetting(kClientCertificatePasswordSetting, password);
    password.push_back(0);

    bool ok = false;
    BIO* stream = BIO_new_mem_buf(pfx.data(), int(pfx.size()));
    PKCS12* pkcs12 = stream ? d2i_PKCS12_bio(stream, nullptr) : nullptr;
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    if (pkcs12 && PKCS12_parse(pkcs12, reinterpret_cast<const char*>(password.data()), &key, &certificate, &chain) &&
        key && certificate) {
        ok = SSL_use_certificate(mTLSConnection, certificate) == 1 && SSL_use_PrivateKey(mTLSConnection, key) == 1 &&
             SSL_check_private_key(mTLSConnection) == 1;
        for (int i = 0; ok && chain && i < sk_X509_num(chain); ++i)
            ok = SSL_add1_chain_cert(mTLSConnection, sk_X509_value(chain, i)) == 1;
    }
    ERR_clear_error();
    if (chain) sk_X509_pop_free(chain, X509_free);
    X509_free(certificate);
    EVP_PKEY_free(key);
    PKCS12_free(pkcs12);
    BIO_free(stream);
    Wipe(password);
    Wipe(pfx);
    return ok;
}

BOOL Request::AddHeaders(const char16_t* text, DWORD length, DWORD modifiers) {
    if (modifiers & WINHTTP_ADDREQ_FLAG_ADD) {
        std::string header;
        AppendInEncoding(header, text, length, GetVrashMultiByteEncodingCF());
        mRequestHeaders.push_back(std::move(header));
    }
    return TRUE;
}

DWORD Request::SendRequest(const char16_t*, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR context) {
    SetOption(WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    if (const DWORD error = EnsureConnected()) return error;
    std::string head = Narrow(mVerb);
    head += ' ';
    head += Narrow(mObjectName);
    head += ' ';
    head += Narrow(mVersion);
    head += "\r\n";
    for (const std::string& header : mRequestHeaders) head += header;
    head += "\r\n";
    return mNetSocket.Write(head.data(), head.size()) <= 0 ? ERROR_WINHTTP_CONNECTION_ERROR : 0;
}

DWORD Request::WriteData(const void* data, DWORD length, LPDWORD written) {
    if (written) *written = 0;
    if (const DWORD error = EnsureConnected()) return error;
    if (length == 0) return 0;
    const long n = mNetSocket.Write(data, length);
    if (n <= 0) return ERROR_WINHTTP_CONNECTION_ERROR;
    if (written) *written = DWORD(n);
    return 0;
}

DWORD Request::ReadData(void* buffer, DWORD length, LPDWORD read) {
    if (read) *read = 0;
    if (const DWORD error = EnsureConnected()) return error;
    std::size_t wanted = length;
    if (mContentLength >= 0) {
        if (mBytesRead >= mContentLength) return 0;
        wanted = std::size_t(std::min<std::int64_t>(wanted, mContentLength - mBytesRead));
    }
    if (wanted == 0) return 0;
    const long n = mNetSocket.Read(buffer, wanted);
    if (n < 0) return ERROR_WINHTTP_CONNECTION_ERROR;
    // The end of the stream ends a body of unknown length; a body that
    // announced its length and stops short is cut off.
    if (n == 0) return mContentLength < 0 ? 0 : ERROR_WINHTTP_CONNECTION_ERROR;
    mBytesRead += n;
    if (read) *read = DWORD(n);
    return 0;
}

DWORD Request::ReceiveResponse() {
    if (const DWORD error = EnsureConnected()) return error;
    mContentLength = 0;
    mBytesRead = 0;
    mResponseHeaders.clear();
    bool ok = GetResponseStatus();
    std::size_t headBytes = 0;
    for (bool end = false; ok && !end;) {
        ok = GetResponseHeaderField(end);
        if (ok && !end) {
            headBytes += mResponseHeaders.back().first.size() + mResponseHeaders.back().second.size() + 4;
            ok = headBytes <= kMaxResponseHeadBytes;
        }
    }
    if (!ok) {
        mResponseHeaders.clear();
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    }
    // Header names are case-insensitive in HTTP.
    mContentLength = -1;
    for (std::size_t i = 3; i < mResponseHeaders.size(); ++i) {
        if (EqualNoCase(mResponseHeaders[i].first, "Content-Length")) {
            mContentLength = std::max<std::int64_t>(-1, ParseDecimal(mResponseHeaders[i].second));
            break;
        }
    }
    // These answers have no body whatever they announce; reading one to the
    // end of the connection would wait for the server's idle time-out.
    const std::string& code = mResponseHeaders[1].second;
    if (code[0] == '1' || code == "204" || code == "304" || mVerb.Compare(CString("HEAD")) == 0) mContentLength = 0;
    return 0;
}

bool Request::GetResponseStatus() {
    std::string version, code, reason;
    char c;
    for (;;) {
        if (!mNetSocket.ReadByte(c)) return false;
        if (c == ' ') break;
        if (version.size() == 128) return false;
        version += c;
    }
    for (;;) {
        if (!mNetSocket.ReadByte(c)) return false;
        if (c == ' ') break;
        if (code.size() == 3) return false;
        code += c;
    }
    if (code.size() != 3) return false;
    for (;;) {
        if (!mNetSocket.ReadByte(c)) return false;
        if (c == '\r') break;
        if (reason.size() == kMaxHeaderFieldBytes) return false;
        reason += c;
    }
    if (!mNetSocket.ReadByte(c) || c != '\n') return false;
    mResponseHeaders.emplace_back("Status-Version", std::move(version));
    mResponseHeaders.emplace_back("Status-Code", std::move(code));
    mResponseHeaders.emplace_back("Status-Text", std::move(reason));
    return true;
}

bool Request::GetResponseHeaderField(bool& end) {
    end = false;
    char a, b;
    if (!mNetSocket.ReadByte(a) || !mNetSocket.ReadByte(b)) return false;
    if (a == '\r' && b == '\n') {
        end = true;
        return true;
    }
    std::string name, value;
    char c = a;
    for (int i = 0;; ++i) {
        if (i >= 2 && !mNetSocket.ReadByte(c)) return false;
        if (i == 1) c = b;
        if (c == ':') break;
        // A line break inside the name: the line has no colon.
        if (c == '\r' || c == '\n' || name.size() == kMaxHeaderFieldBytes) return false;
        name += c;
    }
    if (!mNetSocket.ReadByte(c) || c != ' ') return false;
    for (;;) {
        if (!mNetSocket.ReadByte(c)) return false;
        if (c == '\r') break;
        if (value.size() == kMaxHeaderFieldBytes) return false;
        value += c;
    }
    if (!mNetSocket.ReadByte(c) || c != '\n') return false;
    mResponseHeaders.emplace_back(std::move(name), std::move(value));
    return true;
}

BOOL Request::QueryHeaders(DWORD infoLevel, const char16_t* name, LPVOID buffer, LPDWORD length, LPDWORD) {
    const DWORD level = infoLevel & 0x1FFFFFFF;
    if (level == WINHTTP_QUERY_RAW_HEADERS || level == WINHTTP_QUERY_RAW_HEADERS_CRLF) {
        SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    std::string sought;
    if (level == WINHTTP_QUERY_CUSTOM) {
        sought = name ? CString(name, -2).GetUTF8() : "";
    } else if (level < 80) {
        sought = httpHeaderFields[level];
    }
    const std::string* value = nullptr;
    std::string requestValue;
    if (!sought.empty()) {
        if (infoLevel & WINHTTP_QUERY_FLAG_REQUEST_HEADERS) {
            // Added headers are kept as whole lines: "Name: value\r\n".
            for (const std::string& line : mRequestHeaders) {
                const std::size_t colon = line.find(':');
                if (colon == std::string::npos || !EqualNoCase(line.substr(0, colon), sought.c_str())) continue;
                std::size_t start = colon + 1, stop = line.size();
                while (start < stop && (line[start] == ' ' || line[start] == '\t')) ++start;
                while (stop > start && (line[stop - 1] == '\r' || line[stop - 1] == '\n')) --stop;
                requestValue = line.substr(start, stop - start);
                value = &requestValue;
                break;
            }
        } else {
            for (const auto& entry : mResponseHeaders) {
                if (EqualNoCase(entry.first, sought.c_str())) {
                    value = &entry.second;
                    break;
                }
            }
        }
    }
    if (!value) {
        SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    if (infoLevel & WINHTTP_QUERY_FLAG_NUMBER) {
        if (!buffer || *length < 4) {
            *length = 4;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const std::int64_t wide = ParseDecimal(*value);
        const std::int32_t number = std::int32_t(wide);
        std::memcpy(buffer, &number, 4);
        *length = 4;
        return TRUE;
    }
    // Header bytes are taken as Latin-1, one unit each.
    const DWORD size = DWORD(2 * value->size() + 2);
    if (!buffer || *length < size) {
        *length = size;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    char16_t* out = static_cast<char16_t*>(buffer);
    for (std::size_t i = 0; i < value->size(); ++i) out[i] = char16_t(static_cast<unsigned char>((*value)[i]));
    out[value->size()] = 0;
    *length = size - 2;
    return TRUE;
}

// ---- asynchronous operations ------------------------------------------------------

void Request::Complete(DWORD error, DWORD successStatus, LPVOID information, DWORD length) {
    if (error == 0) {
        Notify(successStatus, information, length);
        return;
    }
    WINHTTP_ASYNC_RESULT result{error, error};
    Notify(WINHTTP_CALLBACK_STATUS_REQUEST_ERROR, &result, sizeof result);
}

void Request::AsyncSendRequest(Session::Task* task) {
    const auto* a = task->arguments;
    Request* r = task->request;
    const DWORD error = r->SendRequest(reinterpret_cast<const char16_t*>(a[0]), DWORD(a[1]),
                                       reinterpret_cast<LPVOID>(a[2]), DWORD(a[3]), DWORD(a[4]), DWORD_PTR(a[5]));
    r->Complete(error, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE, nullptr, 0);
}

void Request::AsyncWriteData(Session::Task* task) {
    const auto* a = task->arguments;
    DWORD written = 0;
    const DWORD error = task->request->WriteData(reinterpret_cast<const void*>(a[0]), DWORD(a[1]), &written);
    task->request->Complete(error, WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE, &written, 4);
}

void Request::AsyncReadData(Session::Task* task) {
    const auto* a = task->arguments;
    DWORD read = 0;
    const DWORD error = task->request->ReadData(reinterpret_cast<void*>(a[0]), DWORD(a[1]), &read);
    task->request->Complete(error, WINHTTP_CALLBACK_STATUS_READ_COMPLETE, nullptr, read);
}

void Request::AsyncReceiveResponse(Session::Task* task) {
    const DWORD error = task->request->ReceiveResponse();
    task->request->Complete(error, WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE, nullptr, 0);
}

}  // namespace WinHttp
