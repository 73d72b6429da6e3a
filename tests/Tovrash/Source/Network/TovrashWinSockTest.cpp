#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "HostSocketOptions.h"
#include "TovrashWindows.h"

namespace {

// A socket closed at the end of the test.
struct Sock {
    SOCKET s;
    explicit Sock(SOCKET value) : s(value) {}
    Sock(int family, int type) : s(tovrash_socket(family, type, 0)) {}
    ~Sock() {
        if (s != INVALID_SOCKET) closesocket(s);
    }
    Sock(const Sock&) = delete;
    Sock& operator=(const Sock&) = delete;
    operator SOCKET() const { return s; }
};

sockaddr_in Loopback(USHORT port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

sockaddr_in BoundAddress(SOCKET s) {
    sockaddr_in address{};
    int length = sizeof(address);
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(address)));
    return address;
}

// A listening loopback socket and its address.
struct Listener {
    Sock sock{AF_INET, SOCK_STREAM};
    sockaddr_in address{};
    Listener() {
        sockaddr_in any = Loopback();
        EXPECT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
        EXPECT_EQ(listen(sock, 4), 0);
        address = BoundAddress(sock);
    }
};

// A loopback port that refuses connections: bound, never listening.
sockaddr_in RefusingAddress(Sock& holder) {
    sockaddr_in any = Loopback();
    EXPECT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    return BoundAddress(holder);
}

int GetInt(SOCKET s, int level, int option) {
    int value = -12345;
    int length = sizeof(value);
    EXPECT_EQ(getsockopt(s, level, option, reinterpret_cast<char*>(&value), &length), 0)
        << "option " << option << " error " << WSAGetLastError();
    EXPECT_EQ(length, static_cast<int>(sizeof(value)));
    return value;
}

void SetInt(SOCKET s, int level, int option, int value) {
    EXPECT_EQ(setsockopt(s, level, option, reinterpret_cast<const char*>(&value), sizeof(value)), 0)
        << "option " << option << " error " << WSAGetLastError();
}

// ---- Start-up -------------------------------------------------------------------------

TEST(TovrashWinSock, StartupChecksVersionAndFillsRecord) {
    WSADATA data;
    std::memset(&data, 0xAB, sizeof(data));
    EXPECT_EQ(WSAStartup(0x0203, &data), WSAVERNOTSUPPORTED);  // 3.2
    EXPECT_EQ(WSAStartup(MAKEWORD(3, 0), &data), WSAVERNOTSUPPORTED);
    EXPECT_EQ(data.wVersion, 0xABABu);  // refused: nothing written

    ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    EXPECT_EQ(data.iMaxSockets, 1024);
    EXPECT_EQ(data.iMaxUdpDg, 0xFFFF);
    EXPECT_NE(data.lpVendorInfo, nullptr);
    EXPECT_STREQ(data.szDescription, "Oskel WinSock");
    EXPECT_STREQ(data.szSystemStatus, "Active");
    EXPECT_EQ(static_cast<unsigned char>(data.szSystemStatus[7]), 0xABu);  // the rest stays
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(WSACleanup(), 0);
}

// ---- Errors ------------------------------------------------------------------------------

TEST(TovrashWinSock, RefusedConnectGivesConnRefused) {
    Sock holder(AF_INET, SOCK_STREAM);
    sockaddr_in target = RefusingAddress(holder);
    Sock client(AF_INET, SOCK_STREAM);
    ASSERT_NE(client.s, INVALID_SOCKET);
    EXPECT_EQ(connect(client, reinterpret_cast<sockaddr*>(&target), sizeof(target)), SOCKET_ERROR);
    // Linux's ECONNREFUSED is 111; Winsock's code follows BSD's 61.
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
}

