#pragma once
// Shared between the date, time-zone and formatter sources of the stand-in.

#include <cmath>
#include <cstdint>
#include <string>

#include "CFTimeZoneRules.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFString.h"

namespace cftz {

inline constexpr std::int64_t kUnixToAbsolute = 978307200;

// Whole seconds since 1970 of an absolute time, rounded down; non-finite and
// absurd values are pinned so the calendar code never overflows.
inline std::int64_t UnixSeconds(CFAbsoluteTime at) {
    if (std::isnan(at)) return kUnixToAbsolute;
    constexpr double kLimit = 1e15;  // some 30 million years
    if (at > kLimit) at = kLimit;
    if (at < -kLimit) at = -kLimit;
    return static_cast<std::int64_t>(std::floor(at)) + kUnixToAbsolute;
}

// The rules of a zone object; a null zone means GMT.
const Zone& ZoneOf(CFTimeZoneRef tz);

// UTF-8 text of a CoreFoundation string ("" for null).
std::string Utf8Of(CFStringRef s);
CFStringRef CreateUtf8String(CFAllocatorRef allocator, const std::string& text);

}  // namespace cftz
