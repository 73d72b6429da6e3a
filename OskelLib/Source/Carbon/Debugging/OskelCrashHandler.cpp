#include "Carbon/Debugging/OskelCrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "System/StandardFolders.h"

namespace OskelCrashHandler {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kMaxFrames = 128;
constexpr std::size_t kAltStackSize = 128 * 1024;
constexpr char kMagic[] = "OskelCrashLog 1\n";

std::mutex sLock;  // install and settings; never taken by the handler
std::string sFolder;
bool sInstalled = false;
struct sigaction sPrevious[kSignalCount];

// Everything the handler reads, prepared outside it.
char sHeader[8192];
std::size_t sHeaderLength = 0;
char sTempPath[4096];
char sFinalPath[4096];
std::atomic<bool> sInPlugin{false};
std::atomic<int> sHandling{0};  // 0 idle, 1 writing, 2 written

std::string DefaultFolder() {
    std::string program = "oskel";
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length > 0) {
        std::string exe(path, static_cast<std::size_t>(length));
        program = exe.substr(exe.rfind('/') + 1);
    }
    const std::string base = platform::system::XdgBaseFolder("XDG_STATE_HOME", "/.local/state");
    return (base.empty() ? std::string("/tmp") : base) + "/" + program + "/CrashReporter";
}

std::string FolderLocked() {
    if (sFolder.empty()) sFolder = DefaultFolder();
    return sFolder;
}

bool MakeFolders(const std::string& path) {
    std::string partial;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        partial = path.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        start = slash + 1;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ---- async-signal-safe writing ----

void WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, std::strlen(text)); }

void WriteNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int n = 0;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    char out[34];
    int m = 0;
    if (base == 16) {
        out[m++] = '0';
        out[m++] = 'x';
    }
    while (n > 0) out[m++] = digits[--n];
    WriteAll(fd, out, static_cast<std::size_t>(m));
}

void WriteField(int fd, const char* name, unsigned long long value, unsigned base) {
    WriteText(fd, name);
    WriteNumber(fd, value, base);
    WriteText(fd, "\n");
}

void CopyFile(int fd, const char* path) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        WriteAll(fd, buffer, static_cast<std::size_t>(count));
    }
    close(in);
}

unsigned long long FaultPC(void* context) {
#if defined(__x86_64__)
    if (context) return static_cast<unsigned long long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    return 0;
}

void WriteLog(int signal, siginfo_t* info, void* context) {
    const int fd = open(sTempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteAll(fd, sHeader, sHeaderLength);
    WriteField(fd, "PID: ", static_cast<unsigned long long>(getpid()), 10);
    WriteField(fd, "ParentPID: ", static_cast<unsigned long long>(getppid()), 10);
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    WriteField(fd, "Time: ", static_cast<unsigned long long>(now.tv_sec), 10);
    WriteField(fd, "Signal: ", static_cast<unsigned long long>(signal), 10);
    const int code = info ? info->si_code : 0;
    WriteText(fd, code < 0 ? "Code: -" : "Code: ");
    WriteField(fd, "", static_cast<unsigned long long>(code < 0 ? -static_cast<long long>(code) : code), 10);
    WriteField(fd, "Address: ", reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    WriteField(fd, "Thread: ", static_cast<unsigned long long>(syscall(SYS_gettid)), 10);
    char name[17] = {};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    WriteText(fd, "ThreadName: ");
    WriteText(fd, name);
    WriteText(fd, "\n");
    WriteField(fd, "Plugin: ", sInPlugin.load() ? 1 : 0, 10);

    // The faulting instruction first, then the callers: skip the handler's
    // own frames up to the interrupted one.
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    const unsigned long long pc = FaultPC(context);
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<unsigned long long>(frames[i]) == pc) {
            first = i;
            break;
        }
    }
    WriteText(fd, "Frames:\n");
    if (pc != 0 && (count == 0 || reinterpret_cast<unsigned long long>(frames[first]) != pc)) WriteField(fd, "", pc, 16);
    for (int i = first; i < count; ++i) WriteField(fd, "", reinterpret_cast<unsigned long long>(frames[i]), 16);
    WriteText(fd, "Maps:\n");
    CopyFile(fd, "/proc/self/maps");
    close(fd);
    rename(sTempPath, sFinalPath);
}

int IndexOf(int signal) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == signal) return i;
    return -1;
}

void Handler(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    int idle = 0;
    if (sHandling.compare_exchange_strong(idle, 1)) {
        WriteLog(signal, info, context);
        sHandling.store(2);
    } else {
        // Another thread is writing its log: let it finish (bounded) before
        // this signal takes the process down.
        for (int i = 0; i < 200 && sHandling.load() == 1; ++i) {
            struct timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    // Hand the signal to whoever had it before. A fault happens again when
    // the instruction is retried; a sent signal has to be sent again.
    const int index = IndexOf(signal);
    if (index >= 0) sigaction(signal, &sPrevious[index], nullptr);
    if (!info || info->si_code <= 0) raise(signal);
    errno = savedErrno;
}

void AppendLine(std::string& header, const char* key, const std::string& value) {
    std::string clean = value;
    for (char& c : clean)
        if (c == '\n' || c == '\r') c = ' ';
    header += key;
    header += clean;
    header += '\n';
}

}  // namespace

void SetLogFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(sLock);
    sFolder = folder;
}

