#pragma once
// Winsock as the game's network code expects it: Windows numbering and
// record layouts, our own declarations. Of the host's headers only
// <sys/types.h> and <sys/select.h> are seen, which every translation unit
// sees through <cstdlib> anyway.
//
// Socket handles are the host's descriptors. The calls the game makes as
// socket, connect, accept, send, sendto, recv, recvfrom and setsockopt go to
// the tovrash_ functions; the inline forwarders below keep the Winsock names
// working. A failing call leaves its Winsock error code for WSAGetLastError
// on the calling thread.
//
// The names clash with the host's <sys/socket.h> and <netinet/in.h>, so a
// porting-layer file includes either those or this.

#include <sys/select.h>
#include <sys/types.h>

#include "Tovrash/WinError.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

// u_char, u_short, u_int and u_long are the C library's (<sys/types.h>,
// seen by every translation unit): u_long is 64 bits here, as on the Mac.
// The records below spell out their 32-bit Windows fields instead.

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// ---- Families, types, protocols ---------------------------------------------

inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_UNIX = 1;
inline constexpr int AF_INET = 2;
inline constexpr int AF_INET6 = 23;
inline constexpr int PF_UNSPEC = AF_UNSPEC;
inline constexpr int PF_INET = AF_INET;
inline constexpr int PF_INET6 = AF_INET6;

inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int SOCK_RAW = 3;

inline constexpr int IPPROTO_IP = 0;
inline constexpr int IPPROTO_ICMP = 1;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int IPPROTO_UDP = 17;
inline constexpr int IPPROTO_IPV6 = 41;

// ---- Options ---------------------------------------------------------------------

inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_DEBUG = 0x0001;
inline constexpr int SO_ACCEPTCONN = 0x0002;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int SO_KEEPALIVE = 0x0008;
inline constexpr int SO_DONTROUTE = 0x0010;
inline constexpr int SO_BROADCAST = 0x0020;
inline constexpr int SO_LINGER = 0x0080;
inline constexpr int SO_OOBINLINE = 0x0100;
inline constexpr int SO_DONTLINGER = ~SO_LINGER;
inline constexpr int SO_EXCLUSIVEADDRUSE = ~SO_REUSEADDR;
inline constexpr int SO_SNDBUF = 0x1001;
inline constexpr int SO_RCVBUF = 0x1002;
inline constexpr int SO_SNDLOWAT = 0x1003;
inline constexpr int SO_RCVLOWAT = 0x1004;
inline constexpr int SO_SNDTIMEO = 0x1005;  // DWORD milliseconds
inline constexpr int SO_RCVTIMEO = 0x1006;  // DWORD milliseconds
inline constexpr int SO_ERROR = 0x1007;     // a Winsock error code
inline constexpr int SO_TYPE = 0x1008;

inline constexpr int TCP_NODELAY = 0x0001;

inline constexpr int IP_OPTIONS = 1;
inline constexpr int IP_HDRINCL = 2;
inline constexpr int IP_TOS = 3;
inline constexpr int IP_TTL = 4;
inline constexpr int IP_MULTICAST_IF = 9;
inline constexpr int IP_MULTICAST_TTL = 10;
inline constexpr int IP_MULTICAST_LOOP = 11;
inline constexpr int IP_ADD_MEMBERSHIP = 12;
inline constexpr int IP_DROP_MEMBERSHIP = 13;

inline constexpr int IPV6_UNICAST_HOPS = 4;
inline constexpr int IPV6_MULTICAST_IF = 9;
inline constexpr int IPV6_MULTICAST_HOPS = 10;
inline constexpr int IPV6_MULTICAST_LOOP = 11;
inline constexpr int IPV6_ADD_MEMBERSHIP = 12;
inline constexpr int IPV6_DROP_MEMBERSHIP = 13;
inline constexpr int IPV6_V6ONLY = 27;

struct linger {
    USHORT l_onoff;
    USHORT l_linger;
};

// ---- Message flags, shutdown, listen ---------------------------------------------

