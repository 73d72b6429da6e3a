#include "core/kernel/VoError.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>

#include "TovrashWindows.h"
#include "core/kernel/VoLog.h"

namespace vorn {

namespace {

std::atomic<VoAssertCallback> s_assertCallback{nullptr};

constexpr const char kOpeningRule[] = "\n--- Vorn Error ----------------------------------------------------\n";
constexpr const char kClosingRule[] = "\n-------------------------------------------------------------------\n";

}  // namespace

int voError(const char* format, ...) {
    // A message too long for the buffer keeps its first 1,023 characters.
    char message[1024] = {};
    va_list arguments;
    va_start(arguments, format);
    Tovrash::tovrash_vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    message[sizeof message - 1] = '\0';

    if (VoILog* log = voGetGlobalAssertLog()) {
        log->print("ERROR",
                   "\n--- Vorn Error ----------------------------------------------------\n%s\n"
                   "-------------------------------------------------------------------\n",
                   message);
    } else {
        Tovrash::OutputDebugStringA(kOpeningRule);
        Tovrash::OutputDebugStringA(message);
        Tovrash::OutputDebugStringA(kClosingRule);
    }
    return Tovrash::MessageBoxA(nullptr, message, "Vorn Error", Tovrash::MB_OK | Tovrash::MB_ICONERROR);
}

VoAssertCallback voAssertSetCB(VoAssertCallback callback) { return s_assertCallback.exchange(callback); }

void voExit(int status) { std::exit(status); }

void voKill() { std::abort(); }

}  // namespace vorn
