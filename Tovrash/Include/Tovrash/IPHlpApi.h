#pragma once
// The IP helper functions the game calls: the adapter list and address-change
// notification.

#include "Tovrash/Unknwn.h"
#include "Tovrash/WinSock2.h"

namespace Tovrash {

inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_NO_DATA = 232;

inline constexpr ULONG IF_TYPE_ETHERNET_CSMACD = 6;
inline constexpr ULONG IF_TYPE_SOFTWARE_LOOPBACK = 24;
inline constexpr ULONG IF_TYPE_GIGABITETHERNET = 117;

enum IF_OPER_STATUS : int {
    IfOperStatusUp = 1,
    IfOperStatusDown = 2,
    IfOperStatusTesting = 3,
    IfOperStatusUnknown = 4,
    IfOperStatusDormant = 5,
    IfOperStatusNotPresent = 6,
    IfOperStatusLowerLayerDown = 7,
};

inline constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;
inline constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x0002;
inline constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x0004;
inline constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
inline constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;
inline constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;

inline constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;
inline constexpr int MAX_DHCPV6_DUID_LENGTH = 130;

struct IP_ADAPTER_UNICAST_ADDRESS {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD Flags;
        };
    };
    IP_ADAPTER_UNICAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
    int PrefixOrigin;
    int SuffixOrigin;
    int DadState;
    ULONG ValidLifetime;
    ULONG PreferredLifetime;
    ULONG LeaseLifetime;
    UINT8 OnLinkPrefixLength;
};
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 64, "IP helper unicast record");
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;

// The adapter record up to Dhcpv6Iaid (the form without the DNS-suffix list).
struct IP_ADAPTER_ADDRESSES {
    union {
        ULONGLONG Alignment;
        struct {
            ULONG Length;
            DWORD IfIndex;
        };
    };
    IP_ADAPTER_ADDRESSES* Next;
    CHAR* AdapterName;
    PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
    void* FirstAnycastAddress;
    void* FirstMulticastAddress;
    void* FirstDnsServerAddress;
    WCHAR* DnsSuffix;
    WCHAR* Description;
    WCHAR* FriendlyName;
    BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
    ULONG PhysicalAddressLength;
    ULONG Flags;
    ULONG Mtu;
    ULONG IfType;
    IF_OPER_STATUS OperStatus;
    DWORD Ipv6IfIndex;
    ULONG ZoneIndices[16];
    void* FirstPrefix;
    ULONGLONG TransmitLinkSpeed;
    ULONGLONG ReceiveLinkSpeed;
    void* FirstWinsServerAddress;
    void* FirstGatewayAddress;
    ULONG Ipv4Metric;
    ULONG Ipv6Metric;
    ULONGLONG Luid;
    SOCKET_ADDRESS Dhcpv4Server;
    ULONG CompartmentId;
    GUID NetworkGuid;
    int ConnectionType;
    int TunnelType;
    SOCKET_ADDRESS Dhcpv6Server;
    BYTE Dhcpv6ClientDuid[MAX_DHCPV6_DUID_LENGTH];
    ULONG Dhcpv6ClientDuidLength;
    ULONG Dhcpv6Iaid;
};
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 440, "IP helper adapter record");
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;

// Each adapter takes 520 bytes of the buffer: its record, one unicast record
// and a 16-byte copy of the address. Only the list links, IfType, OperStatus
// and the unicast address are filled. A buffer too small for every adapter
// of the family gives ERROR_BUFFER_OVERFLOW with the size needed in *size;
// no adapter of the family gives ERROR_NO_DATA (the buffer holds no list);
// a null buffer or size gives ERROR_INVALID_PARAMETER. The host lists only
// its IPv4 interfaces.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                           PULONG size);

// There is no address-change notification: NO_ERROR at once. The
// OVERLAPPED record is taken as an untyped pointer (it is not looked at).
DWORD NotifyAddrChange(PHANDLE handle, LPVOID overlapped);
BOOL CancelIPChangeNotify(LPVOID overlapped);

}  // namespace Tovrash