TEST(TovrashWinSock, NonBlockingConnectReportsWouldBlockOnceThenInProgress) {
    Listener listener;
    Sock client(AF_INET, SOCK_STREAM);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
    int result = connect(client, reinterpret_cast<sockaddr*>(&listener.address), sizeof(listener.address));
    if (result == 0) GTEST_SKIP() << "loopback connect finished at once";
    ASSERT_EQ(result, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(WSAGetLastError(), WSAEINPROGRESS);  // the host's EINPROGRESS + 10000

    // select reports the finished connect as writable.
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(client, &writable);
    timeval wait{5, 0};
    EXPECT_EQ(select(0, nullptr, &writable, nullptr, &wait), 1);
    EXPECT_TRUE(FD_ISSET(client, &writable));
    EXPECT_EQ(GetInt(client, SOL_SOCKET, SO_ERROR), 0);
}

TEST(TovrashWinSock, FailedNonBlockingConnectLeavesWinsockCodeInSoError) {
    Sock holder(AF_INET, SOCK_STREAM);
    sockaddr_in target = RefusingAddress(holder);
    Sock client(AF_INET, SOCK_STREAM);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
    if (connect(client, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == SOCKET_ERROR &&
        WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(client, &writable);
        timeval wait{5, 0};
        ASSERT_EQ(select(0, nullptr, &writable, nullptr, &wait), 1);
        EXPECT_EQ(GetInt(client, SOL_SOCKET, SO_ERROR), WSAECONNREFUSED);
    } else {
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    }
}

TEST(TovrashWinSock, NonBlockingReceiveWithoutDataWouldBlock) {
    Sock udp(AF_INET, SOCK_DGRAM);
    sockaddr_in any = Loopback();
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(udp, FIONBIO, &on), 0);
    EXPECT_NE(fcntl(udp, F_GETFL) & O_NONBLOCK, 0);
    char buffer[16];
    EXPECT_EQ(recv(udp, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(recvfrom(udp, buffer, sizeof(buffer), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    u_long off = 0;
    ASSERT_EQ(ioctlsocket(udp, FIONBIO, &off), 0);
    EXPECT_EQ(fcntl(udp, F_GETFL) & O_NONBLOCK, 0);
}

// Winsock keeps the error per thread: one thread's unread would-block must
// not answer another thread's failure, nor a later failure of its own.
TEST(TovrashWinSock, SocketErrorBelongsToCallingThread) {
    Sock udp(AF_INET, SOCK_DGRAM);
    sockaddr_in any = Loopback();
    ASSERT_EQ(bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(udp, FIONBIO, &on), 0);
    char buffer[4];
    ASSERT_EQ(recv(udp, buffer, sizeof(buffer), 0), SOCKET_ERROR);  // would block, not read yet

    int otherThread = -1;
    std::thread other([&] {
        Sock holder(AF_INET, SOCK_STREAM);
        sockaddr_in target = RefusingAddress(holder);
        Sock client(AF_INET, SOCK_STREAM);
        connect(client, reinterpret_cast<sockaddr*>(&target), sizeof(target));
        otherThread = WSAGetLastError();
    });
    other.join();
    EXPECT_EQ(otherThread, WSAECONNREFUSED);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // An unread would-block does not stand in for a later, different failure.
    ASSERT_EQ(recv(udp, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(recv(INVALID_SOCKET, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);

    WSASetLastError(WSAECONNRESET);
    std::thread([&] { otherThread = WSAGetLastError(); }).join();
    EXPECT_NE(otherThread, WSAECONNRESET);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(TovrashWinSock, SelectOnClosedSocketFails) {
    SOCKET s = tovrash_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(closesocket(s), 0);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval now{0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &now), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}

TEST(TovrashWinSock, IoctlSocketCommands) {
    Sock udp(AF_INET, SOCK_DGRAM);
    WSASetLastError(4321);
    u_long value = 1;
    EXPECT_EQ(ioctlsocket(udp, 0x1234, &value), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 4321);  // an unknown command sets no error
    EXPECT_EQ(ioctlsocket(udp, FIONBIO, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    value = 99;
    EXPECT_EQ(ioctlsocket(udp, FIONREAD, &value), 0);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(ioctlsocket(INVALID_SOCKET, FIONBIO, &value), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}

// ---- Options ---------------------------------------------------------------------------

TEST(TovrashWinSock, OptionsReadBackInWinsockTerms) {
    Sock tcp(AF_INET, SOCK_STREAM);
    Sock udp(AF_INET, SOCK_DGRAM);
    EXPECT_EQ(GetInt(tcp, SOL_SOCKET, SO_TYPE), SOCK_STREAM);
    EXPECT_EQ(GetInt(udp, SOL_SOCKET, SO_TYPE), SOCK_DGRAM);

    struct BoolOption {
        int level, option;
        SOCKET s;
    };
    for (BoolOption o : {BoolOption{SOL_SOCKET, SO_REUSEADDR, tcp}, BoolOption{SOL_SOCKET, SO_KEEPALIVE, tcp},
                         BoolOption{SOL_SOCKET, SO_BROADCAST, udp}, BoolOption{SOL_SOCKET, SO_OOBINLINE, tcp},
                         BoolOption{IPPROTO_TCP, TCP_NODELAY, tcp}}) {
        SetInt(o.s, o.level, o.option, 1);
        EXPECT_NE(GetInt(o.s, o.level, o.option), 0) << o.option;
        SetInt(o.s, o.level, o.option, 0);
        EXPECT_EQ(GetInt(o.s, o.level, o.option), 0) << o.option;
    }

    SetInt(udp, SOL_SOCKET, SO_RCVBUF, 65536);
    EXPECT_EQ(GetInt(udp, SOL_SOCKET, SO_RCVBUF), 65536);
    SetInt(udp, SOL_SOCKET, SO_SNDBUF, 32768);
    EXPECT_EQ(GetInt(udp, SOL_SOCKET, SO_SNDBUF), 32768);
    SetInt(udp, SOL_SOCKET, SO_RCVTIMEO, 1500);  // milliseconds, as Winsock takes them
    EXPECT_EQ(GetInt(udp, SOL_SOCKET, SO_RCVTIMEO), 1500);
    SetInt(udp, SOL_SOCKET, SO_SNDTIMEO, 1000);  // (Linux keeps time-outs in scheduler ticks)
    EXPECT_EQ(GetInt(udp, SOL_SOCKET, SO_SNDTIMEO), 1000);
    SetInt(udp, IPPROTO_IP, IP_TTL, 33);
    EXPECT_EQ(GetInt(udp, IPPROTO_IP, IP_TTL), 33);
    SetInt(udp, IPPROTO_IP, IP_MULTICAST_TTL, 3);
    EXPECT_EQ(GetInt(udp, IPPROTO_IP, IP_MULTICAST_TTL), 3);

    linger set{1, 7};
    ASSERT_EQ(setsockopt(tcp, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&set), sizeof(set)), 0);
    linger got{};
    int length = sizeof(got);
    ASSERT_EQ(getsockopt(tcp, SOL_SOCKET, SO_LINGER, reinterpret_cast<char*>(&got), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(got)));
    EXPECT_EQ(got.l_onoff, 1);
    EXPECT_EQ(got.l_linger, 7);
    EXPECT_EQ(GetInt(tcp, SOL_SOCKET, SO_DONTLINGER), 0);
    SetInt(tcp, SOL_SOCKET, SO_DONTLINGER, 1);
    EXPECT_EQ(GetInt(tcp, SOL_SOCKET, SO_DONTLINGER), 1);
}

TEST(TovrashWinSock, ExclusiveAddressUseIsReuseAddressInverted) {
    Sock tcp(AF_INET, SOCK_STREAM);
    struct Case {
        int value;
        int reuse;
    };
    for (Case c : {Case{1, 0}, Case{0, 1}, Case{0x100, 1} /* only the first byte counts */, Case{2, 0}}) {
        SetInt(tcp, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, c.value);
        EXPECT_EQ(GetInt(tcp, SOL_SOCKET, SO_REUSEADDR) != 0, c.reuse != 0) << c.value;
        EXPECT_EQ(GetInt(tcp, SOL_SOCKET, SO_EXCLUSIVEADDRUSE) != 0, c.reuse == 0) << c.value;
    }
    EXPECT_EQ(SO_EXCLUSIVEADDRUSE, -5);
}

TEST(TovrashWinSock, BadOptionsFailWithWinsockCodes) {
    Sock tcp(AF_INET, SOCK_STREAM);
    int value = 1;
    EXPECT_EQ(setsockopt(tcp, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&value), sizeof(value)),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    EXPECT_EQ(setsockopt(tcp, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, nullptr, 4), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(setsockopt(INVALID_SOCKET, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&value),
                         sizeof(value)),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
    EXPECT_EQ(tovrash_socket(99, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

// Winsock numbers with no translation name other options on Linux; they must
// fail with WSAENOPROTOOPT and leave the option of that number as it was.
TEST(TovrashWinSock, UntranslatedOptionsFailAndChangeNothing) {
    using tovrash_test::HostOption;
    using tovrash_test::ReadHostOption;
    constexpr int kIpPktInfo = 19, kIpRecvTtl = 21, kIpv6PktInfo = 19, kTcpKeepAlive = 3, kUdpNoChecksum = 1;
    struct Case {
        const char* label;
        int family, type, level, option, value;
        bool checkHost;
        HostOption host;  // what the number means on Linux
    };
    const Case cases[] = {
        {"IP_PKTINFO", AF_INET, SOCK_DGRAM, IPPROTO_IP, kIpPktInfo, 1, true, HostOption::kIpTransparent},
        {"IP_RECVTTL", AF_INET, SOCK_DGRAM, IPPROTO_IP, kIpRecvTtl, 200, true, HostOption::kIpMinTtl},
        {"IPV6_PKTINFO", AF_INET6, SOCK_DGRAM, IPPROTO_IPV6, kIpv6PktInfo, 0, true, HostOption::kIpv6MulticastLoop},
        {"TCP_KEEPALIVE", AF_INET, SOCK_STREAM, IPPROTO_TCP, kTcpKeepAlive, 1, true, HostOption::kTcpCork},
        {"UDP_NOCHECKSUM", AF_INET, SOCK_DGRAM, IPPROTO_UDP, kUdpNoChecksum, 1, true, HostOption::kUdpCork},
        {"SOL_SOCKET 12", AF_INET, SOCK_DGRAM, SOL_SOCKET, 12, 6, true, HostOption::kSocketPriority},
        {"unknown level", AF_INET, SOCK_DGRAM, 0x1234, 1, 1, false, HostOption::kUdpCork},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Sock sock(c.family, c.type);
        if (sock.s == INVALID_SOCKET) {
            ASSERT_EQ(c.family, AF_INET6) << WSAGetLastError();
            continue;  // no IPv6 here
        }
        const int before = c.checkHost ? ReadHostOption(static_cast<int>(sock.s), c.host) : 0;
        EXPECT_EQ(setsockopt(sock, c.level, c.option, reinterpret_cast<const char*>(&c.value), sizeof(c.value)),
                  SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
        if (c.checkHost) {
            EXPECT_NE(before, -1);
            EXPECT_EQ(ReadHostOption(static_cast<int>(sock.s), c.host), before);
        }
        int read = -7;
        int length = sizeof(read);
        EXPECT_EQ(getsockopt(sock, c.level, c.option, reinterpret_cast<char*>(&read), &length), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
        EXPECT_EQ(read, -7);
        EXPECT_EQ(length, static_cast<int>(sizeof(read)));
    }
}

// ---- Data -------------------------------------------------------------------------------

TEST(TovrashWinSock, TcpRoundTripOnLoopback) {
    Listener listener;
    Sock client(AF_INET, SOCK_STREAM);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&listener.address), sizeof(listener.address)), 0);
    sockaddr_in peer{};
    int peerLength = sizeof(peer);
    Sock server(accept(listener.sock, reinterpret_cast<sockaddr*>(&peer), &peerLength));
    ASSERT_NE(server.s, INVALID_SOCKET);
    EXPECT_EQ(peerLength, static_cast<int>(sizeof(peer)));
    EXPECT_EQ(peer.sin_family, AF_INET);
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(peer.sin_port, BoundAddress(client).sin_port);

    sockaddr_in named{};
    int namedLength = sizeof(named);
    ASSERT_EQ(getpeername(client, reinterpret_cast<sockaddr*>(&named), &namedLength), 0);
    EXPECT_EQ(named.sin_port, listener.address.sin_port);

    const std::string message = "hello over loopback";
    ASSERT_EQ(send(client, message.data(), static_cast<int>(message.size()), 0), static_cast<int>(message.size()));

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(server, &readable);
    timeval wait{5, 0};
    ASSERT_EQ(select(0, &readable, nullptr, nullptr, &wait), 1);
    u_long pending = 0;
    ASSERT_EQ(ioctlsocket(server, FIONREAD, &pending), 0);
    EXPECT_EQ(pending, message.size());

    char buffer[64] = {};
    EXPECT_EQ(recv(server, buffer, 5, MSG_PEEK), 5);
    EXPECT_EQ(recv(server, buffer, static_cast<int>(message.size()), MSG_WAITALL), static_cast<int>(message.size()));
    EXPECT_EQ(std::string(buffer, message.size()), message);

    // Nothing more to read: select times out at once.
    FD_ZERO(&readable);
    FD_SET(server, &readable);
    timeval now{0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &now), 0);
    EXPECT_FALSE(FD_ISSET(server, &readable));

    // Several sockets, several sets: only the ready ones stay, each counted;
    // the time-out record is left as it was.
    ASSERT_EQ(send(server, "r", 1, 0), 1);
    fd_set read2, write2;
    FD_ZERO(&read2);
    FD_ZERO(&write2);
    FD_SET(client, &read2);
    FD_SET(server, &read2);
    FD_SET(client, &write2);
    timeval limit{5, 0};
    EXPECT_EQ(select(0, &read2, &write2, nullptr, &limit), 2);
    EXPECT_TRUE(FD_ISSET(client, &read2));
    EXPECT_FALSE(FD_ISSET(server, &read2));
    EXPECT_TRUE(FD_ISSET(client, &write2));
    EXPECT_EQ(limit.tv_sec, 5);
    EXPECT_EQ(recv(client, buffer, 1, 0), 1);

    ASSERT_EQ(shutdown(client, SD_SEND), 0);
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 0);
}

// Writing to a connection the peer has closed must fail, never raise SIGPIPE
// (which would end this test program).
TEST(TovrashWinSock, SendToClosedPeerFailsWithoutSignal) {
    Listener listener;
    Sock client(AF_INET, SOCK_STREAM);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&listener.address), sizeof(listener.address)), 0);
    {
        Sock server(accept(listener.sock, nullptr, nullptr));
        ASSERT_NE(server.s, INVALID_SOCKET);
    }
    std::vector<char> block(65536, 'x');
    int result = 0;
    for (int i = 0; i < 100 && result != SOCKET_ERROR; ++i)
        result = send(client, block.data(), static_cast<int>(block.size()), 0);
    ASSERT_EQ(result, SOCKET_ERROR);
    int error = WSAGetLastError();
    EXPECT_TRUE(error == WSAECONNRESET || error == 10032 /* EPIPE */) << error;
}

TEST(TovrashWinSock, UdpRoundTripReportsSender) {
    Sock receiver(AF_INET, SOCK_DGRAM);
    Sock sender(AF_INET, SOCK_DGRAM);
    sockaddr_in any = Loopback();
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr*>(&any), sizeof(any)), 0);
    sockaddr_in to = BoundAddress(receiver);

    const char datagram[] = "datagram";
    ASSERT_EQ(sendto(sender, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<int>(sizeof(datagram)));
    char buffer[32] = {};
    sockaddr_in from{};
    int fromLength = sizeof(from);
    ASSERT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength),
              static_cast<int>(sizeof(datagram)));
    EXPECT_STREQ(buffer, datagram);
    EXPECT_EQ(fromLength, static_cast<int>(sizeof(from)));
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(from.sin_port, BoundAddress(sender).sin_port);

    // A second datagram, received without asking who sent it.
    ASSERT_EQ(sendto(sender, "x", 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 1);
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, nullptr, nullptr), 1);

    EXPECT_EQ(sendto(sender, "x", 1, 0x4000 /* no such Winsock flag here */, reinterpret_cast<sockaddr*>(&to),
                     sizeof(to)),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEOPNOTSUPP);
}

// Winsock numbers AF_INET6 23; the host does not.
TEST(TovrashWinSock, Ipv6LoopbackUsesWinsockFamily) {
    Sock receiver(AF_INET6, SOCK_DGRAM);
    if (receiver.s == INVALID_SOCKET) GTEST_SKIP() << "no IPv6 here: " << WSAGetLastError();
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    ASSERT_EQ(inet_pton(AF_INET6, "::1", &any.sin6_addr), 1);
    if (bind(receiver, reinterpret_cast<sockaddr*>(&any), sizeof(any)) != 0)
        GTEST_SKIP() << "no IPv6 loopback: " << WSAGetLastError();
    sockaddr_in6 to{};
    int length = sizeof(to);
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(to)));
    EXPECT_EQ(to.sin6_family, AF_INET6);

    Sock sender(AF_INET6, SOCK_DGRAM);
    ASSERT_EQ(sendto(sender, "six", 3, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)), 3);
    char buffer[8];
    sockaddr_in6 from{};
    int fromLength = sizeof(from);
    ASSERT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 3);
    EXPECT_EQ(from.sin6_family, AF_INET6);
    char text[INET6_ADDRSTRLEN];
    ASSERT_NE(inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof(text)), nullptr);
    EXPECT_STREQ(text, "::1");
}

