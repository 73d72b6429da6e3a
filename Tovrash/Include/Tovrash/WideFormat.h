#pragma once
// Two-byte printf with an argument list, for code that formats wide text
// through its own variadic wrappers.

#include <cstdarg>
#include <cstddef>

#include "Tovrash/WinTypes.h"

namespace Tovrash {

// Windows conventions: "%s" is two-byte text, "%S" narrow. At most `count`
// units; the text is truncated and terminated when it does not fit. Returns
// the length in units when it is below `count`, else -1.
int tovrash_vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list arguments);

}  // namespace Tovrash
