#pragma once
// Reads socket options straight from the host, past the Winsock layer, so a
// test can see what a Winsock call really changed. Kept apart because the
// host headers define the Winsock names as macros.

namespace tovrash_test {

enum class HostOption {
    kIpTransparent,       // Linux IP_TRANSPARENT (19 at IPPROTO_IP)
    kIpMinTtl,            // Linux IP_MINTTL (21 at IPPROTO_IP)
    kIpv6MulticastLoop,   // Linux IPV6_MULTICAST_LOOP (19 at IPPROTO_IPV6)
    kTcpCork,             // Linux TCP_CORK (3 at IPPROTO_TCP)
    kUdpCork,             // Linux UDP_CORK (1 at IPPROTO_UDP)
    kSocketPriority,      // Linux SO_PRIORITY (12 at SOL_SOCKET)
};

// The option's integer value, or -1 when the host will not tell it.
int ReadHostOption(int socket, HostOption option);

}  // namespace tovrash_test
