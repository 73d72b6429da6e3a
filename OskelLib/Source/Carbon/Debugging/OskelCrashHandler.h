#pragma once
// The crash reporter of the Linux build: a handler for the fatal signals that
// runs on an alternate stack, writes a raw crash log with async-signal-safe
// calls only, and leaves the signal to the handler that was there before.
// The next run finds the log, decodes it into crash-log text and purges it.

#include <string>

namespace OskelCrashHandler {

// Facts the log carries; taken when the handler is installed, because the
// handler itself cannot ask for them.
struct ProcessFacts {
    std::string processName;     // the bundle's executable name
    std::string identifier;      // the bundle identifier
    std::string version;         // short version and build, "1.2 (345)"
    std::string hardwareModel;
    std::string osVersion;       // "10.15.7 (6.1.0-13-amd64)"
};

// Where the pending log lives. Default: the XDG state folder's
// "<program>/CrashReporter"; tests and tools point it elsewhere. Changing it
// after Install takes effect at the next Install.
void SetLogFolder(const std::string& folder);
std::string GetLogFolder();
std::string GetPendingLogPath();

// Installs the handlers (once) and an alternate signal stack for the calling
// thread (unless it has one large enough); true when the handlers are in place.
bool Install(const ProcessFacts& facts);
// Gives the calling thread an alternate stack, so a stack overflow on it is
// reported too.
bool PrepareThread();
bool IsInstalled();
void SetInPlugin(bool inPlugin);
bool IsInPlugin();

bool HasPendingLog();
bool ReadPendingLog(std::string& raw);
bool PurgePendingLog();

// Crash-log text for a raw log; false when the text is no crash log.
bool DecodeLog(const std::string& raw, std::string& text);

}  // namespace OskelCrashHandler
