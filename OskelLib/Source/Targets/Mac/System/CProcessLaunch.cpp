// Launching programs, documents and URLs. Programs are started with
// posix_spawn and an argument vector, never through a shell, so paths and
// URLs reach the program as text whatever characters they hold. Documents
// and URLs go to the desktop's opener, "xdg-open", as its one argument.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileTypes.h"
#include "Carbon/Text/CString.h"
#include "System/COskelProcess.h"
#include "Threads/CProcessUtilities.h"

extern char** environ;

namespace {

constexpr OSStatus kNoErr = 0;
constexpr OSStatus kIOErr = -36;
constexpr OSStatus kFileNotFound = -43;
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kPermissionErr = -54;

OSStatus SpawnErrorToStatus(int error) {
    switch (error) {
    case 0: return kNoErr;
    case ENOENT:
    case ENOTDIR: return kFileNotFound;
    case EACCES:
    case EPERM: return kPermissionErr;
    default: return kIOErr;
    }
}

// Starts the program and leaves it to run; a waiter collects its exit so
// it does not linger as a zombie. `search` looks the program up in PATH.
OSStatus Spawn(const std::string& program, const std::vector<std::string>& arguments, bool search) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int error = search ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ)
                             : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return SpawnErrorToStatus(error);
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return kNoErr;
}

std::string PosixPath(const CFile& file) { return file.GetPath(kCFURLPOSIXPathStyle).GetString(); }

bool Exists(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

// What stands in for the Mac's application check: a file we may execute.
bool IsProgram(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

OSStatus OpenWithDesktop(const std::string& target) {
    // An argument that begins with '-' would be read as an option.
    if (target.empty() || target[0] == '-') return kParamErr;
    return Spawn("xdg-open", {target}, true);
}

}  // namespace

bool CProcessUtilities::LaunchApplication(const CFile& application, bool endCaller, const CFile* document) {
    if (!document && !endCaller) return LSOpenFromRefSpec(application, nullptr) == kNoErr;

    const std::string program = PosixPath(application);
    if (!IsProgram(program)) return false;
    std::vector<std::string> arguments;
    if (document) {
        const std::string path = PosixPath(*document);
        if (path.empty()) return false;
        arguments.push_back(path);
    }
    if (Spawn(program, arguments, false) != kNoErr) return false;
    // The Mac's launcher ends the caller when it is not told to continue.
    if (endCaller) COskelProcess::Get().Terminate(0);
    return true;
}

OSStatus CProcessUtilities::LSOpenFromRefSpec(const CFile& item, FSRef* application) {
    if (application) return kParamErr;
    return OpenWithApplication(item, nullptr);
}

OSStatus CProcessUtilities::OpenWithApplication(const CFile& item, const CFile* application) {
    const std::string path = PosixPath(item);
    if (!Exists(path)) return kFileNotFound;
    if (application) {
        const std::string program = PosixPath(*application);
        if (!Exists(program)) return kFileNotFound;
        if (!IsProgram(program)) return kPermissionErr;
        return Spawn(program, {path}, false);
    }
    if (IsProgram(path)) return Spawn(path, {}, false);
    return OpenWithDesktop(path);
}

OSStatus CProcessUtilities::OpenSysPrefsPane(const CString& paneName) {
    CString panePath = CString::CreateFromStringLiteral("/System/Library/PreferencePanes/");
    panePath += paneName;
    const CFile pane(panePath, kCFURLPOSIXPathStyle);
    const CFile preferences(CString::CreateFromStringLiteral("/Applications/System Preferences.app"),
                            kCFURLPOSIXPathStyle);
    return OpenWithApplication(pane, &preferences);
}

OSStatus CProcessUtilities::SystemOpenFile(const CFile& file) {
    const std::string path = PosixPath(file);
    if (!Exists(path)) return kFileNotFound;
    return OpenWithDesktop(path);
}

OSStatus CProcessUtilities::SystemOpenURL(CFURLRef url) {
    if (!url) return kParamErr;
    CFStringRef text = CFURLGetString(url);
    if (!text) return kParamErr;
    return OpenWithDesktop(CString(text).GetUTF8());
}

void CProcessUtilities::RelaunchSelf() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return;
    (void)Spawn(std::string(buffer, static_cast<std::size_t>(length)), {"-waitrelaunch"}, false);
}

// No window server decides a front process for us: this process is the one
// the player sees.
OSStatus CProcessUtilities::SetFrontProcess() { return kNoErr; }

bool CProcessUtilities::IsFrontProcess() { return true; }
