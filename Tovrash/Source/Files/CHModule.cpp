#include "Files/CHModule.h"

#include <dlfcn.h>

#include "Files/CTovrashDrive.h"
#include "Resources/CHResource.h"

namespace Tovrash {

namespace {

std::mutex& ModuleValueLock() {
    static auto* lock = new std::mutex;  // lives as long as the values
    return *lock;
}

}  // namespace

CHModule::CHModule(const CString& path, const NString& name, bool load)
    : CHObject(kHandleModule, name), mFile(CTovrashDrive::TranslateToFile(path)) {
    if (load) LoadModule();
}

CHModule::~CHModule() { UnloadModule(); }

void CHModule::LoadModule() {
    const CFile system = mFile.GetSystemFile();
    const bool onDisk = !mFile.GetSystemPath().IsEmpty() && system.IsSpecified() && system.FileExists();
    if (onDisk) {
        // Only ever an absolute path: a bare name would send the loader
        // searching its library folders.
        const NString path = mFile.GetSystemPath();
        if (path.StartsWith("/")) mLibrary = dlopen(path.GetUTF8(), RTLD_LAZY | RTLD_LOCAL);
    }
    mResourceFile.LoadFile(system);
}

void CHModule::UnloadModule() {
    std::list<CHResource*> cache;
    {
        std::lock_guard<std::mutex> hold(mCacheLock);
        cache.swap(mResourceCache);
    }
    // Only the cache's reference goes: a resource someone still holds lives
    // on with its own copy of the data until its last release.
    for (CHResource* resource : cache) resource->Release();
    if (mLibrary) {
        dlclose(mLibrary);
        mLibrary = nullptr;
    }
    mResourceFile.UnloadFile();
}

CString CHModule::GetPath() const { return CString(mFile.GetVirtualPath()); }

void* CHModule::GetFunction(const CString& name) const {
    if (!mLibrary || name.IsEmpty()) return nullptr;
    return dlsym(mLibrary, name.GetUTF8());
}

CHResource* CHModule::GetResource(const CWinResourceID& name, const CWinResourceID& type) {
    std::lock_guard<std::mutex> hold(mCacheLock);
    for (CHResource* cached : mResourceCache) {
        const CWinResourceInfo info = cached->GetInfo();
        if (info.GetID() == name && info.GetType() == type) {
            cached->Retain();
            return cached;
        }
    }
    CWinResourceInfo info;
    if (!mResourceFile.GetResourceInfo(name, type, info)) return nullptr;
    CHResource* resource = CHObject::New<CHResource>(GetHModule(), info, mResourceFile.GetResourceData(info));
    resource->Retain();  // the cache's
    mResourceCache.push_front(resource);
    return resource;
}

CHModule* CHModule::RetainModule(const void* handle) {
    CHObject* object = CHObject::RetainHandle(handle);
    if (!object) return nullptr;
    if (object->GetType() != kHandleModule) {
        object->Release();
        return nullptr;
    }
    return static_cast<CHModule*>(object);
}

std::map<std::string, void*>& CHModule::GetModuleValueMap() {
    static auto* values = new std::map<std::string, void*>;  // never destroyed
    return *values;
}

CString CHModule::GetValueKey(const CString& moduleName, const CString& key) {
    CString result = moduleName.GetLower();
    result.Append(CString("_"));
    result.Append(key);
    return result;
}

void* CHModule::GetModuleValue(const CString& moduleName, const CString& key) {
    const std::string mapKey = GetValueKey(moduleName, key).GetUTF8();
    std::lock_guard<std::mutex> hold(ModuleValueLock());
    auto found = GetModuleValueMap().find(mapKey);
    return found == GetModuleValueMap().end() ? nullptr : found->second;
}

void CHModule::SetModuleValue(const CString& moduleName, const CString& key, void* value) {
    const std::string mapKey = GetValueKey(moduleName, key).GetUTF8();
    std::lock_guard<std::mutex> hold(ModuleValueLock());
    GetModuleValueMap().emplace(mapKey, value);  // the first registration stays
}

bool SystemModuleNameLess::operator()(const NString& a, const NString& b) const {
    const std::size_t ha = std::hash<std::string>()(a.GetString());
    const std::size_t hb = std::hash<std::string>()(b.GetString());
    if (ha != hb) return ha < hb;
    return a.GetString() < b.GetString();
}

SystemModuleMap& GetSystemModuleMap() {
    static SystemModuleMap modules;  // the modules themselves are never destroyed
    return modules;
}

std::recursive_mutex& GetSytemModuleMutex() {
    static std::recursive_mutex lock;
    return lock;
}

BOOL CallDllMain(CHModule* module, DWORD reason) {
    if (!module) return TRUE;
    auto entry = reinterpret_cast<DllMainFunction>(CHModule::GetModuleValue(CString(module->GetName()), CString(kDllMain)));
    if (!entry) return TRUE;
    return entry(module->GetHModule(), reason, nullptr);
}

}  // namespace Tovrash
