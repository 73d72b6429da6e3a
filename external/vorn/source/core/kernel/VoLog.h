#pragma once
// The engine's log interface and its three implementations: a time-stamped,
// tagged text file, the same placed in a "logs" folder, and the trace log
// (which produces no output here). No log takes a lock: an entry is up to
// three flushed writes, so entries of different threads can interleave.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Tovrash/Stdio.h"

namespace vorn {

class VoILog {
public:
    virtual ~VoILog() = default;
    virtual bool open(const char* name) = 0;
    virtual bool close() = 0;
    virtual bool print(const char* tag, const char* format, ...);
    virtual bool printArguments(const char* tag, const char* format, va_list arguments) = 0;
    virtual bool write(const char* text) = 0;
    virtual bool lineReturn() { return write("\n"); }
};

// Each entry: "%04u.%03u " seconds and milliseconds since construction (when
// time stamps are on), "[tag] ", then the message cut at 1,023 characters.
// No line end is added. Every write is flushed at once.
class VoLogFile : public VoILog {
public:
    // Prefix put in front of every name given to open; empty.
    static const char* m_path;

    explicit VoLogFile(bool timeStamps);
    ~VoLogFile() override;
    VoLogFile(const VoLogFile&) = delete;
    VoLogFile& operator=(const VoLogFile&) = delete;

    // Creates (or replaces) the file; closes any open one first.
    bool open(const char* name) override;
    bool close() override;
    bool printArguments(const char* tag, const char* format, va_list arguments) override;
    bool write(const char* text) override;

    bool isOpen() const { return m_file != nullptr; }

protected:
    bool openPath(const char* path);

    // The emulation's stdio file: names are Windows paths.
    Tovrash::TovrashFile* m_file;
    std::int64_t m_startCounter;
    bool m_timeStamps;
};

// A file log without time stamps that lives in a "logs" folder.
class VoLogWin : public VoLogFile {
public:
    VoLogWin();
    using VoLogFile::open;
    // The file `name` in the folder "logs" of `folder` (created when missing);
    // without a folder, in Quendarloft\logs of the user's documents folder.
    virtual bool open(const char* name, const char* folder);
    // Formatted into 1,024 bytes, written with no tag and no time stamp.
    bool printPlain(const char* format, ...);
    // The bytes as they are, flushed.
    bool printBuffer(const void* bytes, std::size_t size);
    void printDirectXDiagnostics(bool) {}
};

// The trace log: print produces nothing; open, close and write go to voTrace.
class VoLogTrace : public VoILog {
public:
    explicit VoLogTrace(bool timeStamps);
    bool open(const char* name) override;
    bool close() override;
    bool printArguments(const char* tag, const char* format, va_list arguments) override;
    bool write(const char* text) override;

protected:
    std::int64_t m_startCounter;
    bool m_timeStamps;
};

// A process-wide log object and the process-wide pointer that designates a
// log (initially the object itself; null once the object is gone).
template <typename T>
class VoGlobalLogHelper : public T {
public:
    using Publish = void (*)(VoILog*);
    explicit VoGlobalLogHelper(Publish publish = nullptr) : T(false), m_log(this), m_publish(publish) {
        if (m_publish) m_publish(this);
    }
    ~VoGlobalLogHelper() override {
        m_log = nullptr;
        if (m_publish) m_publish(nullptr);
    }
    VoILog* m_log;

private:
    Publish m_publish;
};

// Sends printf-style text with the tag "TRACE" to the process-wide trace log, if any.
void voTrace(const char* format, ...);
void voSetGlobalTraceLog(VoILog* log);
VoILog* voGetGlobalTraceLog();
void voSetGlobalAssertLog(VoILog* log);
VoILog* voGetGlobalAssertLog();

// Milliseconds since `startCounter` in performance-counter ticks, as 32 bits.
std::uint32_t voLogElapsedMilliseconds(std::int64_t startCounter);
std::int64_t voLogCounterNow();

}  // namespace vorn
