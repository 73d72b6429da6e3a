#pragma once
// The emulation's printf formatter with the Windows run-time conventions.

#include <cstdarg>
#include <cstddef>

namespace Tovrash {

// Writes at most `size` bytes (a terminator only when room is left) and
// returns the full length of the output, or -1 for a null template or an
// unsupported conversion. A null buffer only counts.
int PrintfHelper(char* buffer, std::size_t size, const char* format, va_list arguments);

}  // namespace Tovrash