inline constexpr int MSG_OOB = 0x1;
inline constexpr int MSG_PEEK = 0x2;
inline constexpr int MSG_DONTROUTE = 0x4;
inline constexpr int MSG_WAITALL = 0x8;

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

inline constexpr int SOMAXCONN = 0x7FFFFFFF;

// ---- ioctlsocket commands ----------------------------------------------------

// Compared on their low 32 bits, so a caller's own 32-bit spelling matches.
inline constexpr long FIONREAD = 0x4004667F;
inline constexpr long FIONBIO = 0x8004667E;
inline constexpr long SIOCATMARK = 0x40047307;

// ---- Addresses (Windows layout: a 16-bit family first) --------------------------

using ADDRESS_FAMILY = USHORT;

struct in_addr {
    union {
        union {
            struct {
                UCHAR s_b1, s_b2, s_b3, s_b4;
            } S_un_b;
            struct {
                USHORT s_w1, s_w2;
            } S_un_w;
            ULONG S_addr;
        } S_un;
        ULONG s_addr;  // what the Windows header's s_addr macro names
    };
};
static_assert(sizeof(in_addr) == 4);

struct in6_addr {
    union {
        union {
            UCHAR Byte[16];
            USHORT Word[8];
        } u;
        UCHAR s6_addr[16];
    };
};
static_assert(sizeof(in6_addr) == 16);

struct sockaddr {
    ADDRESS_FAMILY sa_family;
    CHAR sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    USHORT sin_port;
    in_addr sin_addr;
    CHAR sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16);

struct sockaddr_in6 {
    ADDRESS_FAMILY sin6_family;
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    in6_addr sin6_addr;
    ULONG sin6_scope_id;
};
static_assert(sizeof(sockaddr_in6) == 28);

struct sockaddr_storage {
    ADDRESS_FAMILY ss_family;
    CHAR __ss_pad1[6];
    std::int64_t __ss_align;
    CHAR __ss_pad2[112];
};
static_assert(sizeof(sockaddr_storage) == 128);

using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using SOCKADDR_IN6 = sockaddr_in6;
using SOCKADDR_STORAGE = sockaddr_storage;
using IN_ADDR = in_addr;
using IN6_ADDR = in6_addr;

struct ip_mreq {
    in_addr imr_multiaddr;
    in_addr imr_interface;
};

struct SOCKET_ADDRESS {
    LPSOCKADDR lpSockaddr;
    INT iSockaddrLength;
};
using PSOCKET_ADDRESS = SOCKET_ADDRESS*;

inline constexpr ULONG INADDR_ANY = 0x00000000;
inline constexpr ULONG INADDR_LOOPBACK = 0x7F000001;
inline constexpr ULONG INADDR_BROADCAST = 0xFFFFFFFF;
inline constexpr ULONG INADDR_NONE = 0xFFFFFFFF;

inline constexpr int INET_ADDRSTRLEN = 22;
inline constexpr int INET6_ADDRSTRLEN = 65;

