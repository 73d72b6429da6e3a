#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinCrypt.h"
#include "Tovrash/WinHttp.h"
#include "WinHttp/WinHttpObjects.h"
#include "port/WinHttp/LoopbackServer.h"

using namespace Tovrash;

namespace {

LoopbackServer& Server() {
    // Ended (and its folder removed) when the process exits.
    static LoopbackServer server(TZ_SOURCE_DIR "/tests/port/WinHttp/winhttp_server.py");
    static const bool trusted = [] {
        // The private CA is the only trusted root of this process.
        setenv("SSL_CERT_FILE", (server.Folder() + "/ca.pem").c_str(), 1);
        setenv("SSL_CERT_DIR", (server.Folder() + "/no-such-dir").c_str(), 1);
        return true;
    }();
    (void)trusted;
    return server;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A session, connection and request, closed in the right order.
struct Exchange {
    HINTERNET session = nullptr, connection = nullptr, request = nullptr;

    Exchange(const char* port, const char16_t* path, bool secure = true, const char16_t* host = u"localhost",
             const char16_t* verb = u"GET", DWORD sessionFlags = 0) {
        session = WinHttpOpen(u"tests", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, sessionFlags);
        connection = WinHttpConnect(session, host, Server().Port(port), 0);
        request = WinHttpOpenRequest(connection, verb, path, nullptr, nullptr, nullptr,
                                     secure ? WINHTTP_FLAG_SECURE : 0);
    }
    ~Exchange() {
        if (request) WinHttpCloseHandle(request);
        if (connection) WinHttpCloseHandle(connection);
        if (session) WinHttpCloseHandle(session);
    }
    WinHttp::Session* SessionObject() const {
        return static_cast<WinHttp::Session*>(WinHttp::Internet::GetObjectFromHandle(session));
    }
    // Send and receive; 0 or the last error of the failing call.
    DWORD Run() {
        if (!WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0)) return GetLastError();
        if (!WinHttpReceiveResponse(request, nullptr)) return GetLastError();
        return 0;
    }
    std::string Body(DWORD* error = nullptr) {
        std::string body;
        char buffer[1000];
        for (;;) {
            DWORD n = 0;
            if (!WinHttpReadData(request, buffer, sizeof buffer, &n)) {
                if (error) *error = GetLastError();
                return body;
            }
            if (n == 0) break;
            body.append(buffer, n);
        }
        if (error) *error = 0;
        return body;
    }
    std::u16string Header(const char16_t* name) {
        char16_t buffer[8192];
        DWORD length = sizeof buffer;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, name, buffer, &length, nullptr)) return u"<none>";
        return std::u16string(buffer, length / 2);
    }
};

}  // namespace

TEST(WinHttp, ResponseHeadIsParsedAndQueried) {
    ASSERT_TRUE(Server().IsRunning());
    Exchange x("good", u"/ok");
    ASSERT_EQ(x.Run(), 0u);

    auto* request = static_cast<WinHttp::Request*>(WinHttp::Internet::GetObjectFromHandle(x.request));
    const auto& headers = request->GetResponseHeaders();
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0], (std::pair<std::string, std::string>("Status-Version", "HTTP/1.1")));
    EXPECT_EQ(headers[1], (std::pair<std::string, std::string>("Status-Code", "200")));
    EXPECT_EQ(headers[2], (std::pair<std::string, std::string>("Status-Text", "OK")));
    EXPECT_EQ(headers[3], (std::pair<std::string, std::string>("Content-Length", "5")));

    DWORD code = 0, length = sizeof code;
    ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &code,
                                    &length, nullptr));
    EXPECT_EQ(code, 200u);
    EXPECT_EQ(length, 4u);

    char16_t text[16];
    length = sizeof text;
    ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_STATUS_CODE, nullptr, text, &length, nullptr));
    EXPECT_EQ(std::u16string(text), u"200");
    EXPECT_EQ(length, 6u);

    length = 0;
    EXPECT_FALSE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_STATUS_CODE, nullptr, nullptr, &length, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 8u);

    for (DWORD level : {WINHTTP_QUERY_ETAG, WINHTTP_QUERY_RAW_HEADERS, WINHTTP_QUERY_RAW_HEADERS_CRLF, DWORD(80)}) {
        length = sizeof text;
        EXPECT_FALSE(WinHttpQueryHeaders(x.request, level, nullptr, text, &length, nullptr)) << level;
        EXPECT_EQ(GetLastError(), ERROR_WINHTTP_HEADER_NOT_FOUND) << level;
    }
    // Names compare without regard to case, as HTTP defines.
    EXPECT_EQ(x.Header(u"content-LENGTH"), u"5");

    DWORD error = 1;
    EXPECT_EQ(x.Body(&error), "hello");
    EXPECT_EQ(error, 0u);
}

