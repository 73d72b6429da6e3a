#include "Debugging/OskelRemoteLog.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Dizi/NTimeUtilities.h"

namespace {

constexpr int kConnectTimeoutMs = 250;
constexpr int kSendTimeoutSeconds = 1;

void AppendU32(std::string& out, std::uint32_t value) {
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

void AppendText(std::string& out, char const* text) {
    const std::size_t size = text ? std::strlen(text) : 0;
    AppendU32(out, std::uint32_t(size));
    if (size) out.append(text, size);
}

// Splits "host:port"; the last ':' separates, so "[::1]:5000" works too.
bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return false;
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return true;
}

int ConnectWithTimeout(const addrinfo* ai) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) return -1;
    int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd pfd{fd, POLLOUT, 0};
        rc = ::poll(&pfd, 1, kConnectTimeoutMs);
        int error = 0;
        socklen_t len = sizeof(error);
        if (rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            rc = 0;
        else
            rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    // Back to blocking sends with a time limit.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    timeval tv{kSendTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

}  // namespace

COskelRemoteLogClient& COskelRemoteLogClient::Get() {
    static COskelRemoteLogClient* sClient = new COskelRemoteLogClient();
    return *sClient;
}

COskelRemoteLogClient::COskelRemoteLogClient() {
    if (const char* address = std::getenv("OSKEL_LOG_VIEWER")) mAddress = NString(address);
}

void COskelRemoteLogClient::SetViewerAddress(const NString& address) {
    NMutexLock lock(mMutex);
    CloseLocked();
    mAddress = address;
    mNextAttemptTicks = 0;
}

NString COskelRemoteLogClient::GetViewerAddress() const {
    NMutexLock lock(mMutex);
    return mAddress;
}

bool COskelRemoteLogClient::IsViewerRunning() {
    NMutexLock lock(mMutex);
    return ConnectLocked(true);
}

void COskelRemoteLogClient::Disconnect() {
    NMutexLock lock(mMutex);
    CloseLocked();
}

void COskelRemoteLogClient::CloseLocked() {
    if (mSocket >= 0) ::close(mSocket);
    mSocket = -1;
}

bool COskelRemoteLogClient::ConnectLocked(bool force) {
    if (mSocket >= 0) return true;
    if (mAddress.IsEmpty()) return false;
    const std::uint64_t now = NTimeUtilities::GetClockTime();
    if (!force && now < mNextAttemptTicks) return false;
    mNextAttemptTicks = now + NTimeUtilities::GetClockFrequency();

    std::string host, port;
    if (!SplitAddress(mAddress.GetString(), host, port)) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return false;
    for (addrinfo* ai = list; ai && mSocket < 0; ai = ai->ai_next) mSocket = ConnectWithTimeout(ai);
    ::freeaddrinfo(list);
    return mSocket >= 0;
}

std::string COskelRemoteLogClient::EncodeFrame(char const* file, unsigned int line, char const* function,
                                               char const* tag, std::int32_t level, char const* message) {
    std::string body;
    AppendText(body, file);
    AppendU32(body, line);
    AppendText(body, function);
    AppendText(body, tag);
    AppendU32(body, std::uint32_t(level));
    AppendText(body, message);
    std::string frame;
    frame.reserve(body.size() + 4);
    AppendU32(frame, std::uint32_t(body.size()));
    frame += body;
    return frame;
}

void COskelRemoteLogClient::LogMessage(char const* file, unsigned int line, char const* function, char const* tag,
                                       std::int32_t level, char const* message) {
    NMutexLock lock(mMutex);
    if (!ConnectLocked(false)) return;
    const std::string frame = EncodeFrame(file, line, function, tag, level, message);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(mSocket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Viewer gone or stalled: drop this message and try again later.
            CloseLocked();
            return;
        }
    }
}
