#pragma once
// The engine's noisy failure paths: a boxed error report with a message box,
// the assertion callback slot, and the two ways of ending the process.

#include <cstdint>

namespace vorn {

// printf-style; reports to the assertion log (or the debugger output) and
// shows an error box captioned "Vorn Error". Returns the box's answer.
int voError(const char* format, ...);

using VoAssertCallback = std::uint32_t (*)(const char* expression, const char* file, std::int32_t line,
                                           const char* message, bool fatal, const char* function);
// Exchanges the process-wide assertion callback atomically; gives the previous one.
VoAssertCallback voAssertSetCB(VoAssertCallback callback);

// Ends the process normally (exit handlers run).
[[noreturn]] void voExit(int status);
// Ends the process at once, abnormally, without exit handlers.
[[noreturn]] void voKill();

}  // namespace vorn
