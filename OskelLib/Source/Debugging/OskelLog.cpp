#include "Debugging/OskelLog.h"

#include "System/StandardFolders.h"

#include <pwd.h>
#include <regex.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "Carbon/Text/CString.h"
#include "Debugging/OskelRemoteLog.h"
#include "Dizi/NThread.h"
#include "System/Errno.h"

namespace {

constexpr char kPriorityChars[] = "IDWEU";
constexpr const char* kPriorityTags[] = {"Info", "Debug", "Warning", "Error", "Unimplemented"};
constexpr const char* kPriorityColors[] = {"\033[37m", "\033[32m", "\033[33m", "\033[1;31m", "\033[36m"};
constexpr const char* kColorReset = "\033[0m";
constexpr const char* kLogFileName = "%@ log.txt";
constexpr const char* kFormatFailedText = "vsnprintf returned negative, is there an error in formating parameters?\n";

bool IsKnownPriority(LogPriority priority) { return priority >= 0 && priority <= 4; }

// The file's name after its last '/', else after its last '\'; "UNKNOWN"
// without either or with nothing behind it.
const char* SourceFileName(const char* file) {
    if (file == nullptr) return "UNKNOWN";
    const char* slash = std::strrchr(file, '/');
    if (slash == nullptr) slash = std::strrchr(file, '\\');
    if (slash == nullptr || slash[1] == '\0') return "UNKNOWN";
    return slash + 1;
}

// The user's application-support folder.
std::string ApplicationSupportFolder() {
    const std::string folder = platform::system::XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
    return folder.empty() ? "/tmp/.local/share" : folder;
}

}  // namespace

struct COskelLog::Filter {
    regex_t expression{};
    bool compiled = false;
    ~Filter() {
        if (compiled) regfree(&expression);
    }
};

COskelLog::COskelLog(unsigned int outputs) : mAppName(GetAppNameFromOS()) {
    NMutexLock lock(mMutex);
    mLineBuffer[0] = '\0';
    for (auto& minimum : mChannelMinimum) minimum.store(kChannelClosed, std::memory_order_relaxed);
    mChannelMinimum[0].store(kLogPriorityInfo, std::memory_order_relaxed);
    SetLogOutputs(outputs);
}

COskelLog::~COskelLog() {
    NMutexLock lock(mMutex);
    SetLogOutputs(0);
    mFilter.reset();
}

COskelLog* COskelLog::GetDebugLog() {
    static COskelLog* sDebugLog = new COskelLog(0);
    return sDebugLog;
}

unsigned int COskelLog::GetRemoteLogOutputs(unsigned int outputs) {
    if ((outputs & kLogOutputRemote) && COskelRemoteLogClient::Get().IsViewerRunning()) return kLogOutputRemote;
    return outputs;
}

void COskelLog::SetLogOutputs(unsigned int requested) {
    NMutexLock lock(mMutex);
    const unsigned int outputs = GetRemoteLogOutputs(requested);
    const unsigned int before = mOutputs.load(std::memory_order_relaxed);
    const unsigned int turnedOff = before & ~outputs;
    const unsigned int turnedOn = outputs & ~before;

    if (turnedOff & kLogOutputStdout) std::fflush(stdout);
    if (turnedOff & kLogOutputFile) {
        if (mFile) std::fclose(mFile);
        mFile = nullptr;
    }
    if (turnedOff & kLogOutputSyslog) SyslogTerminate();
    if (turnedOff & kLogOutputRemote) RemoteLogTerminate();

    if (turnedOn & kLogOutputFile) FileInitialise();
    if (turnedOn & kLogOutputSyslog) SyslogInitialise();
    if (turnedOn & kLogOutputRemote) RemoteLogInitialise();

    mOutputs.store(outputs, std::memory_order_relaxed);
}

unsigned int COskelLog::GetLogOutputs() const { return mOutputs.load(std::memory_order_relaxed); }

bool COskelLog::IsLogOutputVisible(unsigned int channel, LogPriority priority) const {
    return channel < kNumChannels && mOutputs.load(std::memory_order_relaxed) != 0 &&
           priority >= mChannelMinimum[channel].load(std::memory_order_relaxed);
}

void COskelLog::SetThreadTagMode(unsigned int mode) {
    NMutexLock lock(mMutex);
    mThreadTagMode = mode;
}

void COskelLog::SetFlushEachLine(bool flush) {
    NMutexLock lock(mMutex);
    mFlushEachLine = flush;
}

void COskelLog::SetDecorate(bool decorate) {
    NMutexLock lock(mMutex);
    mDecorate = decorate;
}

void COskelLog::SetChannelMinimumPriority(unsigned int channel, LogPriority minimum) {
    if (channel < kNumChannels) mChannelMinimum[channel].store(minimum, std::memory_order_relaxed);
}

