#include "Main/COskelMain.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AppKit/NSApplication.h"
#include "AppKit/NSRunningApplication.h"
#include "Application/COskelNSApplication.h"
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

const char* COskelMain::StartupEndLine() { return "tzk4: start-up ends after FinishInitialiseSelf"; }

bool COskelMain::IsAppRunning() {
    const NSRunningApplication self = NSRunningApplication::currentApplication();
    if (!self.isValid()) return false;
    const std::vector<NSRunningApplication> running =
        NSRunningApplication::runningApplicationsWithBundleIdentifier(self.bundleIdentifier());
    if (running.size() < 2) return false;
    // Every other entry is looked at: a copy of the bundle elsewhere listed
    // first must not hide a copy of this one.
    for (const NSRunningApplication& other : running) {
        if (other.processIdentifier() == self.processIdentifier()) continue;
        if (other.bundlePath() != self.bundlePath()) continue;
        const bool activated = other.activateWithOptions(NSApplicationActivateIgnoringOtherApps);
        PORTING_LOG(kLogPriorityInfo, "single instance: another copy runs (process %d)%s",
                    other.processIdentifier(), activated ? ", asked to come to the front" : "");
        return true;
    }
    return false;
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

void COskelMain::RunAppProc(void*, const char*, void*) { RunApp(); }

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
    COskelNSApplication::setRunProc(&COskelMain::RunAppProc);
    const int status = NSApplicationMain(argc, argv);
    // The start routine ends the process; a stopped application gets here.
    COskelProcess::Get().Terminate(status);
}
