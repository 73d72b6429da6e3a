#include "core/kernel/VoLog.h"

#include "Tovrash/CRT.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinTime.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {

namespace {

constexpr std::size_t c_messageSize = 1024;
constexpr std::size_t c_pathSize = 260;

// Constant-initialised, so logs built by other static initialisers find them.
VoILog* s_traceLog = nullptr;
VoILog* s_assertLog = nullptr;

void publishTrace(VoILog* log) { s_traceLog = log; }
void publishAssert(VoILog* log) { s_assertLog = log; }

std::int64_t ticksPerMillisecond() {
    static const std::int64_t ticks = [] {
        Tovrash::LARGE_INTEGER frequency{};
        Tovrash::QueryPerformanceFrequency(&frequency);
        std::int64_t perMs = frequency.QuadPart / 1000;
        return perMs > 0 ? perMs : 1;
    }();
    return ticks;
}

}  // namespace

// ---- the process-wide logs -----------------------------------------------------------

namespace {
VoGlobalLogHelper<VoLogTrace> s_globalAssertLog(publishAssert);
VoGlobalLogHelper<VoLogTrace> s_globalErrnoLog(voSetGlobalErrnoLog);
VoGlobalLogHelper<VoLogTrace> s_globalTraceLog(publishTrace);
}  // namespace

void voSetGlobalTraceLog(VoILog* log) { s_traceLog = log; }
VoILog* voGetGlobalTraceLog() { return s_traceLog; }
void voSetGlobalAssertLog(VoILog* log) { s_assertLog = log; }
VoILog* voGetGlobalAssertLog() { return s_assertLog; }

void voTrace(const char* format, ...) {
    VoILog* log = s_traceLog;
    if (!log) return;
    va_list arguments;
    va_start(arguments, format);
    log->printArguments("TRACE", format, arguments);
    va_end(arguments);
}

std::int64_t voLogCounterNow() {
    Tovrash::LARGE_INTEGER now{};
    Tovrash::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::uint32_t voLogElapsedMilliseconds(std::int64_t startCounter) {
    return static_cast<std::uint32_t>((voLogCounterNow() - startCounter) / ticksPerMillisecond());
}

bool VoILog::print(const char* tag, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    bool result = printArguments(tag, format, arguments);
    va_end(arguments);
    return result;
}

// ---- file log ---------------------------------------------------------------------------

const char* VoLogFile::m_path = "";

VoLogFile::VoLogFile(bool timeStamps) : m_file(nullptr), m_startCounter(voLogCounterNow()), m_timeStamps(timeStamps) {}

VoLogFile::~VoLogFile() { VoLogFile::close(); }

bool VoLogFile::openPath(const char* path) {
    // "w" replaces an existing file of that name.
    m_file = Tovrash::tovrash_fopen(path, "w");
    return m_file != nullptr;
}

bool VoLogFile::open(const char* name) {
    if (!name) return false;
    if (!close()) return false;
    char path[c_pathSize];
    voStrSprintf(path, sizeof path, "%s%s", m_path, name);
    return openPath(path);
}

bool VoLogFile::close() {
    if (!m_file) return true;
    int result = Tovrash::tovrash_fclose(m_file);
    m_file = nullptr;
    return result == 0;
}

bool VoLogFile::write(const char* text) {
    if (!text || !m_file) return false;
    std::size_t length = voStrSize(text);
    bool ok = Tovrash::tovrash_fwrite(text, 1, length, m_file) == length;
    if (ok) Tovrash::tovrash_fflush(m_file);
    return ok;
}

bool VoLogFile::printArguments(const char* tag, const char* format, va_list arguments) {
    char text[c_messageSize];
    if (m_timeStamps) {
        std::uint32_t ms = voLogElapsedMilliseconds(m_startCounter);
        voStrSprintf(text, sizeof text, "%04u.%03u ", ms / 1000, ms % 1000);
        write(text);
    }
    voStrSprintf(text, sizeof text, "[%s] ", tag ? tag : "");
    write(text);
    text[0] = 0;
    if (format) Tovrash::tovrash_vsnprintf(text, sizeof text, format, arguments);
    text[sizeof text - 1] = 0;  // a long message is cut at 1,023 characters
    write(text);
    return true;
}

// ---- log in a "logs" folder -------------------------------------------------------------

VoLogWin::VoLogWin() : VoLogFile(false) {}

bool VoLogWin::open(const char* name, const char* folder) {
    if (!name) return false;
    if (!close()) return false;
    char logs[c_pathSize];
    char path[c_pathSize];
    if (folder) {
        voStrSprintf(logs, sizeof logs, "%s\\logs", folder);
        voStrSprintf(path, sizeof path, "%s\\logs\\%s", folder, name);
    } else {
        char documents[c_pathSize];
        // Without a documents folder there is nowhere to put the log.
        if (Tovrash::SHGetFolderPathA(nullptr, Tovrash::CSIDL_PERSONAL, nullptr, 0, documents) != Tovrash::S_OK)
            return false;
        char product[c_pathSize];
        voStrSprintf(product, sizeof product, "%s\\Quendarloft", documents);
        Tovrash::CreateDirectoryA(product, nullptr);
        voStrSprintf(logs, sizeof logs, "%s\\Quendarloft\\logs", documents);
        voStrSprintf(path, sizeof path, "%s\\Quendarloft\\logs\\%s", documents, name);
    }
    // An existing folder is no error; failures show at the open.
    Tovrash::CreateDirectoryA(logs, nullptr);
    return openPath(path);
}

bool VoLogWin::printPlain(const char* format, ...) {
    char text[c_messageSize];
    text[0] = 0;
    va_list arguments;
    va_start(arguments, format);
    voStrSprintfArgs(text, sizeof text, format, arguments);
    va_end(arguments);
    return write(text);
}

bool VoLogWin::printBuffer(const void* bytes, std::size_t size) {
    if (!m_file) return false;
    bool ok = Tovrash::tovrash_fwrite(bytes, 1, size, m_file) == size;
    Tovrash::tovrash_fflush(m_file);
    return ok;
}

// ---- trace log ----------------------------------------------------------------------------

VoLogTrace::VoLogTrace(bool timeStamps) : m_startCounter(voLogCounterNow()), m_timeStamps(timeStamps) {}

bool VoLogTrace::open(const char* name) {
    print("TRACE", "Log %s Started", name ? name : "");
    lineReturn();
    return true;
}

bool VoLogTrace::close() {
    print("TRACE", "Log Closed");
    lineReturn();
    return true;
}

bool VoLogTrace::printArguments(const char*, const char*, va_list) { return true; }

bool VoLogTrace::write(const char* text) {
    voTrace("%s", text ? text : "");
    return true;
}

}  // namespace vorn