LogPriority COskelLog::GetChannelMinimumPriority(unsigned int channel) const {
    return channel < kNumChannels ? mChannelMinimum[channel].load(std::memory_order_relaxed) : kChannelClosed;
}

bool COskelLog::SetFilter(char const* pattern) {
    std::unique_ptr<Filter> filter;
    if (pattern && pattern[0]) {
        filter = std::make_unique<Filter>();
        if (regcomp(&filter->expression, pattern, REG_EXTENDED | REG_NOSUB) != 0) return false;
        filter->compiled = true;
    }
    NMutexLock lock(mMutex);
    mFilter = std::move(filter);
    return true;
}

bool COskelLog::ShouldShowColor() {
    static const bool sShowColor = [] {
        const char* value = std::getenv("OSKEL_LOG_COLOR");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return sShowColor;
}

const char* COskelLog::GetNewlineStr() const { return mDecorate ? "\n" : ""; }

NString COskelLog::GetAppNameFromOS() { return NString(program_invocation_short_name); }

NString COskelLog::GetFileLogDir() {
    return NString(ApplicationSupportFolder() + "/Oskel/Oskel_Debug/" + GetAppNameFromOS().GetString());
}

NString COskelLog::GetLogFilePath() {
    std::string name = kLogFileName;
    name.replace(name.find("%@"), 2, GetAppNameFromOS().GetString());
    return NString(GetFileLogDir().GetString() + "/" + name);
}

void COskelLog::FileInitialise() {
    NMutexLock lock(mMutex);
    namespace fs = std::filesystem;
    const fs::path folder(GetFileLogDir().GetString());
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        if (error) {
            // The Mac reports BSD errno numbers.
            std::fprintf(stderr, "COskelLog::FileInitialise error: %d",
                         platform::system::ToBsdErrno(error.value()));
        }
    }
    if (!fs::is_directory(folder, error)) return;
    std::string name = kLogFileName;
    name.replace(name.find("%@"), 2, mAppName.GetString());
    // Text mode; an existing file starts again empty.
    mFile = std::fopen((folder / name).c_str(), "wt");
}

void COskelLog::SyslogInitialise() {}
void COskelLog::SyslogFlush() {}
void COskelLog::SyslogTerminate() {}

void COskelLog::SyslogLogString(const char* line) { ::syslog(LOG_NOTICE, "%s%s", line, GetNewlineStr()); }

void COskelLog::RemoteLogInitialise() {}
void COskelLog::RemoteLogFlush() {}
void COskelLog::RemoteLogTerminate() {}

void COskelLog::RemoteLogLogString(const char* message, LogPriority priority, char const* file, char const* function,
                                   unsigned int line) {
    const char* tag = IsKnownPriority(priority) ? kPriorityTags[priority] : " ";
    COskelRemoteLogClient::Get().LogMessage(file, line, function, tag, 0, message);
}

void COskelLog::ConsoleLogString(const char* line, LogPriority priority) {
    const bool color = ShouldShowColor() && IsKnownPriority(priority);
    std::fprintf(stdout, "%s%s%s%s", color ? kPriorityColors[priority] : "", line, color ? kColorReset : "",
                 GetNewlineStr());
}

void COskelLog::DoLogString(const char* line, LogPriority priority, char const* file, char const* function,
                            unsigned int lineNumber, std::size_t prefixLength) {
    if (mFilter && regexec(&mFilter->expression, line, 0, nullptr, 0) != 0) return;
    const unsigned int outputs = mOutputs.load(std::memory_order_relaxed);
    if (outputs & kLogOutputStdout) ConsoleLogString(line, priority);
    if ((outputs & kLogOutputFile) && mFile) {
        std::fputs(line, mFile);
        if (mDecorate) std::fputc('\n', mFile);
    }
    if (outputs & kLogOutputSyslog) SyslogLogString(line);
    if (outputs & kLogOutputRemote) RemoteLogLogString(line + prefixLength, priority, file, function, lineNumber);
}

std::size_t COskelLog::BuildPrefix(LogPriority priority, char const* file, unsigned int line) {
    char tag[160];
    tag[0] = '\0';
    if (mThreadTagMode != 0) {
        const std::string name = (mThreadTagMode & 2) ? NThread::GetName().GetString() : std::string();
        std::snprintf(tag, sizeof(tag), "%lX%s%s", static_cast<unsigned long>(NThread::GetID()),
                      mThreadTagMode == 3 ? ":" : "", name.c_str());
    }
    const char letter = IsKnownPriority(priority) ? kPriorityChars[priority] : '?';

    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    if (now.tv_sec != mLocalTimeSecond) {
        // Local time changes its fields once a second; the conversion is dear.
        localtime_r(&now.tv_sec, &mLocalTime);
        mLocalTimeSecond = now.tv_sec;
    }

    // "[%02d:%02d:%02d:%06ld] %s %c: " then "%s:%d, " in one pass.
    const int n = std::snprintf(mLineBuffer, kLineBufferSize, "[%02d:%02d:%02d:%06ld] %s %c: %s:%d, ",
                                mLocalTime.tm_hour, mLocalTime.tm_min, mLocalTime.tm_sec, long(now.tv_nsec / 1000),
                                tag, letter, SourceFileName(file), int(line));
    return n < 0 ? 0 : std::min(std::size_t(n), kLineBufferSize - 1);
}

