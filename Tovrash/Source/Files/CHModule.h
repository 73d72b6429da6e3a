#pragma once
// A module behind an HMODULE: an emulated system library (a name and the
// export table's values), the program's own module, or a file loaded by
// path, opened with the dynamic loader and read for its Windows resources.

#include <list>
#include <map>
#include <mutex>
#include <string>

#include "Carbon/Text/CString.h"
#include "Carbon/Win32/CWinResourceFile.h"
#include "Carbon/Win32/CWinResourceID.h"
#include "Dizi/NString.h"
#include "System/CHObject.h"
#include "Tovrash/LibLoaderAPI.h"
#include "VFS/VFile.h"

namespace Tovrash {

class CHResource;

class CHModule : public CHObject {
public:
    // The file is the drive translation of `path` (empty for system
    // libraries); `load` opens it at once.
    CHModule(const CString& path, const NString& name, bool load);
    ~CHModule() override;

    // Opens the file with the dynamic loader when it exists on disk, then
    // lets the resource file read it (whether it exists or not).
    void LoadModule();
    // Drops the cache's reference to each cached resource (holders keep
    // theirs), closes the library and drops the resource file.
    void UnloadModule();

    // The file's Windows-style path.
    CString GetPath() const;
    // The library's symbol of that name, or null.
    void* GetFunction(const CString& name) const;
    // The resource with one reference for the caller, or null. Served from
    // the cache when handed out before (the language is not compared).
    CHResource* GetResource(const CWinResourceID& name, const CWinResourceID& type);

    bool HasLibrary() const { return mLibrary != nullptr; }
    HMODULE GetHModule() { return reinterpret_cast<HMODULE>(static_cast<CHObject*>(this)); }

    // System libraries and the program's own module live for the process:
    // FreeLibrary never drops their first reference.
    bool IsPermanent() const { return mPermanent; }
    void SetPermanent() { mPermanent = true; }

    // The live module behind a handle with one reference taken, or null for
    // null, stale and non-module handles.
    static CHModule* RetainModule(const void* handle);

    // Values registered per (module name, name): the export table and entry
    // points. The first registration of a pair stays.
    static void* GetModuleValue(const CString& moduleName, const CString& key);
    static void SetModuleValue(const CString& moduleName, const CString& key, void* value);
    // The module name in lower case, "_" and the key unchanged.
    static CString GetValueKey(const CString& moduleName, const CString& key);
    static std::map<std::string, void*>& GetModuleValueMap();

private:
    VFile mFile;
    std::list<CHResource*> mResourceCache;  // newest first, one reference each
    CWinResourceFile mResourceFile;
    void* mLibrary = nullptr;
    bool mPermanent = false;
    std::mutex mCacheLock;
};

// The emulated system libraries by lower-case name, ordered by the name's
// hash and then by the name.
struct SystemModuleNameLess {
    bool operator()(const NString& a, const NString& b) const;
};
using SystemModuleMap = std::map<NString, CHModule*, SystemModuleNameLess>;
SystemModuleMap& GetSystemModuleMap();
// Held by LoadLibraryExW for its whole run and by the building of the
// system libraries inside it: recursive.
std::recursive_mutex& GetSytemModuleMutex();

inline constexpr const char* kDllMain = "DllMain";

// Builds the system libraries and their export table once.
void InitialiseSystemModules();
// The module's entry point's answer, or TRUE when it has none.
BOOL CallDllMain(CHModule* module, DWORD reason);

}  // namespace Tovrash
