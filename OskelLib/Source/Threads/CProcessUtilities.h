#pragma once
// Process-wide application state: the application pause and the clock time
// it swallowed, a yield that keeps the user interface alive during long work,
// and the launching of other programs, documents and URLs. The emulated
// performance counter subtracts the paused time, so the game's timers stand
// still while the application is paused.

#include <cstdint>

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFURL.h"

class CFile;
class CString;
struct FSRef;
typedef SInt32 OSStatus;

// Yield flags.
enum : unsigned {
    kYieldProcessor = 0x01,     // sched_yield
    kYieldEventLoop = 0x02,     // run the application's event loop
    kYieldQuitEvents = 0x10,    // dispatch pending application-quit events
};

class CProcessUtilities {
public:
    // The build's delivery method: 0 disc, 1 direct download, 2 Mac App
    // Store, 5 its companion edition, 6 Steam (3 and 4 read as 0). This
    // build is a direct download.
    static int GetDeliveryMethod();

    // ---- pause ----
    static bool GetCanPause();
    static void SetCanPause(bool canPause);
    static bool IsApplicationPaused();

    // Main thread. Does nothing unless allowed and not paused yet. Sends the
    // application-paused event, starts the pause at the current clock tick
    // (NTimeUtilities::GetClockTime), pauses sound and movies as configured
    // and holds the pause semaphore until UnpauseApplication.
    static void PauseApplication();
    // Main thread. Does nothing unless paused. Adds the ticks of the pause to
    // the total, resumes what the pause paused, sends the application-resumed
    // event and lets blocked threads go.
    static void UnpauseApplication();

    // Background threads: waits out a pause (returns at once on the main
    // thread). With both callbacks set, waits only while paused and when the
    // start callback agrees, and tells the end callback whether it waited.
    static void BlockWhileApplicationPaused();
    static void SetBlockOnPauseStartAndEndEventCallbacks(bool (*start)(), void (*end)(bool));
    // Calls of BlockWhileApplicationPaused on the "WinMain" thread: the
    // game's frames (see README: TZK4_QUIT_AFTER_FRAMES).
    static std::uint64_t GetFramesRun();

    // Clock ticks spent paused up to `now` (0: the current tick): the total
    // of the finished pauses, plus now - the pause start while paused.
    static std::uint64_t GetPauseTotalTimeFromPerformanceCounter(std::uint64_t now);

    // The current clock tick minus the ticks spent paused, read and computed
    // in one step: a tick read apart from the accounting could straddle a
    // pause that begins or ends in between and make readings go backwards.
    static std::uint64_t GetClockTimeWithoutPauses();

    static void SetShouldPauseTimers(bool pause);  // stored only
    static void SetShouldPauseSound(bool pause);
    static void SetShouldPauseMovies(bool pause);
    static bool GetShouldPauseTimers();
    static bool GetShouldPauseSound();
    static bool GetShouldPauseMovies();

    // ---- yield ----
    // Times in seconds of the event clock (up time). Returns 0.
    static int Yield(unsigned flags, double minInterval, double eventTimeout, double duration);
    // Hook called before each processor yield; does nothing.
    static void DidJustYield();

    // ---- launching ----
    // Starts the program `application` (an executable file), with the
    // document's path as its one argument when there is a document. With
    // `endCaller` this process ends (normally, status 0) once the launch
    // succeeded. True when the program was started.
    static bool LaunchApplication(const CFile& application, bool endCaller, const CFile* document);
    // Opens `item` with its default handler. File references cannot name a
    // file on Linux: a non-null `application` is refused with -50.
    static OSStatus LSOpenFromRefSpec(const CFile& item, FSRef* application);
    // Opens `item` with `application` (null: the default handler; an
    // executable item is started itself). 0, -43 when either is missing,
    // -54 when not permitted, -36 for other launch failures.
    static OSStatus OpenWithApplication(const CFile& item, const CFile* application);
    static OSStatus OpenSysPrefsPane(const CString& paneName);
    // Open with the default application ("xdg-open"); 0 once it started.
    static OSStatus SystemOpenFile(const CFile& file);
    static OSStatus SystemOpenURL(CFURLRef url);
    // Starts a new instance of this program with "-waitrelaunch"; errors are
    // ignored and this process does not end.
    static void RelaunchSelf();
    static OSStatus SetFrontProcess();
    static bool IsFrontProcess();
};