TEST(WinHttp, MalformedResponseHeadsAreRefused) {
    ASSERT_TRUE(Server().IsRunning());
    // Two- and four-character codes, a header line without a space after the
    // colon, a lone CR, a line without a colon, a value beyond the limit.
    for (const char16_t* path : {u"/code2", u"/code4", u"/nospace", u"/lonecr", u"/nocolon", u"/hugevalue"}) {
        Exchange x("good", path);
        EXPECT_EQ(x.Run(), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        auto* request = static_cast<WinHttp::Request*>(WinHttp::Internet::GetObjectFromHandle(x.request));
        EXPECT_TRUE(request->GetResponseHeaders().empty());
    }
}

TEST(WinHttp, BodiesWithAndWithoutContentLength) {
    ASSERT_TRUE(Server().IsRunning());
    struct Case {
        const char16_t* path;
        std::string body;
        DWORD readError;
    };
    const std::string tenThousand = [] {
        std::string s;
        for (int i = 0; i < 1000; ++i) s += "0123456789";
        return s;
    }();
    const Case cases[] = {
        {u"/lower", "hello", 0},             // lower-case Content-Length still bounds the body
        {u"/nolength", tenThousand, 0},      // no Content-Length: read to the end of the connection
        {u"/empty", "", 0},                  // an empty 200 ends at once
        {u"/short", "abc", ERROR_WINHTTP_CONNECTION_ERROR},  // cut off before the announced length
        {u"/longvalue", "ok", 0},
        {u"/longname", "ok", 0},
        {u"/notmodified", "", 0},            // 304 has no body, whatever it announces
    };
    for (const Case& c : cases) {
        Exchange x("good", c.path);
        ASSERT_EQ(x.Run(), 0u);
        DWORD error = 1;
        EXPECT_EQ(x.Body(&error), c.body);
        EXPECT_EQ(error, c.readError) << std::string(c.body.substr(0, 5));
    }
    Exchange longValue("good", u"/longvalue");
    ASSERT_EQ(longValue.Run(), 0u);
    EXPECT_EQ(longValue.Header(u"X-Long"), std::u16string(4000, u'v'));
    Exchange longName("good", u"/longname");
    ASSERT_EQ(longName.Run(), 0u);
    EXPECT_EQ(longName.Header(std::u16string(300, u'X').c_str()), u"yes");
    Exchange twoSpaces("good", u"/twospaces");
    ASSERT_EQ(twoSpaces.Run(), 0u);
    EXPECT_EQ(twoSpaces.Header(u"X-A"), u" b");
}

TEST(WinHttp, RequestHeadIsSentExactlyOverTlsAndPlainSockets) {
    ASSERT_TRUE(Server().IsRunning());
    for (bool secure : {true, false}) {
        Exchange x(secure ? "good" : "plain", u"/echo", secure, u"localhost", u"POST");
        const std::u16string one = u"Content-Length: 4\r\n";
        const std::u16string two = u"X-Test: caf\u00e9\r\n";
        ASSERT_TRUE(WinHttpAddRequestHeaders(x.request, one.data(), DWORD(one.size()), WINHTTP_ADDREQ_FLAG_ADD));
        ASSERT_TRUE(WinHttpAddRequestHeaders(x.request, two.data(), DWORD(two.size()), WINHTTP_ADDREQ_FLAG_ADD));
        // Without the add modifier nothing is stored.
        const std::u16string dropped = u"X-Dropped: 1\r\n";
        EXPECT_TRUE(WinHttpAddRequestHeaders(x.request, dropped.data(), DWORD(dropped.size()), 0));

        ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 4, 0));
        DWORD written = 0;
        ASSERT_TRUE(WinHttpWriteData(x.request, "body", 4, &written));
        EXPECT_EQ(written, 4u);
        ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
        EXPECT_EQ(x.Body(), "POST /echo HTTP/1.1\r\nContent-Length: 4\r\nX-Test: caf\xE9\r\n\r\nbody") << secure;

        // Request headers answer by name.
        char16_t value[32];
        DWORD length = sizeof value;
        ASSERT_TRUE(WinHttpQueryHeaders(x.request, WINHTTP_QUERY_CUSTOM | WINHTTP_QUERY_FLAG_REQUEST_HEADERS,
                                        u"x-test", value, &length, nullptr));
        EXPECT_EQ(std::u16string(value, length / 2), u"caf\u00e9");
    }
    // Null verb and version give "GET" and "HTTP/1.1".
    Exchange x("plain", u"/echo", false, u"127.0.0.1", nullptr);
    ASSERT_EQ(x.Run(), 0u);
    EXPECT_EQ(x.Body(), "GET /echo HTTP/1.1\r\n\r\n");
}

