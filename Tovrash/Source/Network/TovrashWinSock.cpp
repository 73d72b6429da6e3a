#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "Network/BsdSocketCalls.h"
#include "Tovrash/IPHlpApi.h"
#include "Tovrash/WinSock2.h"

namespace Tovrash {
namespace {

// The error a call translated for WSAGetLastError (a would-block case), 0
// when none is pending. Per thread, as Winsock keeps it: another thread's
// would-block must not answer for this thread's failure.
thread_local int tPendingSocketError = 0;

// Notes a failed call: a would-block (or a connect still in progress) is
// reported as WSAEWOULDBLOCK; any other failure reports its own errno, so an
// unread would-block from an earlier call cannot stand in for it.
void NoteFailure(bool connecting) {
    int error = errno;
    bool wouldBlock = bsd::IsWouldBlock(error) || (connecting && bsd::IsInProgress(error));
    tPendingSocketError = wouldBlock ? WSAEWOULDBLOCK : 0;
}

int Checked(long result, bool connecting = false) {
    if (result < 0) NoteFailure(connecting);
    return static_cast<int>(result);
}

char gVendorInfo[] = "Tovrash BSD sockets";

constexpr std::size_t kAdapterRecordBytes = sizeof(IP_ADAPTER_ADDRESSES);
constexpr std::size_t kUnicastRecordBytes = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
constexpr std::size_t kAddressCopyBytes = 16;
constexpr std::size_t kAdapterGroupBytes = kAdapterRecordBytes + kUnicastRecordBytes + kAddressCopyBytes;
static_assert(kAdapterGroupBytes == 520);

}  // namespace

// ---- Start-up, errors ---------------------------------------------------------

int WSAStartup(WORD version, LPWSADATA data) {
    constexpr WORD kHighest = 0x0202;
    // Major version in the low byte, minor in the high one.
    int major = LOBYTE(version), minor = HIBYTE(version);
    if (major > 2 || (major == 2 && minor > 2)) return WSAVERNOTSUPPORTED;
    if (data == nullptr) return WSAEFAULT;
    data->wVersion = version;
    data->wHighVersion = kHighest;
    data->iMaxSockets = 1024;
    data->iMaxUdpDg = 0xFFFF;
    data->lpVendorInfo = gVendorInfo;
    // The texts and their terminators only; the rest of the record stays.
    static constexpr char kDescription[] = "Oskel WinSock";
    static constexpr char kStatus[] = "Active";
    std::memcpy(data->szDescription, kDescription, sizeof(kDescription));
    std::memcpy(data->szSystemStatus, kStatus, sizeof(kStatus));
    return 0;
}

int WSACleanup() { return 0; }

int WSAGetLastError() {
    if (tPendingSocketError != 0) {
        int pending = tPendingSocketError;
        tPendingSocketError = 0;
        return pending;
    }
    // Winsock numbers its socket errors 10000 + the BSD errno; no system
    // error means no socket error.
    return bsd::WinsockError(errno);
}

void WSASetLastError(int code) { tPendingSocketError = code; }

// ---- Sockets ----------------------------------------------------------------------

SOCKET tovrash_socket(int family, int type, int protocol) {
    return Checked(bsd::Socket(family, type, protocol));
}

SOCKET tovrash_accept(SOCKET s, sockaddr* address, int* length) {
    return Checked(bsd::Accept(s, address, length));
}

int tovrash_connect(SOCKET s, const sockaddr* address, int length) {
    return Checked(bsd::Connect(s, address, length), true);
}

int tovrash_send(SOCKET s, const char* buffer, int length, int flags) {
    return tovrash_sendto(s, buffer, length, flags, nullptr, 0);
}

int tovrash_sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    if (length < 0) {
        errno = EINVAL;
        return Checked(-1);
    }
    return Checked(bsd::SendTo(s, buffer, static_cast<std::size_t>(length), flags, to, toLength));
}

int tovrash_recv(SOCKET s, char* buffer, int length, int flags) {
    return tovrash_recvfrom(s, buffer, length, flags, nullptr, nullptr);
}

int tovrash_recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    if (length < 0) {
        errno = EINVAL;
        return Checked(-1);
    }
    return Checked(bsd::RecvFrom(s, buffer, static_cast<std::size_t>(length), flags, from, fromLength));
}

int tovrash_setsockopt(SOCKET s, int level, int option, const char* value, int length) {
    return Checked(bsd::SetOption(s, level, option, value, length));
}

int closesocket(SOCKET s) { return Checked(bsd::Close(s)); }

int bind(SOCKET s, const sockaddr* address, int length) { return Checked(bsd::Bind(s, address, length)); }

int listen(SOCKET s, int backlog) { return Checked(bsd::Listen(s, backlog)); }

int shutdown(SOCKET s, int how) { return Checked(bsd::Shutdown(s, how)); }

int getsockopt(SOCKET s, int level, int option, char* value, int* length) {
    return Checked(bsd::GetOption(s, level, option, value, length));
}