std::string GetLogFolder() {
    std::lock_guard<std::mutex> guard(sLock);
    return FolderLocked();
}

std::string GetPendingLogPath() { return GetLogFolder() + "/pending.crashlog"; }

bool PrepareThread() {
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return true;
    const long page = sysconf(_SC_PAGESIZE);
    std::size_t size = kAltStackSize;
    const long minimum = sysconf(_SC_SIGSTKSZ);
    if (minimum > 0 && static_cast<std::size_t>(minimum) > size) size = static_cast<std::size_t>(minimum);
    // One guard page below, so an overflowing handler faults instead of
    // writing over whatever lies there. Kept for the thread's life.
    void* memory = mmap(nullptr, size + static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    mprotect(memory, static_cast<std::size_t>(page), PROT_NONE);
    stack_t stack {};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = size;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, size + static_cast<std::size_t>(page));
        return false;
    }
    return true;
}

bool Install(const ProcessFacts& facts) {
    std::lock_guard<std::mutex> guard(sLock);
    const std::string folder = FolderLocked();
    const std::string finalPath = folder + "/pending.crashlog";
    const std::string tempPath = folder + "/.pending.crashlog.tmp";
    if (finalPath.size() >= sizeof sFinalPath || !MakeFolders(folder)) return false;

    char exe[4096] = {};
    const ssize_t exeLength = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string header = kMagic;
    AppendLine(header, "Process: ", facts.processName);
    AppendLine(header, "Path: ", exeLength > 0 ? std::string(exe, static_cast<std::size_t>(exeLength)) : "");
    AppendLine(header, "Identifier: ", facts.identifier);
    AppendLine(header, "Version: ", facts.version);
    AppendLine(header, "HardwareModel: ", facts.hardwareModel);
    AppendLine(header, "OSVersion: ", facts.osVersion);
    if (header.size() >= sizeof sHeader) header.resize(sizeof sHeader - 1);

    // Nothing may change under a running handler: block our signals while
    // the shared buffers are rewritten.
    sigset_t block, previousMask;
    sigemptyset(&block);
    for (int signal : kSignals) sigaddset(&block, signal);
    pthread_sigmask(SIG_BLOCK, &block, &previousMask);
    std::memcpy(sHeader, header.data(), header.size());
    sHeaderLength = header.size();
    std::snprintf(sFinalPath, sizeof sFinalPath, "%s", finalPath.c_str());
    std::snprintf(sTempPath, sizeof sTempPath, "%s", tempPath.c_str());
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    // The first backtrace loads the unwinder (and allocates): do it here.
    void* warmUp[4];
    backtrace(warmUp, 4);

    PrepareThread();
    if (!sInstalled) {
        struct sigaction action {};
        action.sa_sigaction = Handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
        bool all = true;
        for (int i = 0; i < kSignalCount; ++i) all = sigaction(kSignals[i], &action, &sPrevious[i]) == 0 && all;
        sInstalled = all;
    }
    return sInstalled;
}

bool IsInstalled() {
    std::lock_guard<std::mutex> guard(sLock);
    return sInstalled;
}

void SetInPlugin(bool inPlugin) { sInPlugin.store(inPlugin); }
bool IsInPlugin() { return sInPlugin.load(); }

