#pragma once
#include <string>
#include <vector>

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

    // Records the process arguments. Called once, on the main thread.
    static void InitialiseApp(int argc, const char* const* argv);
    static const std::vector<std::string>& GetArguments();

    // The start routine: runs what exists of start-up and ends the process
    // with the exit status of its result. The returned value is that status,
    // for the caller to exit with.
    static int RunApp();

    static int GetResultCode(FGameResult result);
    static void SetResultCode(FGameResult result, int status);

    // One line saying how far start-up got; grows as start-up does.
    static const char* StartupEndLine();

private:
    static int sResults[kGameResultCount];
};

// The porting shell's entry: records the arguments and runs the start routine.
int oskel_main(int argc, const char* const* argv);
