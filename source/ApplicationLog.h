#pragma once
// The application's lines on channel "APP" of the global log, and the way a
// failed start ends the process.

namespace TZK4 {

// Prints on channel "APP" when the entry function made a global log.
void appLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Same, on another channel.
void appLogChannel(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A refused or failed start: status 1, so that a failure never reads as success.
[[noreturn]] void appFail();

}  // namespace TZK4
