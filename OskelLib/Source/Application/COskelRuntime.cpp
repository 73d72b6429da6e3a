#include "Application/COskelRuntime.h"

#include <cstdlib>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Debugging/OskelLog.h"

namespace {

const char kRuntimeEnvar[] = "OSKEL_RUNTIME_DATA_FOLDER";

CFile FolderAtPosixPath(const std::string& path) {
    if (path.empty()) return CFile();
    return CFile(CString(path.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
}

}  // namespace

CFile COskelRuntime::UseIfExists(const CFile& folder, const CString& name) {
    if (name.IsEmpty() || !folder.IsSpecified()) return CFile();
    CFile child = folder.GetChild(name);
    if (child.Exists() && !child.DirectoryExists()) CFileUtilities::ResolveAlias(child);
    if (!child.IsSpecified() || !child.DirectoryExists()) return CFile();
    return child;
}

CFile COskelRuntime::LookupPreferences(const SearchInfo& info) {
    return UseIfExists(info.preferencesFolder, info.runtimeFolderName);
}

CFile COskelRuntime::LookupBesideApp(const SearchInfo& info) {
    const CFile application = CFileUtilities::GetApplicationFile();
    if (!application.IsSpecified()) return CFile();
    return UseIfExists(application.GetParent(), info.runtimeFolderName);
}

CFile COskelRuntime::LookupRuntimeEnvar(const SearchInfo& info) {
    const char* value = std::getenv(kRuntimeEnvar);
    if (!value || !*value) return CFile();
    // A variable naming a file or nothing leaves this step empty-handed.
    return UseIfExists(FolderAtPosixPath(value), info.runtimeFolderName);
}

CFile COskelRuntime::LookupRuntimeFolder(const SearchInfo& info) {
    CFile found = LookupRuntimeEnvar(info);
    if (found.IsSpecified()) return found;
    return UseIfExists(FolderAtPosixPath(std::string("/") + kRuntimeEnvar), info.runtimeFolderName);
}

CFile COskelRuntime::LookupLegacy(const SearchInfo&) { return CFile(); }

const char* COskelRuntime::SourceName(Source source) {
    switch (source) {
        case Source::kPreferences: return "preferences folder";
        case Source::kBundle: return "bundle resources";
        case Source::kBesideApp: return "beside the application";
        case Source::kRuntimeEnvar: return kRuntimeEnvar;
        case Source::kRuntimeRoot: return "runtime folder at the root";
        case Source::kNone: break;
    }
    return "nowhere";
}

CFile COskelRuntime::FindDataRoot(const SearchInfo& info, Source* source) {
    struct Step {
        Source source;
        CFile found;
    };
    Step step{Source::kPreferences, LookupPreferences(info)};
    if (!step.found.IsSpecified())
        step = {Source::kBundle, UseIfExists(CFileUtilities::GetBundleResourcesFolder(), info.resourceFolderName)};
    if (!step.found.IsSpecified()) step = {Source::kBesideApp, LookupBesideApp(info)};
    if (!step.found.IsSpecified()) {
        step = {Source::kRuntimeEnvar, LookupRuntimeEnvar(info)};
        if (!step.found.IsSpecified())
            step = {Source::kRuntimeRoot,
                    UseIfExists(FolderAtPosixPath(std::string("/") + kRuntimeEnvar), info.runtimeFolderName)};
    }
    if (!step.found.IsSpecified()) step = {Source::kNone, LookupLegacy(info)};
    if (source) *source = step.source;
    if (step.found.IsSpecified()) {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityInfo, __FILE__, __func__, __LINE__, "data root: %s (from %s)",
                                      CFileUtilities::PosixPathOf(step.found).c_str(), SourceName(step.source));
    } else {
        COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                      "data root: none found");
    }
    return step.found;
}
