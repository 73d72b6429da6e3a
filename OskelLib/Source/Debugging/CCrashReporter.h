#pragma once
// Crash reporting. At start-up the porting shell calls Init once: a crash log
// kept from an earlier run becomes a ".crash" file in the crash-report folder
// and is sent to the crash-report server (automatically, or after the user
// agrees in the submission framework's dialog); then crashes of this run are
// caught. The crash reporter itself is OskelCrashHandler (a signal handler).

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFString.h"

// The sending callback; also handed to the submission framework, so its
// shape is fixed: server, log text, user id, contact, description.
typedef bool (*CrashReportSendFunction)(CFStringRef server, CFStringRef log, CFStringRef userID, CFStringRef contact,
                                        CFStringRef description);
// The submission framework's dialog: callback, server, full POSIX path of
// the crash-report file, user id, contact, description.
typedef void (*CrashReportDialogFunction)(CrashReportSendFunction send, CFStringRef server, CFStringRef reportPath,
                                          CFStringRef userID, CFStringRef contact, CFStringRef description);

class CCrashReporter {
public:
    typedef unsigned int InitFlags;
    static constexpr InitFlags kInOskelPlugin = 1;
    static constexpr InitFlags kSendAutomatically = 2;  // wins over kAskUser
    static constexpr InitFlags kAskUser = 4;

    // The submission framework in the application's private frameworks folder.
    static constexpr const char* kSubmissionFramework = "OskelCrashSubmitter.framework";
    static constexpr const char* kSubmissionExecutable = "OskelCrashSubmitter";
    static constexpr const char* kSubmissionEntryPoint = "OskelShowCrashSubmissionDialog";
    // The upload's client identification.
    static constexpr const char* kUserAgent = "OskelCrashSubmitter/1.0 (Linux)";

    CCrashReporter();
    ~CCrashReporter();
    CCrashReporter(const CCrashReporter&) = delete;
    CCrashReporter& operator=(const CCrashReporter&) = delete;

    static CCrashReporter& GetCrashReporter();

    // The folder need not exist: it is made when there is a report to keep.
    // The server's base address ends with '/' and must be https; empty
    // means no server. A null prefix counts as empty.
    void Init(const CFile& folder, const CString& server, InitFlags flags, const CString* prefix);
    static CString CreateMachineDescription();
    CFile GetCrashReportFolder() const;

    // The bundle whose information dictionary and frameworks folder the
    // reporter uses; null (the default) means the main bundle. Retained.
    static void SetInfoBundle(CFBundleRef bundle);
    static CFBundleRef GetInfoBundle();

private:
    void LoadSubmissionFramework();

    void* mFrameworkHandle = nullptr;
    CrashReportDialogFunction mDialogEntry = nullptr;
    CFile mFolder;
    CString mServer;
};

void SetIsInOskelPlugin(bool inPlugin);
bool InitCrashReporter();
bool HasCrashReport();
// The pending crash log as crash-log text (the caller releases it); null
// when there is none or it cannot be decoded.
CFStringRef GetCrashReport();
bool PurgeCrashReport();
bool SendCrashReport(CFStringRef server, CFStringRef log, CFStringRef userID, CFStringRef contact,
                     CFStringRef description);