void COskelLog::LogString(unsigned int channel, LogPriority priority, char const* file, char const* function,
                          unsigned int line, char const* format, va_list args) {
    NMutexLock lock(mMutex);
    if (!IsLogOutputVisible(channel, priority)) return;
    if (format == nullptr) format = "";

    const std::size_t prefixLength = mDecorate ? BuildPrefix(priority, file, line) : 0;
    // The line, prefix included, never exceeds kLineBufferSize - 1 bytes.
    const std::size_t room = kLineBufferSize - 1 - prefixLength;
    char* const message = mLineBuffer + prefixLength;
    std::size_t messageLength = 0;

    if (std::strstr(format, "%S") != nullptr) {
        CString text;
        text.VFormat(CString(format, -2, kCFStringEncodingUTF8), args);
        const char* utf8 = text.GetUTF8();
        messageLength = std::min(std::strlen(utf8), room);
        std::memcpy(message, utf8, messageLength);
        message[messageLength] = '\0';
    } else {
        message[0] = '\0';
        const int n = std::vsnprintf(message, room + 1, format, args);
        if (n < 0) {
            DoLogString(kFormatFailedText, kLogPriorityError, file, function, line, 0);
            messageLength = strnlen(message, room);  // what was formatted before the failure
            message[messageLength] = '\0';
        } else {
            messageLength = std::min(std::size_t(n), room);
        }
    }

    std::size_t length = prefixLength + messageLength;
    if (mDecorate) {
        const char* newline = static_cast<const char*>(std::memchr(message, '\n', messageLength));
        if (newline != nullptr && newline != mLineBuffer + length - 1) {
            // A multi-line message starts on its own line.
            if (prefixLength > 0) mLineBuffer[prefixLength - 1] = '\n';
        } else if (length > 0 && mLineBuffer[length - 1] == '\n') {
            --length;  // every output ends the line itself
        }
    }
    mLineBuffer[length] = '\0';

    DoLogString(mLineBuffer, priority, file, function, line, prefixLength);

    if (mFlushEachLine) {
        const unsigned int outputs = mOutputs.load(std::memory_order_relaxed);
        if (outputs & kLogOutputStdout) std::fflush(stdout);
        if ((outputs & kLogOutputFile) && mFile) std::fflush(mFile);
        SyslogFlush();
        RemoteLogFlush();
    }
}

void COskelLog::Log(unsigned int channel, LogPriority priority, char const* file, char const* function,
                    unsigned int line, char const* format, ...) {
    va_list args;
    va_start(args, format);
    LogString(channel, priority, file, function, line, format, args);
    va_end(args);
}

NString COskelLog::GetHexLine(unsigned char const* data, unsigned int offset, char prefix, unsigned int count,
                              unsigned int filler, bool bare) {
    std::string out;
    char cell[16];
    if (!bare) {
        if (prefix != '\0') {
            out += prefix;
            out += ' ';
        }
        std::snprintf(cell, sizeof(cell), "%.8X ", offset);
        out += cell;
    }
    const unsigned int positions = count + filler;
    for (unsigned int i = 0; i < positions; ++i) {
        if (i % 4 == 0) out += ' ';
        if (i < count) {
            std::snprintf(cell, sizeof(cell), "%.2X ", data[offset + i]);
            out += cell;
        } else {
            out += "   ";
        }
    }
    if (!bare) {
        out += ' ';
        for (unsigned int i = 0; i < positions; ++i) {
            if (i < count) {
                const unsigned char byte = data[offset + i];
                out += (byte >= 0x20 && byte <= 0x7E) ? char(byte) : '.';
            } else {
                out += ' ';
            }
        }
    }
    out += '\n';
    return NString(std::move(out));
}

NString COskelLog::GetHexDump(unsigned int size, void const* data, char prefix, bool bare) {
    std::string out;
    const auto* bytes = static_cast<unsigned char const*>(data);
    for (unsigned long long offset = 0; offset < size; offset += 16) {
        const unsigned int count = unsigned(std::min<unsigned long long>(16, size - offset));
        out += GetHexLine(bytes, unsigned(offset), prefix, count, 16 - count, bare).GetString();
    }
    return NString(std::move(out));
}
