// The WinHTTP emulation against libcurl on loopback HTTPS: one 100 MiB GET,
// and the rate of small GETs (each a new connection and full handshake on
// both sides: the emulation never reuses connections, and curl gets a fresh
// handle per request). Both verify the same private CA's localhost
// certificate. The ratio benchmarks time both sides in one run and report
// emulation time / curl time.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Tovrash/WinHttp.h"

using namespace Tovrash;

namespace {

constexpr std::size_t kBigSize = 100u * 1024 * 1024;

// A TLS server on loopback: "/big" answers 100 MiB, anything else two bytes.
class Server {
public:
    Server() {
        char pattern[] = "/tmp/tz-httpbench-XXXXXX";
        mFolder = mkdtemp(pattern);
        const std::string cmd =
            "cd " + mFolder +
            " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem"
            " -subj /CN=BenchCA -days 2 2>/dev/null"
            " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout leaf.key -out leaf.csr"
            " -subj /CN=localhost 2>/dev/null"
            " && printf 'subjectAltName=DNS:localhost\\n' > leaf.ext"
            " && openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem -days 2"
            " -extfile leaf.ext 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
        // The emulation trusts the system's store; here that is the bench CA.
        setenv("SSL_CERT_FILE", CAFile().c_str(), 1);

        mContext = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(mContext, TLS1_2_VERSION);
        SSL_CTX_use_certificate_file(mContext, (mFolder + "/leaf.pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(mContext, (mFolder + "/leaf.key").c_str(), SSL_FILETYPE_PEM);
        // No resumption: every request pays a full handshake on both sides.
        SSL_CTX_set_session_cache_mode(mContext, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_num_tickets(mContext, 0);

        mListener = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(mListener, 64);
        socklen_t length = sizeof address;
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mBlock.assign(256 * 1024, 'x');
        std::thread([this] { Serve(); }).detach();
    }

    std::uint16_t Port() const { return mPort; }
    std::string CAFile() const { return mFolder + "/ca.pem"; }

private:
    void Serve() {
        for (;;) {
            const int fd = accept(mListener, nullptr, nullptr);
            if (fd < 0) continue;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
            SSL* ssl = SSL_new(mContext);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1) Answer(ssl);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            close(fd);
            ERR_clear_error();
        }
    }

    void Answer(SSL* ssl) {
        std::string head;
        char c;
        while (head.size() < 65536 && head.find("\r\n\r\n") == std::string::npos) {
            if (SSL_read(ssl, &c, 1) != 1) return;
            head += c;
        }
        const bool big = head.compare(0, 9, "GET /big ") == 0;
        const std::size_t size = big ? kBigSize : 2;
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        SSL_write(ssl, reply.data(), int(reply.size()));
        if (!big) {
            SSL_write(ssl, "ok", 2);
            return;
        }
        for (std::size_t sent = 0; sent < size;) {
            const int n = SSL_write(ssl, mBlock.data(), int(std::min(mBlock.size(), size - sent)));
            if (n <= 0) return;
            sent += std::size_t(n);
        }
    }

    std::string mFolder;
    SSL_CTX* mContext = nullptr;
    int mListener = -1;
    std::uint16_t mPort = 0;
    std::vector<char> mBlock;
};

Server& TheServer() {
    static Server* server = new Server;
    return *server;
}

std::vector<char>& Buffer() {
    static std::vector<char> buffer(256 * 1024);
    return buffer;
}

// One GET through the emulation; the body's size.
std::size_t WinHttpGet(const char16_t* path) {
    HINTERNET session = WinHttpOpen(u"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    HINTERNET connection = WinHttpConnect(session, u"localhost", TheServer().Port(), 0);
    HINTERNET request = WinHttpOpenRequest(connection, u"GET", path, nullptr, nullptr, nullptr, WINHTTP_FLAG_SECURE);
    std::size_t total = 0;
    if (WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) && WinHttpReceiveResponse(request, nullptr)) {
        for (;;) {
            DWORD n = 0;
            if (!WinHttpReadData(request, Buffer().data(), DWORD(Buffer().size()), &n) || n == 0) break;
            total += n;
        }
    }
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return total;
}

std::size_t CountBytes(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

std::size_t CurlGet(const char* path) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == 0;
    (void)initialised;
    CURL* easy = curl_easy_init();
    const std::string url = "https://localhost:" + std::to_string(TheServer().Port()) + path;
    std::size_t total = 0;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, TheServer().CAFile().c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &total);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return total;
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WinHttp_Get100MiB(benchmark::State& state) {
    for (auto _ : state)
        if (WinHttpGet(u"/big") != kBigSize) state.SkipWithError("short body");
    state.SetBytesProcessed(std::int64_t(state.iterations() * kBigSize));
}
BENCHMARK(BM_WinHttp_Get100MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Curl_Get100MiB(benchmark::State& state) {
    for (auto _ : state)
        if (CurlGet("/big") != kBigSize) state.SkipWithError("short body");
    state.SetBytesProcessed(std::int64_t(state.iterations() * kBigSize));
}
BENCHMARK(BM_Curl_Get100MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Get100MiB_RatioWinHttpToCurl(benchmark::State& state) {
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += Seconds([] { WinHttpGet(u"/big"); });
        peer += Seconds([] { CurlGet("/big"); });
    }
    state.counters["winhttp_over_curl"] = ours / peer;
}
BENCHMARK(BM_Get100MiB_RatioWinHttpToCurl)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WinHttp_SmallRequest(benchmark::State& state) {
    for (auto _ : state)
        if (WinHttpGet(u"/small") != 2) state.SkipWithError("bad body");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WinHttp_SmallRequest)->Unit(benchmark::kMicrosecond);

void BM_Curl_SmallRequest(benchmark::State& state) {
    for (auto _ : state)
        if (CurlGet("/small") != 2) state.SkipWithError("bad body");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Curl_SmallRequest)->Unit(benchmark::kMicrosecond);

void BM_SmallRequest_RatioWinHttpToCurl(benchmark::State& state) {
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += Seconds([] {
            for (int i = 0; i < 50; ++i) WinHttpGet(u"/small");
        });
        peer += Seconds([] {
            for (int i = 0; i < 50; ++i) CurlGet("/small");
        });
    }
    state.counters["winhttp_over_curl"] = ours / peer;
}
BENCHMARK(BM_SmallRequest_RatioWinHttpToCurl)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
