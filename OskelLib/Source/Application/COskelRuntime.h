#pragma once
// Finds the folder that holds the game's data before the virtual file
// system exists: the preferences folder, the bundle, beside the application,
// then the folder named by "OSKEL_RUNTIME_DATA_FOLDER" (or the folder of
// that name at the root of the disk).

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"

class COskelRuntime {
public:
    struct SearchInfo {
        CString resourceFolderName;  // inside the bundle's resources
        CString runtimeFolderName;   // everywhere else
        CFile preferencesFolder;
    };

    // Where the answer of FindDataRoot came from.
    enum class Source { kNone, kPreferences, kBundle, kBesideApp, kRuntimeEnvar, kRuntimeRoot };

    // Unspecified when no candidate exists.
    static CFile FindDataRoot(const SearchInfo& info, Source* source = nullptr);
    static const char* SourceName(Source source);

    // The folder's child of that name when it is a folder (or an alias of
    // one), else unspecified.
    static CFile UseIfExists(const CFile& folder, const CString& name);

    static CFile LookupPreferences(const SearchInfo& info);
    static CFile LookupBesideApp(const SearchInfo& info);
    static CFile LookupRuntimeFolder(const SearchInfo& info);
    static CFile LookupRuntimeEnvar(const SearchInfo& info);
    static CFile LookupLegacy(const SearchInfo& info);
};
