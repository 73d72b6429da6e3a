#pragma once
// Call stacks as text. Lines take the Mac's back-trace shape,
// "<frame> <image> 0x<address> <symbol> + <offset>", which callers parse for
// the symbol field; glibc writes "image(symbol+offset) [address]" instead.

#include <string>
#include <vector>

namespace platform::system {

// Return addresses of the calling thread, innermost first; at most `capacity`.
int CaptureBacktrace(void** frames, int capacity);
// One line per frame. Frames whose symbol is unknown show the address as symbol.
std::vector<std::string> BacktraceSymbols(void* const* frames, int count);
std::string DescribeFrame(int index, const void* address);

}  // namespace platform::system
