#pragma once
// The porting layer's log: printf-style messages with a channel, a priority
// and a source place become one decorated line, written to any mix of
// standard output, a log file, the system log and a remote log viewer.
//
// Line: "[hh:mm:ss:uuuuuu] <thread tag> <letter>: <file>:<line>, <message>".

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "Dizi/NMutex.h"
#include "Dizi/NString.h"

using LogPriority = std::int32_t;
using LogChannel = std::uint32_t;

enum : LogPriority {
    kLogPriorityInfo = 0,
    kLogPriorityDebug = 1,
    kLogPriorityWarning = 2,
    kLogPriorityError = 3,
    kLogPriorityUnimplemented = 4,
};

enum : unsigned int {
    kLogOutputStdout = 1,
    kLogOutputFile = 2,
    kLogOutputSyslog = 4,
    kLogOutputRemote = 8,
};

class COskelLog {
public:
    static constexpr unsigned int kNumChannels = 600;
    static constexpr std::size_t kLineBufferSize = 204800;
    // Channel minimum that lets nothing through.
    static constexpr LogPriority kChannelClosed = 99;

    explicit COskelLog(unsigned int outputs);
    virtual ~COskelLog();

    COskelLog(const COskelLog&) = delete;
    COskelLog& operator=(const COskelLog&) = delete;

    // The process-wide log, made on first use with no outputs; never destroyed.
    static COskelLog* GetDebugLog();

    void SetLogOutputs(unsigned int outputs);
    unsigned int GetLogOutputs() const;
    bool IsLogOutputVisible(unsigned int channel, LogPriority priority) const;

    void LogString(unsigned int channel, LogPriority priority, char const* file, char const* function,
                   unsigned int line, char const* format, va_list args);
    // The same with the arguments inline.
    void Log(unsigned int channel, LogPriority priority, char const* file, char const* function,
             unsigned int line, char const* format, ...);

    // Settings the log itself only sets at construction (nothing in the
    // porting layer changes them; tools and tests may).
    // Thread tag: 0 none, else the thread ID; bit 2 adds the thread's name,
    // 3 puts ":" between them.
    void SetThreadTagMode(unsigned int mode);
    void SetFlushEachLine(bool flush);
    void SetDecorate(bool decorate);
    // A line is written only when its channel's minimum is at most its priority.
    void SetChannelMinimumPriority(unsigned int channel, LogPriority minimum);
    LogPriority GetChannelMinimumPriority(unsigned int channel) const;
    // Only lines matching the (extended) regular expression are written; an
    // empty pattern removes the filter. False when the pattern does not compile
    // (the filter is then unchanged).
    bool SetFilter(char const* pattern);

    static bool ShouldShowColor();
    const char* GetNewlineStr() const;

    // The folder of the porting layer's log files:
    // <application support>/Oskel/Oskel_Debug/<process name>.
    static NString GetFileLogDir();
    static NString GetAppNameFromOS();
    // Where the log file is (or would be) written: "<process name> log.txt"
    // inside GetFileLogDir().
    static NString GetLogFilePath();

    static NString GetHexDump(unsigned int size, void const* data, char prefix, bool bare);
    static NString GetHexLine(unsigned char const* data, unsigned int offset, char prefix, unsigned int count,
                              unsigned int filler, bool bare);

    // Adjusts a requested output mask: with the remote viewer running, asking
    // for it turns every other output off.
    static unsigned int GetRemoteLogOutputs(unsigned int outputs);

private:
    void DoLogString(const char* line, LogPriority priority, char const* file, char const* function,
                     unsigned int lineNumber, std::size_t prefixLength);
    void ConsoleLogString(const char* line, LogPriority priority);
    void FileInitialise();
    void SyslogInitialise();
    void SyslogFlush();
    void SyslogTerminate();
    void SyslogLogString(const char* line);
    void RemoteLogInitialise();
    void RemoteLogFlush();
    void RemoteLogTerminate();
    void RemoteLogLogString(const char* message, LogPriority priority, char const* file, char const* function,
                            unsigned int line);
    std::size_t BuildPrefix(LogPriority priority, char const* file, unsigned int line);

    struct Filter;

    // Read without the mutex by the visibility test.
    std::atomic<unsigned int> mOutputs{0};
    unsigned int mThreadTagMode = 1;
    bool mFlushEachLine = true;
    bool mDecorate = true;
    NString mAppName;
    mutable NMutex mMutex;
    std::atomic<LogPriority> mChannelMinimum[kNumChannels];
    std::FILE* mFile = nullptr;
    std::unique_ptr<Filter> mFilter;
    std::time_t mLocalTimeSecond = -1;
    std::tm mLocalTime{};
    // Each line is built here; no allocation for a line without "%S".
    char mLineBuffer[kLineBufferSize];
};
