// The Win32 module functions over CHModule, and the export table of the
// emulated system libraries.

#include <cstring>
#include <string>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Files/CHModule.h"
#include "Files/CTovrashDrive.h"
#include "Files/CTovrashLocations.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"
#include "Zulcraft/D3D11.h"
#include "Zulcraft/D3D8.h"
#include "Zulcraft/D3D9.h"
#include "Zulcraft/D3DCompiler.h"
#include "Zulcraft/DDraw.h"
#include "Zulcraft/DInput.h"
#include "Zulcraft/DSound.h"
#include "Zulcraft/DXGI.h"
#include "Zulcraft/XInput.h"

namespace Tovrash {

namespace {

template <typename Function>
void* Export(Function* function) {
    return reinterpret_cast<void*>(function);
}

struct ExportEntry {
    const char* name;
    void* function;
};

struct SystemLibrary {
    const char* name;
    ExportEntry exports[5];  // up to the first entry without a name
};

const SystemLibrary* SystemLibraries(std::size_t& count) {
    static const SystemLibrary libraries[] = {
        {"d3d8.dll", {{"Direct3DCreate8", Export(&::Direct3DCreate8)}}},
        {"d3d9.dll", {{"Direct3DCreate9", Export(&::Direct3DCreate9)}}},
        {"d3d11.dll", {{"D3D11CreateDevice", Export(&::D3D11CreateDevice)}}},
        {"d3dcompiler.dll", {{"D3DCompile", Export(&::D3DCompile)}}},
        {"d3dcompiler_46.dll", {{"D3DCompile", Export(&::D3DCompile)}}},
        {"ddraw.dll",
         {{"DirectDrawCreateEx", Export(&::DirectDrawCreateEx)},
          {"DirectDrawEnumerateExA", Export(&::DirectDrawEnumerateExA)}}},
        {"dinput8.dll", {{"DirectInput8Create", Export(&::DirectInput8Create)}}},
        {"dsound.dll", {{"DirectSoundCreate8", Export(&::DirectSoundCreate8)}}},
        {"dxgi.dll",
         {{"CreateDXGIFactory", Export(&::CreateDXGIFactory)},
          {"CreateDXGIFactory1", Export(&::CreateDXGIFactory1)},
          {"CreateDXGIFactory2", Export(&::CreateDXGIFactory2)}}},
        {"kernel32.dll",
         {{"VerSetConditionMask", Export(&VerSetConditionMask)},
          {"VerifyVersionInfoA", Export(&VerifyVersionInfoA)},
          {"GlobalMemoryStatusEx", Export(&GlobalMemoryStatusEx)},
          {"GetLogicalProcessorInformation", Export(&GetLogicalProcessorInformation)},
          {"InitializeCriticalSectionAndSpinCount", Export(&InitializeCriticalSectionAndSpinCount)}}},
        {"xinput9_1_0.dll",
         {{"XInputGetState", Export(&::XInputGetState)}, {"XInputSetState", Export(&::XInputSetState)}}},
    };
    count = sizeof libraries / sizeof libraries[0];
    return libraries;
}

CString Utf8(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

// Text after the last '\\' or '/' of a Windows path.
CString LastWindowsComponent(const CString& path) {
    CString name;
    CString unified = path;
    unified.ReplaceAll(Utf8("/"), Utf8("\\"));
    CFileUtilities::GetFileNameFromPath(unified, name, kCFURLWindowsPathStyle);
    return name;
}

// The folder part of a Windows path, without its trailing separator; empty
// when the path has none.
CString WindowsParent(const CString& path) {
    const std::u16string units(path.GetUTF16(), static_cast<std::size_t>(path.GetUTF16CodeUnitCount()));
    const std::size_t cut = units.find_last_of(u"\\/");
    if (cut == std::u16string::npos) return CString();
    return CString(units.c_str(), static_cast<long>(cut));
}

CHModule* sMainModule = nullptr;  // made once, lives for the process

HMODULE MainModule() {
    VFile exe = CTovrashLocations::GetLocation(kTovrash_LocationAppInstallExe);
    CString path(exe.GetVirtualPath());
    path.Replace(Utf8(".exe"), Utf8(".dll"), false);
    const CString name = LastWindowsComponent(path);

    // Two first callers must not make two main modules.
    std::lock_guard<std::recursive_mutex> hold(CHObject::GetNameLock());
    if (!name.IsEmpty()) {
        if (CHObject* found = CHObject::FindByName(kHandleModule, NString(name)))
            return reinterpret_cast<HMODULE>(found);
    }
    if (sMainModule) return sMainModule->GetHModule();
    CHModule* module = CHObject::New<CHModule>(path, NString(name), true);
    module->SetPermanent();
    sMainModule = module;
    const CString folder = WindowsParent(path);
    if (!folder.IsEmpty()) CTovrashDrive::ChangeDirectory(folder);
    return module->GetHModule();
}

}  // namespace

void InitialiseSystemModules() {
    std::lock_guard<std::recursive_mutex> hold(GetSytemModuleMutex());
    SystemModuleMap& modules = GetSystemModuleMap();
    if (!modules.empty()) return;
    std::size_t count = 0;
    const SystemLibrary* libraries = SystemLibraries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SystemLibrary& library = libraries[i];
        CHModule* module = CHObject::New<CHModule>(CString(), NString(library.name), false);
        module->SetPermanent();
        modules[NString(library.name)] = module;
        for (const ExportEntry& entry : library.exports) {
            if (!entry.name) break;
            CHModule::SetModuleValue(Utf8(library.name), Utf8(entry.name), entry.function);
        }
    }
}

HMODULE GetModuleHandleW(LPCWSTR name) {
    InitialiseSystemModules();
    if (!name) return MainModule();
    return reinterpret_cast<HMODULE>(CHObject::FindByName(kHandleModule, NString(CString(name))));
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (!name) return GetModuleHandleW(nullptr);
    CString wide = DecodeVrashMultiByte(name);
    if (!wide.EndsWith(Utf8(".dll")) && !wide.EndsWith(Utf8(".exe"))) wide.Append(Utf8(".dll"));
    return GetModuleHandleW(wide.GetUTF16());
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size) {
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CHModule* module = CHModule::RetainModule(handle ? handle : GetModuleHandleW(nullptr));
    if (!module) {
        buffer[0] = 0;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    CString path = module->GetPath();
    module->Release();
    CFileUtilities::StripTrailingSeparator(path, kCFURLWindowsPathStyle);
    std::string bytes;
    AppendInEncoding(bytes, path.GetUTF16(), static_cast<std::size_t>(path.GetUTF16CodeUnitCount()),
                     GetVrashMultiByteEncodingCF());
    if (bytes.size() >= size) {
        // Cut between characters, never inside one; the rest stays zero.
        const std::size_t kept = MultiByteCutLength(bytes.data(), bytes.size(), size - 1, GetVrashMultiByteEncodingCF());
        std::memcpy(buffer, bytes.data(), kept);
        std::memset(buffer + kept, 0, size - kept);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    return static_cast<DWORD>(bytes.size());
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD) {
    std::lock_guard<std::recursive_mutex> hold(GetSytemModuleMutex());
    InitialiseSystemModules();
    if (!name) return nullptr;
    const CString wide(name);

    SystemModuleMap& modules = GetSystemModuleMap();
    auto system = modules.find(NString(wide.GetLower()));
    if (system != modules.end()) {
        system->second->Retain();
        return system->second->GetHModule();
    }

    const NString moduleName(CFile(wide, kCFURLPOSIXPathStyle).GetFileName());
    if (CHObject* existing = CHObject::RetainByName(kHandleModule, moduleName))
        return reinterpret_cast<HMODULE>(existing);

    CHModule* module = CHObject::New<CHModule>(wide, moduleName, true);
    if (!CallDllMain(module, DLL_PROCESS_ATTACH)) {
        CallDllMain(module, DLL_PROCESS_DETACH);
        CloseHandle(module->GetHModule());
        return nullptr;
    }
    return module->GetHModule();
}

HMODULE LoadLibraryA(LPCSTR name) {
    if (!name) return LoadLibraryExW(nullptr, nullptr, 0);
    const CString wide = DecodeVrashMultiByte(name);
    return LoadLibraryExW(wide.GetUTF16(), nullptr, 0);
}

BOOL FreeLibrary(HMODULE handle) {
    if (!handle) return TRUE;
    CHModule* module = CHModule::RetainModule(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CallDllMain(module, DLL_PROCESS_DETACH);
    if (module->IsPermanent()) {
        // Keep the first reference: this module must outlive every caller.
        std::lock_guard<std::recursive_mutex> hold(GetSytemModuleMutex());
        if (module->GetRetainCount() > 2) module->Release();  // ours is the other one
    } else {
        CloseHandle(handle);
    }
    module->Release();
    return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
    if (!handle || reinterpret_cast<std::uintptr_t>(name) < 0x10000) return nullptr;
    CHModule* module = CHModule::RetainModule(handle);
    if (!module) return nullptr;
    const CString procedure = DecodeVrashMultiByte(name);
    void* function = module->GetFunction(procedure);
    if (!function) function = CHModule::GetModuleValue(CString(module->GetName()), procedure);
    module->Release();
    return reinterpret_cast<FARPROC>(function);
}

}  // namespace Tovrash
