#include "Text/OskelWideChar2.h"
#include "Tovrash/WideFormat.h"

namespace Tovrash {

int tovrash_vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list arguments) {
    if (!buffer || count == 0) return -1;
    return oskel_vsnwprintf_2(buffer, static_cast<unsigned long>(count), format, arguments);
}

}  // namespace Tovrash