bool HasPendingLog() {
    struct stat info;
    return stat(GetPendingLogPath().c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ReadPendingLog(std::string& raw) {
    raw.clear();
    const int fd = open(GetPendingLogPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) != 0) {
        if (count < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        raw.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return true;
}

bool PurgePendingLog() { return unlink(GetPendingLogPath().c_str()) == 0; }

// ---- decoding (next run, ordinary code) ----

namespace {

struct Mapping {
    unsigned long long start = 0, end = 0, offset = 0;
    std::string path;
};

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        default: return "SIGNAL";
    }
}

// The Mac's exception type for the signal.
const char* ExceptionType(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS: return "EXC_BAD_ACCESS";
        case SIGILL: return "EXC_BAD_INSTRUCTION";
        case SIGFPE: return "EXC_ARITHMETIC";
        case SIGTRAP: return "EXC_BREAKPOINT";
        default: return "EXC_CRASH";
    }
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Hex(unsigned long long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llx", width, value);
    return text;
}

std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

bool DecodeLog(const std::string& raw, std::string& text) {
    text.clear();
    if (raw.compare(0, sizeof kMagic - 1, kMagic) != 0) return false;
    std::istringstream in(raw.substr(sizeof kMagic - 1));
    std::map<std::string, std::string> fields;
    std::vector<unsigned long long> frames;
    std::vector<Mapping> maps;
    std::string line;
    int section = 0;  // 0 fields, 1 frames, 2 maps
    while (std::getline(in, line)) {
        if (line == "Frames:") {
            section = 1;
            continue;
        }
        if (line == "Maps:") {
            section = 2;
            continue;
        }
        if (section == 0) {
            const std::size_t colon = line.find(": ");
            if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
        } else if (section == 1) {
            frames.push_back(std::strtoull(line.c_str(), nullptr, 16));
        } else {
            // start-end perms offset dev inode path
            Mapping map;
            char perms[8] = {};
            int pathStart = 0;
            if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s %n", &map.start, &map.end, perms, &map.offset,
                            &pathStart) >= 4 &&
                perms[2] == 'x' && pathStart > 0) {
                map.path = line.substr(static_cast<std::size_t>(pathStart));
                maps.push_back(map);
            }
        }
    }
    if (!fields.count("Signal") || !fields.count("PID")) return false;
    const int signal = std::atoi(fields["Signal"].c_str());
    const unsigned long long address = std::strtoull(fields["Address"].c_str(), nullptr, 16);
    const std::time_t when = static_cast<std::time_t>(std::strtoll(fields["Time"].c_str(), nullptr, 10));

    // An image's load address: the start of its first mapping.
    std::map<std::string, unsigned long long> imageBase;
    for (const Mapping& map : maps)
        if (!map.path.empty() && map.path[0] == '/') {
            auto found = imageBase.find(map.path);
            if (found == imageBase.end()) imageBase[map.path] = map.start - map.offset;
        }

    char date[64] = "";
    struct tm utc {};
    if (gmtime_r(&when, &utc)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S +0000", &utc);

    std::ostringstream out;
    out << Padded("Process:", 23) << fields["Process"] << " [" << fields["PID"] << "]\n";
    out << Padded("Path:", 23) << fields["Path"] << "\n";
    out << Padded("Identifier:", 23) << fields["Identifier"] << "\n";
    out << Padded("Version:", 23) << fields["Version"] << "\n";
    out << Padded("Code Type:", 23) << "X86-64 (Native)\n";
    out << Padded("Parent Process:", 23) << "??? [" << fields["ParentPID"] << "]\n";
    out << Padded("Hardware Model:", 23) << fields["HardwareModel"] << "\n";
    out << "\n";
    out << Padded("Date/Time:", 23) << date << "\n";
    out << Padded("OS Version:", 23) << "Mac OS X " << fields["OSVersion"] << "\n";
    out << Padded("Report Version:", 23) << "104\n";
    out << "\n";
    out << Padded("Exception Type:", 23) << ExceptionType(signal) << " (" << SignalName(signal) << ")\n";
    // A fault has an address; a signal sent by a process (code 0 or below) has none.
    if (std::atoi(fields["Code"].c_str()) > 0)
        out << Padded("Exception Codes:", 23) << "signal code " << fields["Code"] << " at " << Hex(address, 16) << "\n";
    else
        out << Padded("Exception Codes:", 23) << "signal sent, code " << fields["Code"] << "\n";
    out << Padded("Crashed Thread:", 23) << "0  " << fields["ThreadName"] << " (thread id " << fields["Thread"]
        << ")\n";
    if (fields["Plugin"] == "1") out << "Running inside a plug-in\n";
    out << "\nThread 0 Crashed:\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const unsigned long long pc = frames[i];
        std::string image = "???";
        std::string where = Hex(pc, 16);
        for (const Mapping& map : maps) {
            if (pc >= map.start && pc < map.end) {
                image = map.path.empty() ? "???" : BaseName(map.path);
                const unsigned long long base = imageBase.count(map.path) ? imageBase[map.path] : map.start;
                where = Hex(base, 0) + " + " + std::to_string(pc - base);
                break;
            }
        }
        out << Padded(std::to_string(i), 4) << Padded(image, 30) << Hex(pc, 16) << " " << where << "\n";
    }
    out << "\nBinary Images:\n";
    std::map<unsigned long long, std::pair<unsigned long long, std::string>> images;  // base -> (end, path)
    for (const Mapping& map : maps) {
        if (map.path.empty() || map.path[0] != '/') continue;
        const unsigned long long base = imageBase[map.path];
        auto& entry = images[base];
        entry.second = map.path;
        if (map.end > entry.first) entry.first = map.end;
    }
    for (const auto& [base, image] : images)
        out << Hex(base, 16) << " - " << Hex(image.first - 1, 16) << "  " << BaseName(image.second) << " "
            << image.second << "\n";
    text = out.str();
    return true;
}

}  // namespace OskelCrashHandler
