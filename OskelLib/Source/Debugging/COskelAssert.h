#pragma once
// The porting layer's one entry for assertion and log messages. The first
// argument is a message kind (0 error, 1 warning, 2 debug, 3 information,
// 4 not implemented, all on channel 0) or, from 5 on, a channel number
// logged as an error.

#include <cstdint>
#include <map>

using FAssertAction = std::int32_t;

enum : FAssertAction {
    kAssertActionContinue = 0,
    kAssertActionIgnore = 1,
    kAssertActionIgnoreAll = 2,
    kAssertActionDebug = 3,
    kAssertActionQuit = 4,
};

void COskelAssert_Log(int kind, char const* file, char const* function, int line, char const* format, ...)
    __attribute__((format(printf, 5, 6)));

// The interactive assertion alert: off until switched on; the answer last
// given for each assertion (Adler-32 of the file name and the line).
extern bool sAssertsVisible;
extern std::map<std::uint32_t, FAssertAction> sAssertActions;
