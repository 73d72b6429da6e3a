#include "Network/BsdSocketCalls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "System/Errno.h"

namespace Tovrash::bsd {
namespace {

// Winsock numbers where they differ from Linux (Winsock shares BSD's).
constexpr int kWsAF_INET6 = 23;
constexpr int kWsSOL_SOCKET = 0xFFFF;
constexpr int kWsSO_REUSEADDR = 0x0004;
constexpr int kWsSO_LINGER = 0x0080;
constexpr int kWsSO_DONTLINGER = ~kWsSO_LINGER;
constexpr int kWsSO_EXCLUSIVEADDRUSE = ~kWsSO_REUSEADDR;
constexpr int kWsSO_SNDBUF = 0x1001;
constexpr int kWsSO_RCVBUF = 0x1002;
constexpr int kWsSO_SNDTIMEO = 0x1005;
constexpr int kWsSO_RCVTIMEO = 0x1006;
constexpr int kWsSO_ERROR = 0x1007;
constexpr int kWsIPPROTO_IPV6 = 41;

struct OptionPair {
    int winsock;
    int host;
};

constexpr OptionPair kSocketOptions[] = {
    {0x0001, SO_DEBUG},     {0x0002, SO_ACCEPTCONN}, {kWsSO_REUSEADDR, SO_REUSEADDR},
    {0x0008, SO_KEEPALIVE}, {0x0010, SO_DONTROUTE},  {0x0020, SO_BROADCAST},
    {kWsSO_LINGER, SO_LINGER}, {0x0100, SO_OOBINLINE}, {kWsSO_SNDBUF, SO_SNDBUF},
    {kWsSO_RCVBUF, SO_RCVBUF}, {0x1003, SO_SNDLOWAT}, {0x1004, SO_RCVLOWAT},
    {kWsSO_SNDTIMEO, SO_SNDTIMEO}, {kWsSO_RCVTIMEO, SO_RCVTIMEO}, {kWsSO_ERROR, SO_ERROR},
    {0x1008, SO_TYPE},
};
constexpr OptionPair kIpOptions[] = {
    {1, IP_OPTIONS},        {2, IP_HDRINCL},        {3, IP_TOS},
    {4, IP_TTL},            {9, IP_MULTICAST_IF},   {10, IP_MULTICAST_TTL},
    {11, IP_MULTICAST_LOOP}, {12, IP_ADD_MEMBERSHIP}, {13, IP_DROP_MEMBERSHIP},
};
constexpr OptionPair kIpv6Options[] = {
    {4, IPV6_UNICAST_HOPS},   {9, IPV6_MULTICAST_IF},    {10, IPV6_MULTICAST_HOPS},
    {11, IPV6_MULTICAST_LOOP}, {12, IPV6_ADD_MEMBERSHIP}, {13, IPV6_DROP_MEMBERSHIP},
    {27, IPV6_V6ONLY},
};

constexpr OptionPair kTcpOptions[] = {
    {1, TCP_NODELAY},
};

template <std::size_t N>
bool MapOption(const OptionPair (&table)[N], int& option) {
    for (const OptionPair& p : table) {
        if (p.winsock == option) {
            option = p.host;
            return true;
        }
    }
    return false;
}

// Level and option in host numbering. The numbers mean other options on the
// host (Winsock IP_PKTINFO is Linux IP_TRANSPARENT), so a level or option
// without an entry fails with ENOPROTOOPT rather than reach the socket.
bool MapLevelAndOption(int& level, int& option) {
    bool known = false;
    if (level == kWsSOL_SOCKET) {
        level = SOL_SOCKET;
        known = MapOption(kSocketOptions, option);
    } else if (level == IPPROTO_IP) {
        known = MapOption(kIpOptions, option);
    } else if (level == kWsIPPROTO_IPV6) {
        level = IPPROTO_IPV6;
        known = MapOption(kIpv6Options, option);
    } else if (level == IPPROTO_TCP) {
        known = MapOption(kTcpOptions, option);
    }
    if (!known) errno = ENOPROTOOPT;
    return known;
}

int HostFamily(int family) { return family == kWsAF_INET6 ? AF_INET6 : family; }
int WinsockFamily(int family) { return family == AF_INET6 ? kWsAF_INET6 : family; }

// A Winsock-layout address in host layout (the same bytes but for the family
// number).
bool ToHost(const void* address, int length, sockaddr_storage& out, socklen_t& outLength) {
    if (address == nullptr) {
        errno = EFAULT;
        return false;
    }
    if (length < static_cast<int>(sizeof(sa_family_t)) || length > static_cast<int>(sizeof(out))) {
        errno = EINVAL;
        return false;
    }
    std::memset(&out, 0, sizeof(out));
    std::memcpy(&out, address, static_cast<std::size_t>(length));
    out.ss_family = static_cast<sa_family_t>(HostFamily(out.ss_family));
    outLength = static_cast<socklen_t>(length);
    return true;
}

// Copies what fits of a host address into the caller's Winsock-layout
// buffer; the length says the address's full size, as BSD does.
void ToWinsock(sockaddr_storage& in, socklen_t inLength, void* address, int* length) {
    if (address == nullptr || length == nullptr) return;
    in.ss_family = static_cast<sa_family_t>(WinsockFamily(in.ss_family));
    std::size_t room = *length > 0 ? static_cast<std::size_t>(*length) : 0;
    std::memcpy(address, &in, std::min<std::size_t>(room, inLength));
    *length = static_cast<int>(inLength);
}

// Winsock message flags in host numbering; false for flags the host lacks.
bool MapMessageFlags(int flags, int& out) {
    constexpr int kOob = 0x1, kPeek = 0x2, kDontRoute = 0x4, kWaitAll = 0x8;
    if ((flags & ~(kOob | kPeek | kDontRoute | kWaitAll)) != 0) {
        errno = EOPNOTSUPP;
        return false;
    }
    out = ((flags & kOob) ? MSG_OOB : 0) | ((flags & kPeek) ? MSG_PEEK : 0) |
          ((flags & kDontRoute) ? MSG_DONTROUTE : 0) | ((flags & kWaitAll) ? MSG_WAITALL : 0);
    return true;
}

int ReadInt(const void* value, int length, int& out) {
    if (value == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (length < static_cast<int>(sizeof(int))) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(&out, value, sizeof(int));
    return 0;
}

// Writes a 32-bit result into the caller's option buffer.
int WriteInt(void* value, int* length, std::int32_t result) {
    if (value == nullptr || length == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (*length < static_cast<int>(sizeof(result))) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(value, &result, sizeof(result));
    *length = sizeof(result);
    return 0;
}

}  // namespace

int Socket(int family, int type, int protocol) {
    // Linux has no per-socket SO_NOSIGPIPE; every send passes MSG_NOSIGNAL.
    return ::socket(HostFamily(family), type, protocol);
}

int Accept(int s, void* address, int* length) {
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    int result = ::accept(s, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (result >= 0) ToWinsock(peer, peerLength, address, length);
    return result;
}

int Connect(int s, const void* address, int length) {
    sockaddr_storage host;
    socklen_t hostLength;
    if (!ToHost(address, length, host, hostLength)) return -1;
    return ::connect(s, reinterpret_cast<const sockaddr*>(&host), hostLength);
}

int Bind(int s, const void* address, int length) {
    sockaddr_storage host;
    socklen_t hostLength;
    if (!ToHost(address, length, host, hostLength)) return -1;
    return ::bind(s, reinterpret_cast<const sockaddr*>(&host), hostLength);
}

int Listen(int s, int backlog) { return ::listen(s, backlog); }

int Shutdown(int s, int how) { return ::shutdown(s, how); }  // SD_* equal SHUT_*

int Close(int s) { return ::close(s); }

long SendTo(int s, const void* buffer, std::size_t length, int flags, const void* address, int addressLength) {
    int hostFlags;
    if (!MapMessageFlags(flags, hostFlags)) return -1;
    hostFlags |= MSG_NOSIGNAL;
    if (address == nullptr) return ::sendto(s, buffer, length, hostFlags, nullptr, 0);
    sockaddr_storage host;
    socklen_t hostLength;
    if (!ToHost(address, addressLength, host, hostLength)) return -1;
    return ::sendto(s, buffer, length, hostFlags, reinterpret_cast<const sockaddr*>(&host), hostLength);
}

long RecvFrom(int s, void* buffer, std::size_t length, int flags, void* address, int* addressLength) {
    int hostFlags;
    if (!MapMessageFlags(flags, hostFlags)) return -1;
    if (address == nullptr || addressLength == nullptr) return ::recvfrom(s, buffer, length, hostFlags, nullptr, nullptr);
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    long result = ::recvfrom(s, buffer, length, hostFlags, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (result >= 0) ToWinsock(peer, peerLength, address, addressLength);
    return result;
}

int SetOption(int s, int level, int option, const void* value, int length) {
    if (level == kWsSOL_SOCKET) {
        if (option == kWsSO_EXCLUSIVEADDRUSE) {
            // Exclusive use is the opposite of address reuse; the first byte
            // of the caller's value decides.
            if (value == nullptr) {
                errno = EFAULT;
                return -1;
            }
            int reuse = *static_cast<const unsigned char*>(value) == 0 ? 1 : 0;
            return ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
        }
        if (option == kWsSO_LINGER || option == kWsSO_DONTLINGER) {
            if (value == nullptr) {
                errno = EFAULT;
                return -1;
            }
            ::linger host{};
            if (option == kWsSO_LINGER) {
                // Winsock's record is two 16-bit fields, the host's two ints.
                if (length < 4) {
                    errno = EINVAL;
                    return -1;
                }
                std::uint16_t fields[2];
                std::memcpy(fields, value, sizeof(fields));
                host.l_onoff = fields[0];
                host.l_linger = fields[1];
            } else {
                int dont;
                if (ReadInt(value, length, dont) != 0) return -1;
                host.l_onoff = dont == 0 ? 1 : 0;
            }
            return ::setsockopt(s, SOL_SOCKET, SO_LINGER, &host, sizeof(host));
        }
        if (option == kWsSO_SNDTIMEO || option == kWsSO_RCVTIMEO) {
            // Winsock takes milliseconds, the host a timeval.
            int ms;
            if (ReadInt(value, length, ms) != 0) return -1;
            std::uint32_t milliseconds = static_cast<std::uint32_t>(ms);
            ::timeval tv{};
            tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
            tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
            return ::setsockopt(s, SOL_SOCKET, option == kWsSO_SNDTIMEO ? SO_SNDTIMEO : SO_RCVTIMEO, &tv,
                                sizeof(tv));
        }
    }
    if (!MapLevelAndOption(level, option)) return -1;
    return ::setsockopt(s, level, option, value, length < 0 ? 0 : static_cast<socklen_t>(length));
}

int GetOption(int s, int level, int option, void* value, int* length) {
    if (length == nullptr) {
        errno = EFAULT;
        return -1;
    }
    if (level == kWsSOL_SOCKET) {
        if (option == kWsSO_EXCLUSIVEADDRUSE) {
            int reuse = 0;
            socklen_t size = sizeof(reuse);
            if (::getsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, &size) != 0) return -1;
            return WriteInt(value, length, reuse == 0 ? 1 : 0);
        }
        if (option == kWsSO_LINGER || option == kWsSO_DONTLINGER) {
            ::linger host{};
            socklen_t size = sizeof(host);
            if (::getsockopt(s, SOL_SOCKET, SO_LINGER, &host, &size) != 0) return -1;
            if (option == kWsSO_DONTLINGER) return WriteInt(value, length, host.l_onoff == 0 ? 1 : 0);
            if (value == nullptr || *length < 4) {
                errno = value == nullptr ? EFAULT : EINVAL;
                return -1;
            }
            std::uint16_t fields[2] = {static_cast<std::uint16_t>(host.l_onoff),
                                       static_cast<std::uint16_t>(host.l_linger)};
            std::memcpy(value, fields, sizeof(fields));
            *length = sizeof(fields);
            return 0;
        }
        if (option == kWsSO_SNDTIMEO || option == kWsSO_RCVTIMEO) {
            ::timeval tv{};
            socklen_t size = sizeof(tv);
            if (::getsockopt(s, SOL_SOCKET, option == kWsSO_SNDTIMEO ? SO_SNDTIMEO : SO_RCVTIMEO, &tv, &size) != 0)
                return -1;
            long long ms = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
            return WriteInt(value, length, static_cast<std::int32_t>(std::min<long long>(ms, INT_MAX)));
        }
        if (option == kWsSO_ERROR) {
            // Winsock reports the pending error as a Winsock code.
            int error = 0;
            socklen_t size = sizeof(error);
            if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return -1;
            return WriteInt(value, length, WinsockError(error));
        }
        if (option == kWsSO_SNDBUF || option == kWsSO_RCVBUF) {
            // Linux doubles the size it is given for its own bookkeeping and
            // reports the doubled value; report the size the caller asked for.
            int size = 0;
            socklen_t sizeLength = sizeof(size);
            if (::getsockopt(s, SOL_SOCKET, option == kWsSO_SNDBUF ? SO_SNDBUF : SO_RCVBUF, &size, &sizeLength) != 0)
                return -1;
            return WriteInt(value, length, size / 2);
        }
    }
    if (!MapLevelAndOption(level, option)) return -1;
    socklen_t size = *length < 0 ? 0 : static_cast<socklen_t>(*length);
    int result = ::getsockopt(s, level, option, value, &size);
    if (result == 0) *length = static_cast<int>(size);
    return result;
}

int GetName(int s, void* address, int* length, bool peer) {
    if (address == nullptr || length == nullptr) {
        errno = EFAULT;
        return -1;
    }
    sockaddr_storage host{};
    socklen_t hostLength = sizeof(host);
    int result = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&host), &hostLength)
                      : ::getsockname(s, reinterpret_cast<sockaddr*>(&host), &hostLength);
    if (result == 0) ToWinsock(host, hostLength, address, length);
    return result;
}

int SetNonBlocking(int s, bool on) {
    int flags = ::fcntl(s, F_GETFL);
    if (flags == -1) return -1;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return ::fcntl(s, F_SETFL, flags);
}

int BytesReadable(int s, std::uint32_t* count) {
    int value = 0;
    if (::ioctl(s, FIONREAD, &value) != 0) return -1;
    *count = static_cast<std::uint32_t>(value);
    return 0;
}

int AtMark(int s, std::uint32_t* atMark) {
    int value = 0;
    if (::ioctl(s, SIOCATMARK, &value) != 0) return -1;
    *atMark = static_cast<std::uint32_t>(value);
    return 0;
}

int WinsockError(int linuxErrno) {
    if (linuxErrno == 0) return 0;
    // Linux has one number for BSD's ENOTSUP (45) and EOPNOTSUPP (102);
    // Winsock's code is 10045 and it has no 10102.
    if (linuxErrno == EOPNOTSUPP) return 10000 + platform::system::kBsdENOTSUP;
    return platform::system::ToWinsockError(linuxErrno);
}

bool IsWouldBlock(int linuxErrno) { return linuxErrno == EAGAIN || linuxErrno == EWOULDBLOCK; }
bool IsInProgress(int linuxErrno) { return linuxErrno == EINPROGRESS; }

bool ListInterfaces(int family, std::vector<Interface>& out) {
    int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    constexpr std::size_t kListBytes = 4096;
    std::unique_ptr<char[]> list(new (std::nothrow) char[kListBytes]);
    ifconf conf{};
    conf.ifc_len = static_cast<int>(kListBytes);
    conf.ifc_buf = list.get();
    if (!list || ::ioctl(probe, SIOCGIFCONF, &conf) != 0) {
        ::close(probe);
        return false;
    }
    // Linux lists fixed-size records (BSD's carry their own address length).
    const int hostFamily = family == 0 ? 0 : HostFamily(family);
    for (int offset = 0; offset + static_cast<int>(sizeof(ifreq)) <= conf.ifc_len;
         offset += static_cast<int>(sizeof(ifreq))) {
        ifreq entry;
        std::memcpy(&entry, list.get() + offset, sizeof(entry));
        if (hostFamily != 0 && entry.ifr_addr.sa_family != hostFamily) continue;
        Interface item{};
        sockaddr_storage address{};
        std::memcpy(&address, &entry.ifr_addr, sizeof(entry.ifr_addr));
        address.ss_family = static_cast<sa_family_t>(WinsockFamily(address.ss_family));
        std::memcpy(item.address, &address, sizeof(item.address));
        ifreq flags{};
        std::memcpy(flags.ifr_name, entry.ifr_name, sizeof(flags.ifr_name));
        short bits = ::ioctl(probe, SIOCGIFFLAGS, &flags) == 0 ? flags.ifr_flags : 0;
        item.loopback = (bits & IFF_LOOPBACK) != 0;
        item.up = (bits & IFF_UP) != 0;
        out.push_back(item);
    }
    ::close(probe);
    return true;
}

int ParseAddress(int family, const char* text, void* address) {
    if (family != 2 && family != kWsAF_INET6) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    return ::inet_pton(HostFamily(family), text, address);
}

bool FormatAddress(int family, const void* address, char* buffer, std::size_t size) {
    if (family != 2 && family != kWsAF_INET6) {
        errno = EAFNOSUPPORT;
        return false;
    }
    return ::inet_ntop(HostFamily(family), address, buffer, static_cast<socklen_t>(size)) != nullptr;
}

}  // namespace Tovrash::bsd
