#pragma once
// The start of the process: the entry oskel_main, the start routine that
// refuses a second copy of the bundle, runs the game object and ends the
// process with the exit status of its result, and the relaunch. Main thread
// only; the result table has no lock.
#include <string>
#include <vector>

class CFile;

// The result of one start: an index into the result table.
enum FGameResult : int {
    kGameResultRan = 0,
    kGameResultDidNotStart = 1,
    kGameResultFailed = 2,
    kGameResultCount = 3,
};

// The start of the process. Static members only; never instantiated.
class COskelMain {
public:
    COskelMain() = delete;

    // Records the process arguments (the kit's command line) and prepares
    // the calling thread's OpenGL state. Called once, on the main thread.
    static void InitialiseApp(int argc, const char* const* argv);
    static const std::vector<std::string>& GetArguments();

    // The start routine: refuses to run beside another copy of the bundle
    // (waiting once with "-waitrelaunch"), runs the game object and ends the
    // process with the exit status of its result.
    [[noreturn]] static void RunApp();
    // RunApp in the shape of the application's run procedure.
    [[noreturn]] static void RunAppProc(void* delegate, const char* selector, void* argument);

    // The result of the start routine without ending the process.
    static FGameResult RunGame();

    static int GetResultCode(FGameResult result);
    static void SetResultCode(FGameResult result, int status);

    // True when another running application has this bundle's identifier
    // and location (a copy of the bundle elsewhere does not count); that
    // copy is asked to come to the front. Main thread.
    static bool IsAppRunning();
    // Replaces the process with `executable`, passing the current arguments
    // with the first replaced by its path; 0 when that fails.
    static int RelaunchApp(const CFile& executable);

    // One line saying how far start-up got; grows as start-up does.
    static const char* StartupEndLine();

private:
    static int sResults[kGameResultCount];
};

extern const char* const kCmdLineWaitRelaunch;  // "-waitrelaunch"

// The porting shell's entry: records the arguments, installs the start
// routine as the application's run procedure and enters NSApplicationMain.
[[noreturn]] void oskel_main(int argc, const char* const* argv);
