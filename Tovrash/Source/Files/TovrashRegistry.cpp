#include "Files/TovrashRegistry.h"
#include "Threads/CHThread.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Win32/CWinIniFile.h"
#include "CoreFoundation/CFBundle.h"
#include "System/MachineFacts.h"
#include "System/TovrashCommandLine.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinSysInfo.h"

namespace Tovrash {

namespace {

constexpr int kNotFound = -43;
constexpr int kNoMemory = -108;
constexpr NDirectoryDomain kUserDomain = 0;
constexpr NDirectoryDomain kSystemDomain = 2;
constexpr NDirectoryLocation kPreferencesFolder = 6;
constexpr NDirectoryLocation kApplicationSupportFolder = 9;
constexpr NDirectoryLocation kLibraryFolder = 10;

const char* const kTopLevelKeys[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                     "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// The store takes no lock of its own; this one serialises every registry call.
std::recursive_mutex& RegistryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
using Hold = std::lock_guard<std::recursive_mutex>;

CRegistryKey* gRootKey = nullptr;
std::optional<std::string> gPathOverride;
std::optional<std::string> gLegacyBaseOverride;

std::map<CString, CWinIniFile*>& IniFiles() {
    static std::map<CString, CWinIniFile*> files;
    return files;
}

CString FromUTF8(const char* text) { return CString(text ? text : "", -2, kCFStringEncodingUTF8); }
CString FromWide(LPCWSTR text) { return text ? CString(text, -2) : CString(); }
CString FromNarrow(LPCSTR text) { return DecodeVrashMultiByte(text); }

CString ValueName(const CString& name) { return name.IsEmpty() ? FromUTF8("(Default)") : name; }

LSTATUS Report(LSTATUS status) {
    if (status != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(status));
    return status;
}

const char* PredefinedName(HKEY key) {
    switch (static_cast<std::intptr_t>(reinterpret_cast<std::intptr_t>(key))) {
        case static_cast<std::intptr_t>(static_cast<LONG>(0x80000000)): return "HKEY_CLASSES_ROOT";
        case static_cast<std::intptr_t>(static_cast<LONG>(0x80000001)): return "HKEY_CURRENT_USER";
        case static_cast<std::intptr_t>(static_cast<LONG>(0x80000002)): return "HKEY_LOCAL_MACHINE";
        case static_cast<std::intptr_t>(static_cast<LONG>(0x80000003)): return "HKEY_USERS";
        case static_cast<std::intptr_t>(static_cast<LONG>(0x80000005)): return "HKEY_CURRENT_CONFIG";
        default: return nullptr;
    }
}

CRegistryKey* HardwareKey();

// The machine's description is made before any key can be deleted, so that
// none of its keys takes the address of a deleted key, which a stale handle
// would then reach.
bool EnsureInitialised() {
    HardwareKey();
    return gRootKey != nullptr || DoAutoInitialise() == 0;
}

// Whether `handle` is the address of a key in the tree below `root`; only
// addresses are compared, so a stale handle is never dereferenced. Asked
// afresh on every call: keys go by more paths than RegDeleteKey (a store
// reopened, a namesake replaced by CRegistryKey::InsertSubKey), and the tree
// is small.
bool IsInTree(const CRegistryKey* root, const void* handle) {
    std::vector<const CRegistryKey*> pending{root};
    while (!pending.empty()) {
        const CRegistryKey* key = pending.back();
        pending.pop_back();
        if (key == handle) return true;
        for (const auto& entry : key->GetSubKeys()) pending.push_back(entry.second);
    }
    return false;
}

// ---- the machine's description ----
// Windows builds HKEY_LOCAL_MACHINE\Hardware afresh at every start and never
// saves it; here it lives beside the store, made on first use from the
// machine's facts, so the player's registry file never holds a stale copy.

#if defined(__x86_64__) || defined(__i386__)
// cpuid's vendor text and the Identifier Windows shows for the processor,
// "Intel64 Family 6 Model 158 Stepping 10".
void ReadProcessorIdentity(std::string& vendor, std::string& identifier) {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return;
    char text[13] = {};
    std::memcpy(text, &ebx, 4);
    std::memcpy(text + 4, &edx, 4);
    std::memcpy(text + 8, &ecx, 4);
    vendor = text;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
    unsigned family = (eax >> 8) & 0xF;
    unsigned model = (eax >> 4) & 0xF;
    const unsigned stepping = eax & 0xF;
    if (family == 0x6 || family == 0xF) model += ((eax >> 16) & 0xF) << 4;
    if (family == 0xF) family += (eax >> 20) & 0xFF;
    const char* architecture = vendor == "GenuineIntel" ? "Intel64" : vendor == "AuthenticAMD" ? "AMD64" : "x86";
#if defined(__i386__)
    architecture = "x86";
#endif
    identifier = std::string(architecture) + " Family " + std::to_string(family) + " Model " + std::to_string(model) +
                 " Stepping " + std::to_string(stepping);
}
#else
void ReadProcessorIdentity(std::string&, std::string&) {}
#endif

// "Hardware" with Description\System\CentralProcessor\<n> for every
// processor GetSystemInfo counts: "ProcessorNameString", "VendorIdentifier",
// "Identifier" and "~MHz", each only when the machine tells it.
CRegistryKey* HardwareKey() {
    static CRegistryKey* hardware = [] {
        auto* root = new CRegistryKey(nullptr, FromUTF8("Hardware"));  // lives until the process ends
        CRegistryKey* processors = root->CreateSubKey(FromUTF8("Description"))
                                       ->CreateSubKey(FromUTF8("System"))
                                       ->CreateSubKey(FromUTF8("CentralProcessor"));
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        const std::string brand = platform::system::ReadCpuBrand();
        const std::uint64_t hertz = platform::system::ReadCpuClockHz();
        std::string vendor, identifier;
        ReadProcessorIdentity(vendor, identifier);
        for (DWORD i = 0; i < system.dwNumberOfProcessors; ++i) {
            CRegistryKey* processor = processors->CreateSubKey(FromUTF8(std::to_string(i).c_str()));
            if (!brand.empty()) processor->SetString(FromUTF8("ProcessorNameString"), FromUTF8(brand.c_str()));
            if (!vendor.empty()) processor->SetString(FromUTF8("VendorIdentifier"), FromUTF8(vendor.c_str()));
            if (!identifier.empty()) processor->SetString(FromUTF8("Identifier"), FromUTF8(identifier.c_str()));
            if (hertz) processor->SetInteger(FromUTF8("~MHz"), static_cast<int>((hertz + 500000) / 1000000));
        }
        return root;
    }();
    return hardware;
}

bool IsHardwareName(const CString& name) { return name.CompareNoCase(FromUTF8("Hardware")) == 0; }

CRegistryKey* StartingKey(HKEY key) {
    if (!key) return gRootKey;
    if (reinterpret_cast<std::intptr_t>(key) < 0) {
        const char* name = PredefinedName(key);
        return name ? gRootKey->GetSubKey(FromUTF8(name)) : nullptr;
    }
    if (!IsInTree(gRootKey, key) && !IsInTree(HardwareKey(), key)) return nullptr;
    return reinterpret_cast<CRegistryKey*>(key);
}

std::vector<CString> Components(const CString& path) {
    std::vector<CString> parts;
    const long count = path.GetUTF16CodeUnitCount();
    long start = 0;
    for (long i = 0; i <= count; ++i) {
        if (i == count || path.GetAt(i) == u'\\') {
            parts.push_back(path.Mid(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

HKEY ToHandle(CRegistryKey* key) { return reinterpret_cast<HKEY>(key); }

std::string FolderPart(const CString& path) {
    CString name;
    if (!CFileUtilities::GetFileNameFromPath(path, name, kCFURLPOSIXPathStyle)) return std::string();
    std::string folder = path.Left(path.GetUTF16CodeUnitCount() - name.GetUTF16CodeUnitCount()).GetUTF8();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

CFile FileAt(const std::string& posixPath) { return CFile(FromUTF8(posixPath.c_str()), kCFURLPOSIXPathStyle); }

// Linux gives no guarantee that the base folders exist, unlike the Mac.
std::string BaseFolder(NDirectoryLocation location) {
    const std::string base = CRegistry::GetSystemFolderPath(kUserDomain, location);
    if (!base.empty()) {
        CFile folder = FileAt(base);
        if (!folder.DirectoryExists()) CFileUtilities::CreateFullPath(folder);
    }
    return base;
}

// An older release kept the registry folder below the system preferences.
void MigrateLegacyFolder(const CString& path) {
    const std::string oldBase =
        gLegacyBaseOverride ? *gLegacyBaseOverride : CRegistry::GetSystemFolderPath(kSystemDomain, kPreferencesFolder);
    const std::string newBase = BaseFolder(kApplicationSupportFolder);
    if (oldBase.empty() || newBase.empty() || !FileAt(oldBase).DirectoryExists() || !FileAt(newBase).DirectoryExists())
        return;
    const std::string folder = FolderPart(path);
    if (folder.empty()) return;
    CFile oldFolder = FileAt(oldBase + "/" + folder);
    const CFile newFolder = FileAt(newBase + "/" + folder);
    if (!oldFolder.DirectoryExists() || newFolder.Exists()) return;
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos) {
        CFile made;
        if (CFileUtilities::CreateNewDirectoryFromPath(FileAt(newBase), FromUTF8(folder.substr(0, slash).c_str()), made,
                                                       nullptr, kCFURLPOSIXPathStyle) != 0)
            return;
    }
    oldFolder.MoveTo(newFolder);
}

bool ReadRegistryPath(CString& path) {
    if (gPathOverride) {
        path = FromUTF8(gPathOverride->c_str());
        return !path.IsEmpty();
    }
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFTypeRef value = bundle ? CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("OskelRegistryPath")) : nullptr;
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return false;
    path = CString(static_cast<CFStringRef>(value));
    return !path.IsEmpty();
}

// ---- the functions behind the A and W forms ----

LSTATUS OpenKey(HKEY key, const CString& subKey, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (subKey.IsEmpty()) {
        *result = key;
        return ERROR_SUCCESS;
    }
    CRegistryKey* found = LocateKey(key, subKey);
    if (!found) return ERROR_CANTOPEN;
    *result = ToHandle(found);
    return ERROR_SUCCESS;
}

LSTATUS CreateKey(HKEY key, CString subKey, HKEY* result, LPDWORD disposition) {
    if (result) *result = nullptr;
    while (!subKey.IsEmpty() && subKey.GetAt(subKey.GetUTF16CodeUnitCount() - 1) == u'\\')
        subKey.TrimRightCount(1);
    CRegistryKey* current = LocateKey(key, CString());
    if (!current) return ERROR_CANTOPEN;
    DWORD made = REG_OPENED_EXISTING_KEY;
    for (const CString& part : Components(subKey)) {
        if (part.IsEmpty()) {
            made = REG_OPENED_EXISTING_KEY;
            continue;
        }
        if (CRegistryKey* existing = current->GetSubKey(part)) {
            current = existing;
            made = REG_OPENED_EXISTING_KEY;
        } else {
            current = current->CreateSubKey(part);
            made = REG_CREATED_NEW_KEY;
            if (!current) return ERROR_CANNOT_MAKE;
        }
    }
    if (result) *result = ToHandle(current);
    if (disposition) *disposition = made;
    return ERROR_SUCCESS;
}

LSTATUS QueryValue(HKEY key, const CString& name, LPDWORD type, LPBYTE data, LPDWORD size) {
    CRegistryKey* found = LocateKey(key, CString());
    if (!found) return ERROR_CANTOPEN;
    const auto& values = found->GetValues();
    const auto at = values.find(ValueName(name));
    const DWORD capacity = size ? *size : 0;

    DWORD valueType = REG_NONE;
    const void* bytes = nullptr;
    DWORD needed = 0;
    std::string text;
    std::int32_t integer = 0;
    long long binarySize = 0;
    switch (at == values.end() ? kRegistryTypeNone : at->second.GetType()) {
        case kRegistryTypeBinary:
            valueType = REG_BINARY;
            bytes = at->second.GetBinary(binarySize);
            needed = static_cast<DWORD>(binarySize);
            break;
        case kRegistryTypeString: {
            const CString value = at->second.GetString();
            text.assign(value.GetUTF8(), static_cast<std::size_t>(value.GetSizeForEncoding(kCFStringEncodingUTF8)));
            valueType = REG_SZ;
            bytes = text.c_str();
            needed = static_cast<DWORD>(text.size() + 1);
            break;
        }
        case kRegistryTypeInteger:
            valueType = REG_DWORD;
            integer = at->second.GetInteger();
            bytes = &integer;
            needed = 4;
            break;
        default:
            if (type) *type = REG_NONE;
            if (size) *size = 0;
            return ERROR_CANTOPEN;
    }
    if (type) *type = valueType;
    if (!size) return ERROR_SUCCESS;
    *size = needed;
    if (!data) return ERROR_SUCCESS;
    if (capacity < needed) return ERROR_MORE_DATA;
    if (needed) std::memcpy(data, bytes, needed);
    return ERROR_SUCCESS;
}

// A text of at most `size` bytes (0: up to its terminator) as UTF-16 units;
// the limit keeps an unterminated buffer from being read past its end.
std::u16string BoundedWide(const BYTE* data, DWORD size) {
    const char16_t* units = reinterpret_cast<const char16_t*>(data);
    std::u16string text;
    const std::size_t limit = size ? size / 2 : SIZE_MAX;
    for (std::size_t i = 0; i < limit && units[i] != u'\0'; ++i) text.push_back(units[i]);
    return text;
}

LSTATUS SetValue(HKEY key, const CString& name, DWORD type, const BYTE* data, DWORD size) {
    CRegistryKey* found = LocateKey(key, CString());
    if (!found) return ERROR_CANTOPEN;
    const CString valueName = ValueName(name);
    switch (type) {
        case REG_SZ:
        case REG_MULTI_SZ: {
            if (!data) return ERROR_INVALID_PARAMETER;
            const std::u16string text = BoundedWide(data, size);
            found->SetString(valueName, CString(text.c_str(), static_cast<long>(text.size())));
            break;
        }
        case REG_BINARY:
            if (!data && size) return ERROR_INVALID_PARAMETER;
            found->SetBinary(valueName, size, data);
            break;
        case REG_DWORD: {
            if (!data || size < 4) return ERROR_INVALID_PARAMETER;
            std::int32_t value;
            std::memcpy(&value, data, 4);
            found->SetInteger(valueName, value);
            break;
        }
        default: break;  // other types are not kept
    }
    return ERROR_SUCCESS;
}

LSTATUS DeleteValue(HKEY key, const CString& name) {
    CRegistryKey* found = LocateKey(key, CString());
    if (!found) return ERROR_CANTOPEN;
    // The default value is stored as "(Default)", so that is what goes.
    found->DeleteValue(ValueName(name));
    return ERROR_SUCCESS;
}

LSTATUS DeleteKey(HKEY key, const CString& subKey) {
    CRegistryKey* found = LocateKey(key, subKey);
    if (!found) return ERROR_CANTOPEN;
    CRegistryKey* parent = found->GetParent();
    if (!parent) return ERROR_REGISTRY_NO_PARENT;
    parent->DeleteSubKey(found->GetName());
    return ERROR_SUCCESS;
}

void MergeValueSubPath(CString& path, CString& name) {
    const long count = name.GetUTF16CodeUnitCount();
    for (long i = count - 1; i >= 0; --i) {
        if (name.GetAt(i) == u'\\') {
            path.Append(FromUTF8("\\"));
            path.Append(name.Left(i));
            name = name.Mid(i + 1);
            return;
        }
    }
}

// The value's bytes and type through the NString family's look-up.
bool ReadVrashValue(HKEY key, const NString& path, const NString& name, std::vector<BYTE>& bytes, DWORD* type) {
    CString mergedPath(path), valueName(name);
    MergeValueSubPath(mergedPath, valueName);
    CRegistryKey* found = LocateKey(key, mergedPath);
    if (!found) return false;
    DWORD size = 0;
    if (QueryValue(ToHandle(found), valueName, type, nullptr, &size) != ERROR_SUCCESS) return false;
    bytes.resize(size);
    return QueryValue(ToHandle(found), valueName, nullptr, bytes.data(), &size) == ERROR_SUCCESS;
}

void WriteVrashValue(HKEY key, const NString& path, const NString& name, DWORD type, const void* data, DWORD size) {
    CString mergedPath(path), valueName(name);
    MergeValueSubPath(mergedPath, valueName);
    HKEY made = nullptr;
    if (CreateKey(key, mergedPath, &made, nullptr) != ERROR_SUCCESS) return;
    SetValue(made, valueName, type, static_cast<const BYTE*>(data), size);
}

bool ReadDWord(HKEY key, const NString& path, const NString& name, std::int32_t& value) {
    std::vector<BYTE> bytes;
    if (!ReadVrashValue(key, path, name, bytes, nullptr) || bytes.size() > 4) return false;
    value = 0;
    std::memcpy(&value, bytes.data(), bytes.size());
    return true;
}

[[maybe_unused]] const bool gCommandLineConnected = (ConnectRegistryToCommandLine(), true);

}  // namespace

// ---- store ----

CRegistry& GetGlobalRegistry() {
    static CRegistry registry;
    return registry;
}

int DoAutoInitialise() {
    Hold hold(RegistryMutex());
    if (gRootKey) return 0;
    CString path;
    if (!ReadRegistryPath(path)) return kNotFound;
    const bool containers = path.StartsWith(FromUTF8("Containers"), true);
    if (!containers) MigrateLegacyFolder(path);
    const NDirectoryLocation base = containers ? kLibraryFolder : kApplicationSupportFolder;
    BaseFolder(base);
    CRegistry& registry = GetGlobalRegistry();
    if (int status = registry.Open(path, kCFURLPOSIXPathStyle, kUserDomain, base)) return status;
    CRegistryKey* root = registry.GetRoot();
    if (!root) return kNoMemory;
    for (const char* name : kTopLevelKeys) {
        if (!root->GetSubKey(FromUTF8(name))) root->CreateSubKey(FromUTF8(name));
    }
    if (CRegistryKey* machine = root->GetSubKey(FromUTF8("HKEY_LOCAL_MACHINE")))
        if (!machine->GetSubKey(FromUTF8("Software"))) machine->CreateSubKey(FromUTF8("Software"));
    gRootKey = root;
    return 0;
}

CFile GetVrashRegistryLocation() {
    Hold hold(RegistryMutex());
    if (!EnsureInitialised()) return CFile();
    return GetGlobalRegistry().GetParentFolder();
}

void FlushIniFiles() {
    Hold hold(RegistryMutex());
    for (auto& entry : IniFiles()) delete entry.second;
    IniFiles().clear();
}

CRegistryKey* LocateKey(HKEY key, const CString& path) {
    Hold hold(RegistryMutex());
    CRegistryKey* current = nullptr;
    CRegistryKey* machine = nullptr;
    if (EnsureInitialised()) {
        current = StartingKey(key);
        machine = gRootKey->GetSubKey(FromUTF8("HKEY_LOCAL_MACHINE"));
    } else if (key == HKEY_LOCAL_MACHINE) {
        // The machine's description does not need the player's store.
        static CRegistryKey storeless(nullptr, FromUTF8("HKEY_LOCAL_MACHINE"));
        current = machine = &storeless;
    } else if (key && reinterpret_cast<std::intptr_t>(key) > 0 && IsInTree(HardwareKey(), key)) {
        current = reinterpret_cast<CRegistryKey*>(key);
    } else {
        return nullptr;
    }
    for (const CString& part : Components(path)) {
        if (!current) break;
        if (part.IsEmpty()) continue;
        current = current == machine && IsHardwareName(part) ? HardwareKey() : current->GetSubKey(part);
    }
    // Without a store only the description is there, nothing to write into.
    if (!gRootKey && current == machine) return nullptr;
    return current;
}

void _ResetVrashRegistryForTesting(const char* registryPath, const char* legacyBase) {
    Hold hold(RegistryMutex());
    GetGlobalRegistry().Close();
    gRootKey = nullptr;
    gPathOverride = registryPath ? std::optional<std::string>(registryPath) : std::nullopt;
    gLegacyBaseOverride = legacyBase ? std::optional<std::string>(legacyBase) : std::nullopt;
}

// ---- Win32 functions ----

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
    Hold hold(RegistryMutex());
    return Report(OpenKey(key, FromWide(subKey), result));
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
    Hold hold(RegistryMutex());
    return Report(OpenKey(key, FromNarrow(subKey), result));
}

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, HKEY* result) {
    return RegOpenKeyExW(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegOpenCurrentUser(REGSAM, HKEY* result) {
    if (!result) return Report(ERROR_INVALID_PARAMETER);
    *result = HKEY_CURRENT_USER;
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, HKEY* result,
                        LPDWORD disposition) {
    Hold hold(RegistryMutex());
    return Report(CreateKey(key, FromWide(subKey), result, disposition));
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, HKEY* result,
                        LPDWORD disposition) {
    Hold hold(RegistryMutex());
    return Report(CreateKey(key, FromNarrow(subKey), result, disposition));
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, HKEY* result) {
    return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, result, nullptr);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
    return RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_WRITE, nullptr, result, nullptr);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    Hold hold(RegistryMutex());
    return Report(QueryValue(key, FromWide(name), type, data, size));
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    Hold hold(RegistryMutex());
    return Report(QueryValue(key, FromNarrow(name), type, data, size));
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    Hold hold(RegistryMutex());
    return Report(SetValue(key, FromWide(name), type, data, size));
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    Hold hold(RegistryMutex());
    if ((type == REG_SZ || type == REG_MULTI_SZ) && data) {
        const char* narrow = reinterpret_cast<const char*>(data);
        const std::string text(narrow, size ? strnlen(narrow, size) : std::strlen(narrow));
        const CString wide = FromNarrow(text.c_str());
        const long units = wide.GetUTF16CodeUnitCount();
        return Report(SetValue(key, FromNarrow(name), type, reinterpret_cast<const BYTE*>(wide.GetUTF16()),
                               static_cast<DWORD>((units + 1) * 2)));
    }
    return Report(SetValue(key, FromNarrow(name), type, data, size));
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    Hold hold(RegistryMutex());
    return Report(DeleteValue(key, FromWide(name)));
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    Hold hold(RegistryMutex());
    return Report(DeleteValue(key, FromNarrow(name)));
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    Hold hold(RegistryMutex());
    return Report(DeleteKey(key, FromWide(subKey)));
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    Hold hold(RegistryMutex());
    return Report(DeleteKey(key, FromNarrow(subKey)));
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                      LPDWORD classLength, PFILETIME lastWriteTime) {
    Hold hold(RegistryMutex());
    if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
    if (keyClass) keyClass[0] = '\0';
    if (classLength) *classLength = 0;
    CRegistryKey* found = LocateKey(key, CString());
    if (!found) return Report(ERROR_CANTOPEN);
    CRegistryKey* child = found->GetSubKeyByIndex(index);
    if (!child) return Report(ERROR_NO_MORE_ITEMS);
    if (nameLength && *nameLength != 0 && name) {
        const CString childName = child->GetName();
        const std::string text(childName.GetUTF8());
        const std::size_t copied = std::min<std::size_t>(text.size(), *nameLength - 1);
        std::memcpy(name, text.data(), copied);
        name[copied] = '\0';
        *nameLength = static_cast<DWORD>(copied);
    }
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameLength) {
    return RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegFlushKey(HKEY) {
    Hold hold(RegistryMutex());
    const int status = GetGlobalRegistry().Flush();
    FlushIniFiles();
    // A write that did not happen is not reported as done.
    return status == 0 ? ERROR_SUCCESS : Report(ERROR_CANTWRITE);
}

LSTATUS RegCloseKey(HKEY) { return ERROR_SUCCESS; }

// ---- narrow accessors ----

bool GetRegistryData(HKEY key, LPCSTR path, LPCSTR name, void* data, DWORD& size) {
    Hold hold(RegistryMutex());
    HKEY opened = nullptr;
    if (RegOpenKeyExA(key, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    const CString valueName = FromNarrow(name);
    return RegQueryValueExW(opened, valueName.GetUTF16(), nullptr, nullptr, static_cast<LPBYTE>(data), &size) ==
           ERROR_SUCCESS;
}

bool HaveRegistryValue(HKEY key, LPCSTR path, LPCSTR name) {
    DWORD size = 0;
    return GetRegistryData(key, path, name, nullptr, size);
}

namespace {
template <typename T>
bool ReadFixed(HKEY key, LPCSTR path, LPCSTR name, T& out, DWORD capacity) {
    unsigned char buffer[16] = {};
    DWORD size = capacity;
    if (!GetRegistryData(key, path, name, buffer, size)) return false;
    std::memcpy(&out, buffer, sizeof(T));
    return true;
}
}  // namespace

bool GetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name, bool& flag) {
    std::uint32_t value = 0;
    if (!ReadFixed(key, path, name, value, 4)) return false;
    flag = value != 0;
    return true;
}

bool GetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name) {
    bool flag = false;
    GetRegistryFlag(key, path, name, flag);
    return flag;
}

bool GetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name, unsigned& value) {
    return ReadFixed(key, path, name, value, 4);
}

unsigned GetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name) {
    unsigned value = 0;
    GetRegistryDWord(key, path, name, value);
    return value;
}

bool GetRegistryGUID(HKEY key, LPCSTR path, LPCSTR name, GUID& value) { return ReadFixed(key, path, name, value, 16); }

GUID GetRegistryGUID(HKEY key, LPCSTR path, LPCSTR name) {
    GUID value = GUID_NULL;
    GetRegistryGUID(key, path, name, value);
    return value;
}

bool GetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name, double& value) {
    return ReadFixed(key, path, name, value, 8);
}

double GetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name) {
    double value = 0;
    GetRegistryDouble(key, path, name, value);
    return value;
}

bool GetRegistryString(HKEY key, LPCSTR path, LPCSTR name, CString& text) {
    Hold hold(RegistryMutex());
    text.Clear();
    DWORD size = 0;
    if (!GetRegistryData(key, path, name, nullptr, size)) return false;
    if (size == 0) return true;
    std::vector<char> bytes(size);
    if (!GetRegistryData(key, path, name, bytes.data(), size)) return false;
    text = CString(bytes.data(), static_cast<long>(size - 1), kCFStringEncodingUTF8);
    return true;
}

CString GetRegistryString(HKEY key, LPCSTR path, LPCSTR name) {
    CString text;
    GetRegistryString(key, path, name, text);
    return text;
}

LSTATUS SetRegistryData(HKEY key, LPCSTR path, LPCSTR name, const void* data, DWORD size, DWORD type) {
    Hold hold(RegistryMutex());
    HKEY made = nullptr;
    if (LSTATUS status = RegCreateKeyExA(key, path, 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr)) return status;
    return RegSetValueExA(made, name, 0, type, static_cast<const BYTE*>(data), size);
}

LSTATUS SetRegistryDWord(HKEY key, LPCSTR path, LPCSTR name, unsigned value) {
    return SetRegistryData(key, path, name, &value, 4, REG_DWORD);
}

LSTATUS SetRegistryFlag(HKEY key, LPCSTR path, LPCSTR name, bool flag) {
    return SetRegistryDWord(key, path, name, flag ? 1u : 0u);
}

LSTATUS SetRegistryDouble(HKEY key, LPCSTR path, LPCSTR name, double value) {
    return SetRegistryData(key, path, name, &value, 8, REG_BINARY);
}

LSTATUS SetRegistryString(HKEY key, LPCSTR path, LPCSTR name, const CString& text) {
    Hold hold(RegistryMutex());
    HKEY made = nullptr;
    if (LSTATUS status = RegCreateKeyExA(key, path, 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr)) return status;
    // Straight to UTF-16: a trip through the multi-byte encoding would turn
    // characters it lacks into '?'.
    const CString valueName = FromNarrow(name);
    return RegSetValueExW(made, valueName.GetUTF16(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetUTF16()),
                          static_cast<DWORD>((text.GetUTF16CodeUnitCount() + 1) * 2));
}

void DeleteRegistryValue(HKEY key, LPCSTR path, LPCSTR name) {
    Hold hold(RegistryMutex());
    CRegistryKey* found = LocateKey(key, FromUTF8(path));
    if (found) found->DeleteValue(ValueName(FromUTF8(name)));
}

// ---- NString accessors ----

bool HasVrashRegistryValue(HKEY key, const NString& path, const NString& name) {
    Hold hold(RegistryMutex());
    CString mergedPath(path), valueName(name);
    MergeValueSubPath(mergedPath, valueName);
    CRegistryKey* found = LocateKey(key, mergedPath);
    return found && QueryValue(ToHandle(found), valueName, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool GetVrashRegistryBoolean(HKEY key, const NString& path, const NString& name) {
    std::int32_t value = 0;
    return ReadDWord(key, path, name, value) && value != 0;
}

int GetVrashRegistryInt32(HKEY key, const NString& path, const NString& name) {
    std::int32_t value = 0;
    return ReadDWord(key, path, name, value) ? value : 0;
}

NData GetVrashRegistryData(HKEY key, const NString& path, const NString& name) {
    Hold hold(RegistryMutex());
    std::vector<BYTE> bytes;
    if (!ReadVrashValue(key, path, name, bytes, nullptr)) return NData();
    return NData(bytes.size(), bytes.data());
}

NString GetVrashRegistryString(HKEY key, const NString& path, const NString& name) {
    Hold hold(RegistryMutex());
    std::vector<BYTE> bytes;
    if (!ReadVrashValue(key, path, name, bytes, nullptr)) return NString();
    // The stored terminator is not part of the text.
    std::string text(bytes.begin(), bytes.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return NString(text.c_str());
}

void SetVrashRegistryBoolean(HKEY key, const NString& path, const NString& name, bool value) {
    SetVrashRegistryInt32(key, path, name, value ? 1 : 0);
}

void SetVrashRegistryInt32(HKEY key, const NString& path, const NString& name, int value) {
    Hold hold(RegistryMutex());
    WriteVrashValue(key, path, name, REG_DWORD, &value, 4);
}

void SetVrashRegistryFloat64(HKEY key, const NString& path, const NString& name, double value) {
    Hold hold(RegistryMutex());
    WriteVrashValue(key, path, name, REG_BINARY, &value, 8);
}

void SetVrashRegistryString(HKEY key, const NString& path, const NString& name, const NString& value) {
    Hold hold(RegistryMutex());
    const CString text(value);
    WriteVrashValue(key, path, name, REG_SZ, text.GetUTF16(), static_cast<DWORD>((text.GetUTF16CodeUnitCount() + 1) * 2));
}

void SetVrashRegistryData(HKEY key, const NString& path, const NString& name, const NData& value) {
    Hold hold(RegistryMutex());
    WriteVrashValue(key, path, name, REG_BINARY, value.GetData(), static_cast<DWORD>(value.GetSize()));
}

void DeleteVrashRegistryValue(HKEY key, const NString& path, const NString& name) {
    Hold hold(RegistryMutex());
    if (path.IsEmpty()) return;
    CRegistryKey* found = LocateKey(key, CString(path));
    if (!found) return;
    const CString valueName(name);
    RegDeleteValueW(ToHandle(found), valueName.GetUTF16());
}

// ---- the command line's registry values ----

void ConnectRegistryToCommandLine() {
    CommandLineSources sources;
    sources.extraCommandLineEnabled = [] {
        return GetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"),
                                       NString("ExtraCommandLineEnabled"));
    };
    sources.extraCommandLine = [] {
        return CString(GetVrashRegistryString(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"),
                                              NString("ExtraCommandLine")));
    };
    SetCommandLineSources(std::move(sources));
    // Thread priorities ask the same key, once, on their first use.
    CHThread::SetNoThreadPriorityReader(
        [] { return GetRegistryFlag(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "NoThreadPriority"); });
}

}  // namespace Tovrash
