#include "ZNDX/Core/PPrintf.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "Tovrash/CRT.h"
#include "Tovrash/WinNls.h"
#include "Tovrash/WinSysInfo.h"

namespace ZNDX {

namespace {

constexpr std::size_t kPrintBuffer = 16384;

PPrintfCallback& defaultCallback() {
    static PPrintfCallback s_default;
    return s_default;
}

// Set once at start-up and read from any thread.
std::atomic<PPrintfCallback*>& currentCallback() {
    static std::atomic<PPrintfCallback*> s_current{&defaultCallback()};
    return s_current;
}

void format(char* buffer, std::size_t size, const char* text, va_list arguments) {
    buffer[0] = '\0';
    Tovrash::tovrash_vsnprintf(buffer, size, text, arguments);
    buffer[size - 1] = '\0';
}

}  // namespace

void PPrintfCallback::printPrintf(const char* text) { Tovrash::OutputDebugStringA(text); }

void ZNDX_PRINTF(const char* text, ...) {
    char buffer[kPrintBuffer];
    va_list arguments;
    va_start(arguments, text);
    format(buffer, sizeof buffer, text, arguments);
    va_end(arguments);
    currentCallback().load(std::memory_order_acquire)->printPrintf(buffer);
}

bool ZNDXAssertFailed(const char* text, ...) {
    char buffer[kPrintBuffer + 1];
    va_list arguments;
    va_start(arguments, text);
    format(buffer, kPrintBuffer, text, arguments);
    va_end(arguments);
    std::strcat(buffer, "\n");
    ZNDX_PRINTF("%s", buffer);
    Tovrash::DebugBreak();
    return true;
}

void ZNDXSetPrintfCallback(PPrintfCallback& callback) {
    currentCallback().store(&callback, std::memory_order_release);
}

PPrintfCallback& ZNDXGetPrintfCallback() { return *currentCallback().load(std::memory_order_acquire); }

}  // namespace ZNDX
