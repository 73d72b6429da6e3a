#include "HostSocketOptions.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <netinet/udp.h>
#include <sys/socket.h>

namespace tovrash_test {

int ReadHostOption(int socket, HostOption option) {
    int level = 0, name = 0;
    switch (option) {
    case HostOption::kIpTransparent: level = IPPROTO_IP, name = IP_TRANSPARENT; break;
    case HostOption::kIpMinTtl: level = IPPROTO_IP, name = IP_MINTTL; break;
    case HostOption::kIpv6MulticastLoop: level = IPPROTO_IPV6, name = IPV6_MULTICAST_LOOP; break;
    case HostOption::kTcpCork: level = IPPROTO_TCP, name = TCP_CORK; break;
    case HostOption::kUdpCork: level = IPPROTO_UDP, name = UDP_CORK; break;
    case HostOption::kSocketPriority: level = SOL_SOCKET, name = SO_PRIORITY; break;
    }
    int value = 0;
    socklen_t length = sizeof(value);
    return getsockopt(socket, level, name, &value, &length) == 0 ? value : -1;
}

}  // namespace tovrash_test