TEST(WinHttp, ServerCertificatesAreChecked) {
    ASSERT_TRUE(Server().IsRunning());
    struct Case {
        const char* port;
        const char16_t* host;
        bool ignoreUnknownCA;
        DWORD expected;
    };
    const Case cases[] = {
        {"good", u"localhost", false, 0},
        {"good", u"127.0.0.1", false, 0},  // an address is matched against the IP names
        {"wronghost", u"localhost", false, ERROR_WINHTTP_SECURE_FAILURE},
        {"expired", u"localhost", false, ERROR_WINHTTP_SECURE_FAILURE},
        {"unknownca", u"localhost", false, ERROR_WINHTTP_SECURE_FAILURE},
        {"unknownca", u"localhost", true, 0},
        // Relaxing the chain of trust relaxes nothing else.
        {"wronghost", u"localhost", true, ERROR_WINHTTP_SECURE_FAILURE},
        {"expired", u"localhost", true, ERROR_WINHTTP_SECURE_FAILURE},
    };
    for (const Case& c : cases) {
        Exchange x(c.port, u"/ok", true, c.host);
        if (c.ignoreUnknownCA) {
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
            ASSERT_TRUE(WinHttpSetOption(x.request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags));
        }
        EXPECT_EQ(x.Run(), c.expected) << c.port << " ignore=" << c.ignoreUnknownCA;
        if (c.expected == 0) {
            EXPECT_EQ(x.Body(), "hello");
        }
    }
    // The host name goes out as SNI; an address does not.
    for (const auto& [host, expected] : {std::pair<const char16_t*, std::string>{u"localhost", "localhost"},
                                         std::pair<const char16_t*, std::string>{u"127.0.0.1", "(none)"}}) {
        Exchange sni("good", u"/sni", true, host);
        ASSERT_EQ(sni.Run(), 0u);
        EXPECT_EQ(sni.Body(), expected);
    }
    // A wrong length is refused and leaves the last error alone.
    Exchange x("good", u"/ok");
    SetLastError(1234);
    DWORD flags = 0;
    EXPECT_FALSE(WinHttpSetOption(x.request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, 2));
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(WinHttp, ProtocolsBelowTls12AreRefused) {
    ASSERT_TRUE(Server().IsRunning());
    const unsigned short port = Server().Port("tls11");
    if (port == 0) GTEST_SKIP() << "this Python cannot serve TLS 1.1";
    // The control: openssl's own client, allowed TLS 1.1, gets through.
    const std::string control = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                                " -tls1_1 -cipher DEFAULT@SECLEVEL=0 </dev/null >/dev/null 2>&1";
    if (std::system(control.c_str()) != 0) GTEST_SKIP() << "the TLS 1.1 server does not answer openssl";
    Exchange x("tls11", u"/ok");
    EXPECT_EQ(x.Run(), ERROR_WINHTTP_CANNOT_CONNECT);
}

TEST(WinHttp, ServerCertificateContextHoldsThePeerCertificate) {
    ASSERT_TRUE(Server().IsRunning());
    Exchange x("good", u"/ok");
    void* context = nullptr;
    DWORD length = sizeof context;
    EXPECT_FALSE(WinHttpQueryOption(x.request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &context, &length));
    ASSERT_EQ(x.Run(), 0u);
    length = sizeof context;
    ASSERT_TRUE(WinHttpQueryOption(x.request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &context, &length));
    auto* certificate = static_cast<PCCERT_CONTEXT>(context);
    ASSERT_NE(certificate, nullptr);
    // The DER form of good.pem, made by the openssl tool.
    const std::string der = Server().Folder() + "/good.der";
    ASSERT_EQ(std::system(("openssl x509 -in " + Server().Folder() + "/good.pem -outform DER -out " + der).c_str()), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(certificate->pbCertEncoded), certificate->cbCertEncoded),
              ReadFile(der));
    CertFreeCertificateContext(certificate);
}

