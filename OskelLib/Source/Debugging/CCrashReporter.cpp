#include "Debugging/CCrashReporter.h"

#include <dlfcn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Carbon/Debugging/CCrashReportPost.h"
#include "Carbon/Debugging/OskelCrashHandler.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CTextUtilities.h"
#include "Core/COskelGPU.h"
#include "Debugging/OskelLog.h"
#include "System/CSystemUtilities.h"
#include "System/MachineFacts.h"
#include "System/OSVersion.h"
#include "Targets/Mac/Threads/CCocoaAutoRelease.h"

namespace {

CCrashReporter sCrashReporter;

std::mutex sBundleLock;
CFBundleRef sInfoBundle = nullptr;

// Successful uploads so far; Init tells by it whether the dialog sent.
std::atomic<unsigned> sSentCount{0};

constexpr long kUploadTimeoutSeconds = 15;

std::string UTF8(CFStringRef text) {
    if (!text) return std::string();
    CString value(text);
    return value.GetUTF8();
}

CString FromUTF8(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

std::string InfoString(CFBundleRef bundle, const char* key) {
    if (!bundle) return std::string();
    CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, name);
    CFRelease(name);
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return std::string();
    return UTF8(static_cast<CFStringRef>(value));
}

std::string ProgramName() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "unknown";
    const std::string exe(path, static_cast<std::size_t>(length));
    return exe.substr(exe.rfind('/') + 1);
}

// "CFBundleExecutable"; the program's own name when the dictionary has none.
std::string ExecutableName(CFBundleRef bundle) {
    std::string name = InfoString(bundle, "CFBundleExecutable");
    return name.empty() ? ProgramName() : name;
}

std::string VersionSuffix(CFBundleRef bundle) {
    const std::string explicitSuffix = InfoString(bundle, "OskelVersionSuffix");
    if (!explicitSuffix.empty()) return explicitSuffix;
    const std::string shortVersion = InfoString(bundle, "CFBundleShortVersionString");
    for (const char* marker : {"a", "b", "RC"}) {
        const std::size_t at = shortVersion.find(marker);
        if (at != std::string::npos) return shortVersion.substr(at);
    }
    return std::string();
}

// The rest of the line after the first marker, trimmed; false without it.
bool ValueAfterMarker(const std::string& log, const char* marker, std::string& value) {
    const std::size_t at = log.find(marker);
    if (at == std::string::npos) return false;
    const std::size_t start = at + std::char_traits<char>::length(marker);
    std::size_t end = log.find_first_of("\r\n", start);
    if (end == std::string::npos) end = log.size();
    value = log.substr(start, end - start);
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) {
        value.clear();
        return true;
    }
    value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
    return true;
}

// Characters XML 1.0 cannot carry at all (control characters, U+FFFE,
// U+FFFF) become U+FFFD, so every document stays well formed.
std::string XMLCharactersOnly(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += "\xEF\xBF\xBD";
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string EscapeText(const std::string& text) { return CTextUtilities::XMLEncodeUTF8(XMLCharactersOnly(text)); }

std::string EscapeCDATA(const std::string& text) {
    std::string out = XMLCharactersOnly(text);
    std::string result;
    std::size_t from = 0, at;
    while ((at = out.find("]]>", from)) != std::string::npos) {
        result.append(out, from, at - from);
        result += "]]]]><![CDATA[>";
        from = at + 3;
    }
    result.append(out, from, std::string::npos);
    return result;
}

std::string RandomBoundary() {
    unsigned char bytes[16];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t got = getrandom(bytes + have, sizeof bytes - have, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    std::string boundary = "----OskelCrash";
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        boundary += hex;
    }
    return boundary;
}

void LogError(const char* format, const std::string& detail) {
    COskelLog::GetDebugLog()->Log(0, kLogPriorityError, __FILE__, __func__, __LINE__, format, detail.c_str());
}

// A link of the submission framework: left alone when it is a symbolic link,
// else whatever is there is replaced by the link.
void RepairLink(const std::string& path, const std::string& target) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return;
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    if (symlink(target.c_str(), path.c_str()) != 0) LogError("crash reporter: cannot link %s", path);
}

}  // namespace