// Byte order (the host is little-endian).
inline constexpr USHORT htons(USHORT v) { return static_cast<USHORT>((v << 8) | (v >> 8)); }
inline constexpr USHORT ntohs(USHORT v) { return htons(v); }
inline constexpr ULONG htonl(ULONG v) {
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
inline constexpr ULONG ntohl(ULONG v) { return htonl(v); }

// Dotted quad to an address in network order; INADDR_NONE when malformed.
ULONG inet_addr(const char* text);
// The dotted quad in a per-thread buffer.
char* inet_ntoa(in_addr address);
// 1 on success, 0 for malformed text, -1 (WSAEAFNOSUPPORT) for an unknown family.
INT inet_pton(INT family, PCSTR text, PVOID address);
// The text in `buffer`, or null (WSAEAFNOSUPPORT, or WSAEINVAL when it does not fit).
PCSTR inet_ntop(INT family, const VOID* address, PSTR buffer, size_t size);

// ---- Start-up record ------------------------------------------------------------

inline constexpr int WSADESCRIPTION_LEN = 256;
inline constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
static_assert(sizeof(WSADATA) == 408, "Win64 WSADATA layout");
using LPWSADATA = WSADATA*;

// ---- Winsock error codes (10000 + the BSD errno number for the socket ones) ------

inline constexpr int WSABASEERR = 10000;
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETOOMANYREFS = 10059;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAELOOP = 10062;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAENOTEMPTY = 10066;
inline constexpr int WSAEUSERS = 10068;
inline constexpr int WSAEDQUOT = 10069;
inline constexpr int WSAESTALE = 10070;
inline constexpr int WSAEREMOTE = 10071;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAEDISCON = 10101;

// ---- Start-up, errors ---------------------------------------------------------

// Versions above 2.2 give WSAVERNOTSUPPORTED; otherwise fills the record
// (version as requested, highest 2.2) and returns 0.
int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup();
// The calling thread's pending Winsock code (cleared by reading it), else
// the Winsock code of the thread's last system error (0 when there is none).
int WSAGetLastError();
// Makes `code` the calling thread's pending error (0 clears it).
void WSASetLastError(int code);

// ---- Sockets ----------------------------------------------------------------------

SOCKET tovrash_socket(int family, int type, int protocol);
SOCKET tovrash_accept(SOCKET s, sockaddr* address, int* length);
int tovrash_connect(SOCKET s, const sockaddr* address, int length);
int tovrash_send(SOCKET s, const char* buffer, int length, int flags);
int tovrash_sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
int tovrash_recv(SOCKET s, char* buffer, int length, int flags);
int tovrash_recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int tovrash_setsockopt(SOCKET s, int level, int option, const char* value, int length);

inline SOCKET socket(int family, int type, int protocol) { return tovrash_socket(family, type, protocol); }
inline SOCKET accept(SOCKET s, sockaddr* address, int* length) { return tovrash_accept(s, address, length); }
inline int connect(SOCKET s, const sockaddr* address, int length) { return tovrash_connect(s, address, length); }
inline int send(SOCKET s, const char* buffer, int length, int flags) {
    return tovrash_send(s, buffer, length, flags);
}
inline int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    return tovrash_sendto(s, buffer, length, flags, to, toLength);
}
inline int recv(SOCKET s, char* buffer, int length, int flags) { return tovrash_recv(s, buffer, length, flags); }
inline int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    return tovrash_recvfrom(s, buffer, length, flags, from, fromLength);
}
inline int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
    return tovrash_setsockopt(s, level, option, value, length);
}

int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
int shutdown(SOCKET s, int how);
int getsockopt(SOCKET s, int level, int option, char* value, int* length);
int getsockname(SOCKET s, sockaddr* address, int* length);
int getpeername(SOCKET s, sockaddr* address, int* length);
// FIONBIO sets or clears non-blocking mode; FIONREAD and SIOCATMARK ask the
// host; any other command gives SOCKET_ERROR without an error code.
int ioctlsocket(SOCKET s, long command, u_long* argument);

// ---- select -------------------------------------------------------------------------
//
// fd_set, FD_SET/FD_CLR/FD_ISSET/FD_ZERO and struct timeval are the C
// library's (BSD sets, as on the Mac): every C++ translation unit sees them
// through <cstdlib> already, so a Windows-layout twin would only clash with
// them; Windows code that uses the macros works unchanged. Windows ignores
// select's first argument (code passes 0), the host does not, so select is
// bound to tovrash_select, which looks at every socket in the sets.

// Keeps in each set only the sockets that are ready and returns their
// total; 0 on time-out (null: wait for ever); SOCKET_ERROR on failure. The
// time-out is not changed.
int tovrash_select(int nfds, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout);

}  // namespace Tovrash

// The one macro here: the C library has already declared its own select
// (above, through <sys/select.h>), and only a macro outranks it.
#define select(nfds, readSet, writeSet, exceptSet, timeout) \
    ::Tovrash::tovrash_select(nfds, readSet, writeSet, exceptSet, timeout)
