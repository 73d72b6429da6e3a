#pragma once
// The host's BSD socket calls, taking Winsock's numbering and record layouts
// (families, levels, options, message flags, 16-bit-family addresses) and
// translating them for Linux. Kept apart from the Winsock side because the
// host headers define the same names as macros.
//
// Every call returns -1 with errno (Linux numbering) set on failure.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tovrash::bsd {

int Socket(int family, int type, int protocol);
int Accept(int s, void* address, int* length);
int Connect(int s, const void* address, int length);
int Bind(int s, const void* address, int length);
int Listen(int s, int backlog);
int Shutdown(int s, int how);
int Close(int s);
// Never raises SIGPIPE; `address` may be null.
long SendTo(int s, const void* buffer, std::size_t length, int flags, const void* address, int addressLength);
// `address` and `addressLength` may be null.
long RecvFrom(int s, void* buffer, std::size_t length, int flags, void* address, int* addressLength);
int SetOption(int s, int level, int option, const void* value, int length);
int GetOption(int s, int level, int option, void* value, int* length);
int GetName(int s, void* address, int* length, bool peer);

int SetNonBlocking(int s, bool on);
int BytesReadable(int s, std::uint32_t* count);
int AtMark(int s, std::uint32_t* atMark);

// The Winsock code of a host errno: 10000 + its BSD number, 0 for none.
int WinsockError(int linuxErrno);
bool IsWouldBlock(int linuxErrno);
bool IsInProgress(int linuxErrno);

struct Interface {
    unsigned char address[16];  // Winsock layout (16-bit family first)
    bool loopback;
    bool up;
};
// The host's interfaces with an address of `family` (Winsock number; 0 for
// all). False when the list cannot be read.
bool ListInterfaces(int family, std::vector<Interface>& out);

// 1, 0 (malformed) or -1 (unknown family, errno EAFNOSUPPORT).
int ParseAddress(int family, const char* text, void* address);
// False with errno EAFNOSUPPORT or ENOSPC.
bool FormatAddress(int family, const void* address, char* buffer, std::size_t size);

}  // namespace Tovrash::bsd