TEST(WinHttp, ClientCertificateComesFromTheSettings) {
    ASSERT_TRUE(Server().IsRunning());
    const std::string pfx = ReadFile(Server().Folder() + "/client.p12");
    const std::string password = Server().Value("password");
    ASSERT_FALSE(pfx.empty());
    ASSERT_EQ(password.size(), 20u);

    {  // No settings: the option fails and the server refuses the handshake.
        WinHttp::ClearSetting(WinHttp::kClientCertificatePfxSetting);
        Exchange x("clientcert", u"/peer");
        EXPECT_FALSE(WinHttpSetOption(x.request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, nullptr, 0));
        EXPECT_NE(x.Run(), 0u);
    }
    WinHttp::SetSetting(WinHttp::kClientCertificatePfxSetting, pfx.data(), pfx.size());
    {  // The wrong password does not unlock it.
        WinHttp::SetSetting(WinHttp::kClientCertificatePasswordSetting, "wrong", 5);
        Exchange x("clientcert", u"/peer");
        EXPECT_FALSE(WinHttpSetOption(x.request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, nullptr, 0));
    }
    WinHttp::SetSetting(WinHttp::kClientCertificatePasswordSetting, password.data(), password.size());
    {
        Exchange x("clientcert", u"/peer");
        ASSERT_TRUE(WinHttpSetOption(x.request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, nullptr, 0));
        ASSERT_EQ(x.Run(), 0u);
        EXPECT_EQ(x.Body(), "client");
    }
    {  // A plain request has no TLS connection to present it on.
        Exchange x("plain", u"/peer", false);
        EXPECT_FALSE(WinHttpSetOption(x.request, WINHTTP_OPTION_CLIENT_CERT_CONTEXT, nullptr, 0));
    }
    WinHttp::ClearSetting(WinHttp::kClientCertificatePfxSetting);
    WinHttp::ClearSetting(WinHttp::kClientCertificatePasswordSetting);
}