CCrashReporter::CCrashReporter() = default;

CCrashReporter::~CCrashReporter() {
    if (mFrameworkHandle) dlclose(mFrameworkHandle);
    mFrameworkHandle = nullptr;
    mDialogEntry = nullptr;
}

CCrashReporter& CCrashReporter::GetCrashReporter() { return sCrashReporter; }

CFile CCrashReporter::GetCrashReportFolder() const { return mFolder; }

void CCrashReporter::SetInfoBundle(CFBundleRef bundle) {
    std::lock_guard<std::mutex> guard(sBundleLock);
    if (bundle) CFRetain(bundle);
    if (sInfoBundle) CFRelease(sInfoBundle);
    sInfoBundle = bundle;
}

CFBundleRef CCrashReporter::GetInfoBundle() {
    {
        std::lock_guard<std::mutex> guard(sBundleLock);
        if (sInfoBundle) return sInfoBundle;
    }
    return CFBundleGetMainBundle();
}

void CCrashReporter::LoadSubmissionFramework() {
    CFBundleRef bundle = GetInfoBundle();
    if (!bundle) return;
    CFURLRef frameworksURL = CFBundleCopyPrivateFrameworksURL(bundle);
    if (!frameworksURL) return;
    char frameworks[4096] = {};
    const bool havePath = CFURLGetFileSystemRepresentation(frameworksURL, true,
                                                           reinterpret_cast<UInt8*>(frameworks), sizeof frameworks);
    CFRelease(frameworksURL);
    if (!havePath) return;
    const std::string framework = std::string(frameworks) + "/" + kSubmissionFramework;
    struct stat info;
    if (stat(framework.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;

    // Copies that went through zip or a file system without links lose the
    // framework's version links: put them back.
    RepairLink(framework + "/Versions/Current", "A/");
    RepairLink(framework + "/" + kSubmissionExecutable, std::string("Versions/Current/") + kSubmissionExecutable);
    RepairLink(framework + "/Resources", "Versions/Current/Resources");

    const std::string executable = framework + "/" + kSubmissionExecutable;
    if (stat(executable.c_str(), &info) != 0) return;
    void* handle = dlopen(executable.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        LogError("crash reporter: cannot load the submission framework: %s", dlerror());
        return;
    }
    auto entry = reinterpret_cast<CrashReportDialogFunction>(dlsym(handle, kSubmissionEntryPoint));
    if (!entry) {
        // Not the framework we know: nothing to keep it loaded for.
        LogError("crash reporter: the submission framework has no %s", kSubmissionEntryPoint);
        dlclose(handle);
        return;
    }
    mFrameworkHandle = handle;
    mDialogEntry = entry;
}

void CCrashReporter::Init(const CFile& folder, const CString& server, InitFlags flags, const CString* prefix) {
    mFolder = folder;
    mServer = server;
    SetIsInOskelPlugin((flags & kInOskelPlugin) != 0);

    if (HasCrashReport()) {
        bool keepPending = false;
        if (CFStringRef log = GetCrashReport()) {
            CString text = prefix ? *prefix : CString();
            text += CString(log, true);

            // The crash text survives only in this file once the log is
            // purged, so make the folder when it is missing.
            CFile report;
            CFile reportFolder = mFolder;
            if (reportFolder.IsSpecified() && !reportFolder.DirectoryExists())
                CFileUtilities::CreateFullPath(reportFolder);
            CFBundleRef bundle = GetInfoBundle();
            report = CFileUtilities::GenerateUniqueName(mFolder, FromUTF8(ExecutableName(bundle) + ".crash"), true,
                                                        true);
            bool written = report.IsSpecified() && CFileUtilities::WriteText(report, text, kCFStringEncodingUTF8) == 0;
            if (!written) LogError("crash reporter: cannot write the crash report in %s", mFolder.GetPath(kCFURLPOSIXPathStyle).GetUTF8());

            const unsigned sentBefore = sSentCount.load();
            if (!mServer.IsEmpty() && (flags & (kSendAutomatically | kAskUser)) != 0) {
                if (!mDialogEntry) LoadSubmissionFramework();
                if (mDialogEntry) {
                    const CString description = CreateMachineDescription();
                    const CString userID = CSystemUtilities::GetCurrentUserName(false);
                    const CString contact;
                    if (flags & kSendAutomatically) {
                        SendCrashReport(mServer.GetCFString(), text.GetCFString(), userID.GetCFString(),
                                        contact.GetCFString(), description.GetCFString());
                    } else {
                        const CString path = report.IsSpecified() ? report.GetFullPath(kCFURLPOSIXPathStyle) : CString();
                        mDialogEntry(SendCrashReport, mServer.GetCFString(), path.GetCFString(), userID.GetCFString(),
                                     contact.GetCFString(), description.GetCFString());
                    }
                }
            }
            // Without the file and without a sent report the log is the
            // only copy: keep it for the next run.
            keepPending = !written && sSentCount.load() == sentBefore;
        }
        if (!keepPending) PurgeCrashReport();
    }
    InitCrashReporter();
}

CString CCrashReporter::CreateMachineDescription() {
    const std::string processor = std::string(CSystemUtilities::GetCPUBrandString().GetUTF8()) + " x " +
                                  std::to_string(CSystemUtilities::GetNumPhysicalCPUs());
    std::vector<const COskelGPU*> gpus;
    COskelGPU::GetGPUList(gpus);
    const COskelGPU* current = COskelGPU::GetCurrentGPU();
    std::string gpuText;
    for (const COskelGPU* gpu : gpus) {
        if (gpu == current) gpuText += "  Current GPU\n";
        std::vector<char> block(256);
        const std::string model = gpu->GetModelName().GetUTF8();
        const std::string device = gpu->GetDriverClass().GetUTF8();
        const std::string core = gpu->GetCoreVersionString().GetUTF8();
        const std::string legacy = gpu->GetLegacyVersionString().GetUTF8();
        const char* format =
            "  Model: %s\n  Device: %s\n  VRAM: %uMB\n  Texture RAM: %uMB\n  Core GL Version: %s\n  Legacy GL "
            "Version: %s\n\n";
        const int needed = std::snprintf(nullptr, 0, format, model.c_str(), device.c_str(), gpu->GetVideoMemoryMB(),
                                         gpu->GetTextureMemoryMB(), core.c_str(), legacy.c_str());
        block.resize(static_cast<std::size_t>(needed) + 1);
        std::snprintf(block.data(), block.size(), format, model.c_str(), device.c_str(), gpu->GetVideoMemoryMB(),
                      gpu->GetTextureMemoryMB(), core.c_str(), legacy.c_str());
        gpuText += block.data();
    }
    const std::string model = CSystemUtilities::GetModelName().GetUTF8();
    const unsigned long long memory = CSystemUtilities::GetPhysicalMemory();
    std::string result = "Model: " + model + "\nProcessor: " + processor + "\nRAM: " + std::to_string(memory) +
                         "\n\nGPUs:\n" + gpuText;
    return FromUTF8(result);
}

void SetIsInOskelPlugin(bool inPlugin) { OskelCrashHandler::SetInPlugin(inPlugin); }

bool InitCrashReporter() {
    CFBundleRef bundle = CCrashReporter::GetInfoBundle();
    OskelCrashHandler::ProcessFacts facts;
    facts.processName = ExecutableName(bundle);
    facts.identifier = InfoString(bundle, "CFBundleIdentifier");
    facts.version = InfoString(bundle, "CFBundleShortVersionString") + " (" + InfoString(bundle, "CFBundleVersion") + ")";
    facts.hardwareModel = CSystemUtilities::GetModelName().GetUTF8();
    facts.osVersion = std::to_string(CSystemUtilities::GetSystemVersionMajor()) + "." +
                      std::to_string(CSystemUtilities::GetSystemVersionMinor()) + "." +
                      std::to_string(CSystemUtilities::GetSystemVersionPatch()) + " (" +
                      CSystemUtilities::GetBuildNumberAsString().GetUTF8() + ")";
    return OskelCrashHandler::Install(facts);
}

bool HasCrashReport() { return OskelCrashHandler::HasPendingLog(); }

CFStringRef GetCrashReport() {
    CCocoaAutoRelease pool;
    std::string raw, text;
    if (!OskelCrashHandler::ReadPendingLog(raw) || !OskelCrashHandler::DecodeLog(raw, text)) return nullptr;
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

bool PurgeCrashReport() { return OskelCrashHandler::PurgePendingLog(); }

bool SendCrashReport(CFStringRef server, CFStringRef log, CFStringRef userID, CFStringRef contact,
                     CFStringRef description) {
    CCocoaAutoRelease pool;
    const std::string base = UTF8(server);
    // Crash logs hold the user's name, paths and machine details: they go
    // over TLS or not at all.
    if (!CCrashReportPost::IsSecureURL(base)) {
        LogError("crash reporter: refusing to send a crash report to %s (not https)", base);
        return false;
    }
    CFBundleRef bundle = CCrashReporter::GetInfoBundle();
    const std::string executable = InfoString(bundle, "CFBundleExecutable");
    const std::string identifier = InfoString(bundle, "CFBundleIdentifier");
    const std::string bundleVersion = InfoString(bundle, "CFBundleVersion");
    const std::string suffix = VersionSuffix(bundle);
    const std::string logText = UTF8(log);

    std::string platform;
    if (!ValueAfterMarker(logText, "Hardware Model:", platform)) platform = platform::system::ReadModelName();
    std::string version;
    if (!ValueAfterMarker(logText, "App Version:", version)) version = bundleVersion;
    version += suffix;
    std::string systemVersion;
    if (!ValueAfterMarker(logText, "Mac OS X", systemVersion)) {
        const platform::system::OSVersion os = platform::system::GetConfiguredOSVersion();
        systemVersion = std::to_string(os.major) + "." + std::to_string(os.minor) + "." + std::to_string(os.patch);
    }

    const std::string xml = "<crash><applicationname>" + EscapeText(executable) + "</applicationname><bundleidentifier>" +
                            EscapeText(identifier) + "</bundleidentifier><systemversion>" + EscapeText(systemVersion) +
                            "</systemversion><platform>" + EscapeText(platform) + "</platform><senderversion>" +
                            EscapeText(bundleVersion) + "</senderversion><version>" + EscapeText(version) +
                            "</version><log><![CDATA[" + EscapeCDATA(logText) + "]]></log><userid>" +
                            EscapeText(UTF8(userID)) + "</userid><contact>" + EscapeText(UTF8(contact)) +
                            "</contact><description><![CDATA[" + EscapeCDATA(UTF8(description)) +
                            "]]></description></crash>";

    // A boundary nobody can plant in a log: random, and never inside the body.
    std::string boundary;
    do {
        boundary = RandomBoundary();
    } while (xml.find(boundary) != std::string::npos);
    const std::string body = "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"xmlstring\"\r\n\r\n" +
                             xml + "\r\n--" + boundary + "--\r\n";
    const std::vector<std::string> headers = {
        std::string("User-Agent: ") + CCrashReporter::kUserAgent,
        "Accept-Encoding: gzip",
        "Content-type: multipart/form-data; boundary=" + boundary,
    };
    const CCrashReportPost::Result result =
        CCrashReportPost::Post(base + "crash_report.php", headers, body, kUploadTimeoutSeconds);
    // Only a 2xx reply means the server took the report.
    const bool sent = result.responded && result.status >= 200 && result.status <= 299;
    if (!result.responded) LogError("crash reporter: upload failed: %s", result.error);
    if (sent) sSentCount.fetch_add(1);
    return sent;
}
