#pragma once
// Running applications, found through /proc: a process belongs to the
// bundle that holds its executable (…/X.app/Contents/MacOS/x, paths
// resolved), its identifier is the bundle's Info.plist CFBundleIdentifier.
// Activation goes over a per-user local socket named after the bundle path.

#include <functional>
#include <string>
#include <vector>

inline constexpr unsigned NSApplicationActivateIgnoringOtherApps = 2;

class NSRunningApplication {
public:
    static NSRunningApplication currentApplication();
    // This user's processes running a bundle with this identifier, in
    // process-number order; the current process included.
    static std::vector<NSRunningApplication> runningApplicationsWithBundleIdentifier(const std::string& identifier);
    // The application of a process; an empty one when it cannot be read.
    static NSRunningApplication withProcessIdentifier(int pid);

    int processIdentifier() const { return mPid; }
    const std::string& bundleIdentifier() const { return mIdentifier; }
    // The standardised (real) path of the bundle, or of the executable's
    // folder when it is in no bundle.
    const std::string& bundlePath() const { return mBundlePath; }
    const std::string& executablePath() const { return mExecutable; }
    bool isValid() const { return mPid > 0; }

    // Asks the application to come to the front; false when it does not
    // listen (it has not finished launching, or it is gone).
    bool activateWithOptions(unsigned options) const;

    // The current process answers activation requests: `activated` runs on
    // the main thread for each. False when the socket is taken or fails.
    static bool listenForActivation(std::function<void()> activated);

private:
    int mPid = 0;
    std::string mExecutable;
    std::string mBundlePath;
    std::string mIdentifier;
};

// A child process started with posix_spawn.
class NSTask {
public:
    void setLaunchPath(const std::string& path) { mPath = path; }
    void setArguments(const std::vector<std::string>& arguments) { mArguments = arguments; }
    // False when the process could not start.
    bool launch();
    int processIdentifier() const { return mPid; }
    // Waits for the end; the exit status, or 128 + signal.
    int waitUntilExit();

private:
    std::string mPath;
    std::vector<std::string> mArguments;
    int mPid = 0;
};
