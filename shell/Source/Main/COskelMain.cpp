#include "Main/COskelMain.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NCommandLine.h"
#include "Dizi/NThread.h"
#include "Dizi/NTimeUtilities.h"
#include "Files/COskelBundle.h"
#include "Game/COskelGame.h"
#include "OpenGL/COpenGLProgramAspectManager.h"
#include "System/COskelProcess.h"
#include "Text/COskelStrings.h"
#include "core/locale/VoLanguageString.h"

int COskelMain::sResults[kGameResultCount] = {0, 0, 0};
const char* const kCmdLineWaitRelaunch = "-waitrelaunch";

namespace {

#define PORTING_LOG(priority, ...) \
    COskelLog::GetDebugLog()->Log(0, priority, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}

// The porting layer's string tables may override any game string.
const char* GameStringOverride(const char* identifier) {
    return identifier ? COskelStrings::Get()->GetGameStringPtrUTF8(identifier) : nullptr;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The executable a process runs, empty when it cannot be read (another
// user's process, a zombie).
std::string ExecutableOf(const std::string& pid) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = readlink(("/proc/" + pid + "/exe").c_str(), buffer, PATH_MAX);
    if (length <= 0) return std::string();
    std::string path(buffer, static_cast<std::size_t>(length));
    // A rebuilt executable is still the same program.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

// Another process whose executable is this bundle's; 0 when none.
long OtherInstance() {
    const std::string self = RealPath("/proc/self/exe");
    if (self.empty()) return 0;
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    long found = 0;
    const long own = static_cast<long>(getpid());
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == own) continue;
        if (ExecutableOf(entry->d_name) == self) {
            found = pid;
            break;
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

void COskelMain::InitialiseApp(int argc, const char* const* argv) {
    auto& args = Arguments();
    args.clear();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    NCommandLine::Get()->SetArguments(argc, argv);
    COpenGLProgramAspectManager::InitialiseThreadLocals();
}

const std::vector<std::string>& COskelMain::GetArguments() { return Arguments(); }

int COskelMain::GetResultCode(FGameResult result) {
    if (result < 0 || result >= kGameResultCount) return 0;
    return sResults[result];
}

void COskelMain::SetResultCode(FGameResult result, int status) {
    if (result < 0 || result >= kGameResultCount) return;
    sResults[result] = status;
}

const char* COskelMain::StartupEndLine() { return "tzk4: start-up ends after InitialiseRegion"; }

bool COskelMain::IsAppRunning() {
    const long other = OtherInstance();
    if (other == 0) return false;
    // Bringing the other copy to the front needs a window system; there is
    // none to ask.
    PORTING_LOG(kLogPriorityInfo, "single instance: another copy runs (process %ld)", other);
    return true;
}

int COskelMain::RelaunchApp(const CFile& executable) {
    const std::string path = CFileUtilities::PosixPathOf(executable);
    if (path.empty()) return 0;
    std::vector<std::string> arguments;
    for (const NString& argument : NCommandLine::Get()->GetArguments()) arguments.push_back(argument.GetString());
    if (arguments.empty()) arguments.emplace_back();
    arguments[0] = path;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(path.c_str(), argv.data());
    PORTING_LOG(kLogPriorityError, "relaunch of %s failed: %s", path.c_str(), std::strerror(errno));
    return 0;
}

FGameResult COskelMain::RunGame() {
    COskelGame* game = COskelGame::Create();
    const CFile executable = COskelBundle().GetExecutable(NString());
    const CFile replacement = game ? game->GetReplacementApp() : CFile();

    FGameResult result = kGameResultRan;
    bool otherCopy = IsAppRunning();
    if (otherCopy && NCommandLine::Get()->HasArgument(NString(kCmdLineWaitRelaunch))) {
        // Waits once: the sleep outlasts the deadline.
        const double deadline = NTimeUtilities::GetTime() + 3.0;
        do {
            NThread::Sleep(5.0 * kNTimeSecond);
            otherCopy = IsAppRunning();
        } while (otherCopy && NTimeUtilities::GetTime() < deadline);
    }
    if (otherCopy) {
        result = kGameResultDidNotStart;
    } else {
        PORTING_LOG(kLogPriorityInfo, "single instance: no other copy");
        if (replacement.IsSpecified() && replacement.FileExists()) {
            if (CFileUtilities::PosixPathOf(replacement) != CFileUtilities::PosixPathOf(executable))
                result = static_cast<FGameResult>(RelaunchApp(replacement));
        } else if (game) {
            PORTING_LOG(kLogPriorityInfo, "game object: %s", game->GetClassName().c_str());
            vorn::voLanguageStringOverrideSet(&GameStringOverride);
            result = static_cast<FGameResult>(game->Run());
            vorn::voLanguageStringOverrideSet(nullptr);
        } else {
            result = kGameResultFailed;
        }
    }
    if (!COskelProcess::Get().IsFastTerminate()) delete game;
    return result;
}

void COskelMain::RunApp() {
    const FGameResult result = RunGame();
    const int status = GetResultCode(result);
    PORTING_LOG(kLogPriorityInfo, "start routine: result %d, exit status %d", static_cast<int>(result), status);
    std::fflush(stdout);
    COskelProcess::Get().Terminate(status);
}

void oskel_main(int argc, const char* const* argv) {
    COskelMain::InitialiseApp(argc, argv);
    // The porting log is the program's console.
    COskelLog::GetDebugLog()->SetLogOutputs(kLogOutputStdout);
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i] ? argv[i] : "";
    }
    PORTING_LOG(kLogPriorityInfo, "entry: %s", line.c_str());
    COskelMain::RunApp();
}