TEST(TovrashWinSock, AddressText) {
    struct Case {
        const char* text;
        ULONG address;  // network order
    };
    for (Case c : {Case{"127.0.0.1", htonl(0x7F000001)}, Case{"192.0.2.200", htonl(0xC00002C8)},
                   Case{"255.255.255.255", INADDR_NONE}, Case{"1.2.3", INADDR_NONE}, Case{"1.2.3.256", INADDR_NONE},
                   Case{"", INADDR_NONE}}) {
        EXPECT_EQ(inet_addr(c.text), c.address) << c.text;
    }
    in_addr address{};
    address.s_addr = htonl(0xC0A80101);
    EXPECT_STREQ(inet_ntoa(address), "192.168.1.1");
    EXPECT_EQ(address.S_un.S_un_b.s_b1, 192);
    EXPECT_EQ(inet_pton(99, "1.2.3.4", &address), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(inet_pton(AF_INET, "nonsense", &address), 0);
    char small[4];
    EXPECT_EQ(inet_ntop(AF_INET, &address, small, sizeof(small)), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// ---- IP helper ------------------------------------------------------------------------------

TEST(TovrashWinSock, AdapterListOfLoopback) {
    IP_ADAPTER_ADDRESSES record;
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, &record, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);

    // Asking first, without a buffer (whatever size is claimed), or with one
    // too small: the size needed comes back, and exactly that much is enough.
    ULONG asked = 0;
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &asked), ERROR_BUFFER_OVERFLOW);
    ASSERT_GE(asked, 520u);
    ASSERT_EQ(asked % 520, 0u);
    ULONG claimed = 1u << 20;
    EXPECT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &claimed), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(claimed, asked);
    ULONG size = 1;
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, &record, &size), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(size, asked);
    std::vector<unsigned char> buffer(size, 0xEE);
    auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    ULONG given = size;
    ASSERT_EQ(GetAdaptersAddresses(AF_INET, 0, nullptr, first, &size), NO_ERROR);
    EXPECT_EQ(size, given);

    int count = 0;
    bool sawLoopback = false;
    for (IP_ADAPTER_ADDRESSES* adapter = first; adapter != nullptr; adapter = adapter->Next) {
        auto* group = reinterpret_cast<unsigned char*>(adapter);
        EXPECT_EQ(group, buffer.data() + 520 * count);
        ASSERT_NE(adapter->FirstUnicastAddress, nullptr);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(adapter->FirstUnicastAddress), group + 440);
        EXPECT_EQ(adapter->FirstUnicastAddress->Next, nullptr);
        EXPECT_EQ(adapter->FirstUnicastAddress->Address.iSockaddrLength, 16);
        auto* address = reinterpret_cast<sockaddr_in*>(adapter->FirstUnicastAddress->Address.lpSockaddr);
        EXPECT_EQ(reinterpret_cast<unsigned char*>(address), group + 504);
        EXPECT_EQ(address->sin_family, AF_INET);
        EXPECT_EQ(adapter->AdapterName, nullptr);
        EXPECT_EQ(adapter->Mtu, 0u);
        if (address->sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
            sawLoopback = true;
            EXPECT_EQ(adapter->IfType, IF_TYPE_SOFTWARE_LOOPBACK);
            EXPECT_EQ(adapter->OperStatus, IfOperStatusUp);
        } else {
            EXPECT_EQ(adapter->IfType, IF_TYPE_GIGABITETHERNET);
        }
        ++count;
    }
    EXPECT_EQ(static_cast<ULONG>(count) * 520, size);
    EXPECT_TRUE(sawLoopback);

    // "All families" takes at least these.
    ULONG allSize = size;
    std::vector<unsigned char> all(allSize);
    ULONG result =
        GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(all.data()), &allSize);
    EXPECT_TRUE(result == NO_ERROR || (result == ERROR_BUFFER_OVERFLOW && allSize > size)) << result;
}

// Linux lists only IPv4 interfaces. An empty list must not be reported as a
// success, which would send the caller walking a buffer nothing was written to.
TEST(TovrashWinSock, AdapterListWithoutMatchIsNoData) {
    std::vector<unsigned char> buffer(4 * 520, 0xEE);
    ULONG size = static_cast<ULONG>(buffer.size());
    EXPECT_EQ(GetAdaptersAddresses(AF_INET6, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                   &size),
              ERROR_NO_DATA);
    EXPECT_EQ(size, buffer.size());
}

TEST(TovrashWinSock, AddressChangeNotificationReturnsAtOnce) {
    HANDLE handle = nullptr;
    EXPECT_EQ(NotifyAddrChange(&handle, nullptr), NO_ERROR);
    EXPECT_EQ(CancelIPChangeNotify(nullptr), TRUE);
}

}  // namespace