int getsockname(SOCKET s, sockaddr* address, int* length) {
    return Checked(bsd::GetName(s, address, length, false));
}

int getpeername(SOCKET s, sockaddr* address, int* length) {
    return Checked(bsd::GetName(s, address, length, true));
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    auto low = [](long value) { return static_cast<std::uint32_t>(value); };
    command = low(command);
    if (command != FIONBIO && command != FIONREAD && command != SIOCATMARK) return SOCKET_ERROR;
    if (argument == nullptr) {
        errno = EFAULT;
        return Checked(-1);
    }
    if (command == FIONBIO) return Checked(bsd::SetNonBlocking(s, *argument != 0));
    std::uint32_t value = 0;
    int result = command == FIONREAD ? bsd::BytesReadable(s, &value) : bsd::AtMark(s, &value);
    if (result == 0) *argument = value;
    return Checked(result);
}

// ---- Addresses ----------------------------------------------------------------------

ULONG inet_addr(const char* text) {
    in_addr address{};
    if (text == nullptr || bsd::ParseAddress(AF_INET, text, &address) != 1) return INADDR_NONE;
    return address.s_addr;
}

char* inet_ntoa(in_addr address) {
    thread_local char text[INET_ADDRSTRLEN];
    bsd::FormatAddress(AF_INET, &address, text, sizeof(text));
    return text;
}

INT inet_pton(INT family, PCSTR text, PVOID address) {
    if (text == nullptr || address == nullptr) {
        errno = EFAULT;
        return Checked(-1);
    }
    return Checked(bsd::ParseAddress(family, text, address));
}

PCSTR inet_ntop(INT family, const VOID* address, PSTR buffer, size_t size) {
    if (address == nullptr || buffer == nullptr) {
        errno = EFAULT;
        Checked(-1);
        return nullptr;
    }
    if (!bsd::FormatAddress(family, address, buffer, size)) {
        if (errno == ENOSPC) errno = EINVAL;
        Checked(-1);
        return nullptr;
    }
    return buffer;
}

// ---- select ---------------------------------------------------------------------------

int tovrash_select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout) {
    // Windows code passes no meaningful count; find the highest socket.
    int highest = -1;
    for (fd_set* set : {readSet, writeSet, exceptSet}) {
        if (set == nullptr) continue;
        for (int fd = FD_SETSIZE - 1; fd > highest; --fd) {
            if (FD_ISSET(fd, set)) {
                highest = fd;
                break;
            }
        }
    }
    // The host counts the wait down in the caller's record; Winsock leaves it.
    timeval wait{};
    if (timeout != nullptr) wait = *timeout;
    return Checked((::select)(highest + 1, readSet, writeSet, exceptSet, timeout != nullptr ? &wait : nullptr));
}

// ---- IP helper ------------------------------------------------------------------------

ULONG GetAdaptersAddresses(ULONG family, ULONG, PVOID, PIP_ADAPTER_ADDRESSES addresses, PULONG size) {
    if (size == nullptr) return ERROR_INVALID_PARAMETER;
    std::vector<bsd::Interface> interfaces;
    if (!bsd::ListInterfaces(static_cast<int>(family), interfaces)) return ERROR_INVALID_PARAMETER;

    // Success must leave a list to walk; the buffer holds none here.
    if (interfaces.empty()) return ERROR_NO_DATA;
    // A buffer that cannot hold every adapter learns the size it needs, so
    // the usual grow-and-retry loop ends; no buffer at all is how Windows
    // programs ask for that size first.
    std::size_t needed = interfaces.size() * kAdapterGroupBytes;
    if (addresses == nullptr || needed > *size) {
        *size = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    auto* base = reinterpret_cast<unsigned char*>(addresses);
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        unsigned char* group = base + i * kAdapterGroupBytes;
        auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(group);
        auto* unicast = reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(group + kAdapterRecordBytes);
        unsigned char* copy = group + kAdapterRecordBytes + kUnicastRecordBytes;
        std::memset(adapter, 0, kAdapterRecordBytes);
        std::memset(unicast, 0, kUnicastRecordBytes);
        std::memcpy(copy, interfaces[i].address, kAddressCopyBytes);
        adapter->IfType = interfaces[i].loopback ? IF_TYPE_SOFTWARE_LOOPBACK : IF_TYPE_GIGABITETHERNET;
        adapter->OperStatus = interfaces[i].up ? IfOperStatusUp : IfOperStatusDown;
        adapter->FirstUnicastAddress = unicast;
        unicast->Address.lpSockaddr = reinterpret_cast<LPSOCKADDR>(copy);
        unicast->Address.iSockaddrLength = static_cast<INT>(kAddressCopyBytes);
        unicast->Next = nullptr;
        adapter->Next = nullptr;
        if (previous != nullptr) previous->Next = adapter;
        previous = adapter;
    }
    return NO_ERROR;
}

DWORD NotifyAddrChange(PHANDLE, LPVOID) { return NO_ERROR; }

BOOL CancelIPChangeNotify(LPVOID) { return TRUE; }

}  // namespace Tovrash