TEST(WinHttp, SilentServerTimesOut) {
    ASSERT_TRUE(Server().IsRunning());
    for (bool secure : {true, false}) {
        HINTERNET session = WinHttpOpen(u"tests", 0, nullptr, nullptr, 0);
        static_cast<WinHttp::Session*>(WinHttp::Internet::GetObjectFromHandle(session))->SetTimeouts(300, 300);
        HINTERNET connection = WinHttpConnect(session, u"localhost", Server().Port(secure ? "good" : "plain"), 0);
        HINTERNET request = WinHttpOpenRequest(connection, nullptr, u"/silent", nullptr, nullptr, nullptr,
                                               secure ? WINHTTP_FLAG_SECURE : 0);
        ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
        EXPECT_FALSE(WinHttpReceiveResponse(request, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        EXPECT_TRUE(WinHttpCloseHandle(request));
        EXPECT_TRUE(WinHttpCloseHandle(connection));
        EXPECT_TRUE(WinHttpCloseHandle(session));
    }
}

TEST(WinHttp, ArgumentAndHandleChecks) {
    HINTERNET bogus = reinterpret_cast<HINTERNET>(std::uintptr_t(0x1234));
    SetLastError(0);
    EXPECT_EQ(WinHttpConnect(bogus, nullptr, 80, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    EXPECT_FALSE(WinHttpQueryHeaders(bogus, 19, nullptr, &value, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(WinHttpReadData(bogus, nullptr, 4, &value));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    HINTERNET session = WinHttpOpen(u"tests", 0, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(static_cast<WinHttp::Session*>(WinHttp::Internet::GetObjectFromHandle(session))->HasWorker());
    EXPECT_EQ(WinHttpConnect(session, u"localhost", 80, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WinHttpOpenRequest(session, nullptr, u"/", nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    EXPECT_FALSE(WinHttpSetOption(session, WINHTTP_OPTION_CONTEXT_VALUE, &value, 8));
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INVALID_OPTION);

    HINTERNET connection = WinHttpConnect(session, u"localhost", 80, 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_FALSE(WinHttpSetOption(connection, WINHTTP_OPTION_CONTEXT_VALUE, &value, 8));
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
    EXPECT_FALSE(WinHttpSendRequest(connection, nullptr, 0, nullptr, 0, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);

    // A closed handle stays invalid, also once a new object of the same kind
    // takes the freed memory.
    HINTERNET first = WinHttpOpenRequest(connection, nullptr, u"/", nullptr, nullptr, nullptr, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(WinHttpCloseHandle(first));
    HINTERNET second = WinHttpOpenRequest(connection, nullptr, u"/", nullptr, nullptr, nullptr, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(WinHttpCloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(WinHttpReceiveResponse(first, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WinHttpSetStatusCallback(first, nullptr, 0, 0), WINHTTP_INVALID_STATUS_CALLBACK);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const std::u16string header = u"A: b\r\n";
    EXPECT_FALSE(WinHttpAddRequestHeaders(second, nullptr, 0, WINHTTP_ADDREQ_FLAG_ADD));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(WinHttpCloseHandle(second));
    EXPECT_TRUE(WinHttpCloseHandle(connection));
    EXPECT_TRUE(WinHttpCloseHandle(session));
    EXPECT_FALSE(WinHttpCloseHandle(session));
}

TEST(WinHttp, SynchronousUnreachableServerFailsWithCannotConnect) {
    ASSERT_TRUE(Server().IsRunning());
    // A port that was just free: nobody listens.
    for (bool secure : {true, false}) {
        HINTERNET session = WinHttpOpen(u"tests", 0, nullptr, nullptr, 0);
        HINTERNET connection = WinHttpConnect(session, u"127.0.0.1", 1, 0);
        HINTERNET request = WinHttpOpenRequest(connection, nullptr, u"/", nullptr, nullptr, nullptr,
                                               secure ? WINHTTP_FLAG_SECURE : 0);
        EXPECT_FALSE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_WINHTTP_CANNOT_CONNECT);
        // The next operation tries again and fails the same way.
        EXPECT_FALSE(WinHttpReceiveResponse(request, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_WINHTTP_CANNOT_CONNECT);
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
        WinHttpCloseHandle(session);
    }
}

namespace {

struct Recorder {
    std::mutex lock;
    std::condition_variable changed;
    struct Note {
        HINTERNET handle;
        DWORD_PTR context;
        DWORD status;
        DWORD length;
        DWORD error;
        DWORD_PTR result;
    };
    std::vector<Note> notes;

    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(30), [&] { return notes.size() >= count; });
    }
};
Recorder* gRecorder = nullptr;

void RecordCallback(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    Recorder::Note note{handle, context, status, length, 0, 0};
    if (status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR) {
        const auto* result = static_cast<const WINHTTP_ASYNC_RESULT*>(information);
        note.error = result->dwError;
        note.result = result->dwResult;
    }
    if (status == WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE) note.result = *static_cast<const DWORD*>(information);
    {
        std::lock_guard<std::mutex> hold(gRecorder->lock);
        gRecorder->notes.push_back(note);
    }
    gRecorder->changed.notify_all();
}

}  // namespace

TEST(WinHttp, AsynchronousSessionReportsThroughTheCallback) {
    ASSERT_TRUE(Server().IsRunning());
    Recorder recorder;
    gRecorder = &recorder;
    {
        Exchange x("good", u"/echo", true, u"localhost", u"POST", WINHTTP_FLAG_ASYNC);
        ASSERT_TRUE(x.SessionObject()->HasWorker());
        // The worker names itself (Linux keeps the first 15 bytes).
        bool named = false;
        for (int attempt = 0; attempt < 200 && !named; ++attempt) {
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
                named |= ReadFile(task.path().string() + "/comm") == "WinHTTP Async T\n";
            if (!named) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(named);
        const std::u16string header = u"Content-Length: 3\r\n";
        ASSERT_TRUE(WinHttpAddRequestHeaders(x.request, header.data(), DWORD(header.size()), WINHTTP_ADDREQ_FLAG_ADD));
        WinHttpSetStatusCallback(x.request, RecordCallback, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
        SetLastError(0);
        ASSERT_TRUE(WinHttpSendRequest(x.request, nullptr, 0, nullptr, 0, 0, 77));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        ASSERT_TRUE(WinHttpWriteData(x.request, "abc", 3, nullptr));
        ASSERT_TRUE(WinHttpReceiveResponse(x.request, nullptr));
        ASSERT_TRUE(recorder.WaitFor(3));
        static char buffer[4096];
        ASSERT_TRUE(WinHttpReadData(x.request, buffer, sizeof buffer, nullptr));
        ASSERT_TRUE(recorder.WaitFor(4));
        std::lock_guard<std::mutex> hold(recorder.lock);
        ASSERT_EQ(recorder.notes.size(), 4u);
        EXPECT_EQ(recorder.notes[0].status, WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE);
        EXPECT_EQ(recorder.notes[1].status, WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE);
        EXPECT_EQ(recorder.notes[1].result, 3u);
        EXPECT_EQ(recorder.notes[2].status, WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE);
        EXPECT_EQ(recorder.notes[3].status, WINHTTP_CALLBACK_STATUS_READ_COMPLETE);
        EXPECT_GT(recorder.notes[3].length, 3u);
        for (const auto& note : recorder.notes) {
            EXPECT_EQ(note.handle, x.request);
            EXPECT_EQ(note.context, 77u);
        }
    }
    recorder.notes.clear();
    {  // An unreachable server: TRUE and pending at once, the error later.
        Exchange x("good", u"/ok", true, u"127.0.0.1", u"GET", WINHTTP_FLAG_ASYNC);
        WinHttpCloseHandle(x.connection);
        x.connection = nullptr;
        HINTERNET connection = WinHttpConnect(x.session, u"127.0.0.1", 1, 0);
        HINTERNET request = WinHttpOpenRequest(connection, nullptr, u"/", nullptr, nullptr, nullptr, 0);
        WinHttpSetStatusCallback(request, RecordCallback, WINHTTP_CALLBACK_STATUS_REQUEST_ERROR, 0);
        SetLastError(0);
        ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 5));
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        ASSERT_TRUE(recorder.WaitFor(1));
        {
            std::lock_guard<std::mutex> hold(recorder.lock);
            ASSERT_EQ(recorder.notes.size(), 1u);
            EXPECT_EQ(recorder.notes[0].status, WINHTTP_CALLBACK_STATUS_REQUEST_ERROR);
            EXPECT_EQ(recorder.notes[0].length, 16u);
            EXPECT_EQ(recorder.notes[0].error, ERROR_WINHTTP_CANNOT_CONNECT);
            EXPECT_EQ(recorder.notes[0].result, ERROR_WINHTTP_CANNOT_CONNECT);
        }
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connection);
    }
    gRecorder = nullptr;
}

TEST(WinHttp, ClosingAnAsynchronousSessionDiscardsQueuedTasks) {
    ASSERT_TRUE(Server().IsRunning());
    Recorder recorder;
    gRecorder = &recorder;
    HINTERNET session = WinHttpOpen(u"tests", 0, nullptr, nullptr, WINHTTP_FLAG_ASYNC);
    static_cast<WinHttp::Session*>(WinHttp::Internet::GetObjectFromHandle(session))->SetTimeouts(500, 500);
    HINTERNET connection = WinHttpConnect(session, u"localhost", Server().Port("plain"), 0);
    HINTERNET request = WinHttpOpenRequest(connection, nullptr, u"/silent", nullptr, nullptr, nullptr, 0);
    WinHttpSetStatusCallback(request, RecordCallback, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0);
    ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
    ASSERT_TRUE(recorder.WaitFor(1));
    // The receive waits out the silent server; the reads behind it never run.
    static char buffer[64];
    ASSERT_TRUE(WinHttpReceiveResponse(request, nullptr));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WinHttpReadData(request, buffer, sizeof buffer, nullptr));
    EXPECT_TRUE(WinHttpCloseHandle(session));
    {
        std::lock_guard<std::mutex> hold(recorder.lock);
        EXPECT_LE(recorder.notes.size(), 2u);
        for (const auto& note : recorder.notes) EXPECT_NE(note.status, WINHTTP_CALLBACK_STATUS_READ_COMPLETE);
    }
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    gRecorder = nullptr;
}
