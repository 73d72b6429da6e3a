#include "CoreFoundation/CFBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "CFInternal.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFPropertyList.h"
#include "CoreFoundation/CFRuntime.h"
#include "System/FolderEntries.h"

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleLocalizationsKey = CFSTR("CFBundleLocalizations");

namespace {

struct BundleData {
    std::string folder;      // no trailing '/'
    std::string contents;    // folder + "/Contents", or folder for a flat bundle
    std::string resources;   // Contents/Resources, or folder
    std::string executable;  // the running program for the main bundle, else empty
    bool flat = false;
};

}  // namespace

struct __CFBundle {
    CFRuntimeBase base;
    BundleData* data;
    CFDictionaryRef info;
};

namespace {

void FinalizeBundle(CFTypeRef cf) {
    auto* bundle = static_cast<__CFBundle*>(const_cast<void*>(cf));
    delete bundle->data;
    if (bundle->info) CFRelease(bundle->info);
}

const CFRuntimeClass kBundleClass = {"CFBundle", FinalizeBundle, nullptr, nullptr, nullptr};

std::string UTF8(CFStringRef text) {
    if (!text) return std::string();
    const CFIndex length = CFStringGetLength(text);
    const CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
    std::string out(static_cast<size_t>(size), '\0');
    if (!CFStringGetCString(text, out.data(), size, kCFStringEncodingUTF8)) return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

CFStringRef MakeString(const std::string& utf8) {
    return CFStringCreateWithBytes(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(utf8.data()),
                                   static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
}

CFURLRef MakeURL(const std::string& path, bool folder) {
    return CFURLCreateFromFileSystemRepresentation(kCFAllocatorSystemDefault,
                                                   reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), folder);
}

std::string PathOfURL(CFURLRef url) {
    if (!url) return std::string();
    std::vector<UInt8> buffer(PATH_MAX * 4);
    if (!CFURLGetFileSystemRepresentation(url, true, buffer.data(), static_cast<CFIndex>(buffer.size())))
        return std::string();
    std::string path(reinterpret_cast<const char*>(buffer.data()));
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

CFDictionaryRef EmptyDictionary(CFAllocatorRef allocator) {
    return CFDictionaryCreate(allocator, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                              &kCFTypeDictionaryValueCallBacks);
}

// An unreadable or non-dictionary Info.plist counts as none.
CFDictionaryRef ReadInfoDictionary(CFAllocatorRef allocator, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return EmptyDictionary(allocator);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CFDataRef data = CFDataCreate(kCFAllocatorSystemDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    if (!data) return EmptyDictionary(allocator);
    CFPropertyListRef list = CFPropertyListCreateWithData(allocator, data, kCFPropertyListImmutable, nullptr, nullptr);
    CFRelease(data);
    if (list && CFGetTypeID(list) == CFDictionaryGetTypeID()) return static_cast<CFDictionaryRef>(list);
    if (list) CFRelease(list);
    return EmptyDictionary(allocator);
}

CFBundleRef MakeBundle(CFAllocatorRef allocator, const std::string& folder, const std::string& executable) {
    if (!IsFolder(folder)) return nullptr;
    auto* bundle = static_cast<__CFBundle*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, CFBundleGetTypeID(), sizeof(__CFBundle) - sizeof(CFRuntimeBase))));
    if (!bundle) return nullptr;
    bundle->data = new BundleData;
    BundleData& data = *bundle->data;
    data.folder = folder;
    data.executable = executable;
    data.flat = !IsFolder(folder + "/Contents");
    data.contents = data.flat ? folder : folder + "/Contents";
    data.resources = data.flat ? folder : data.contents + "/Resources";
    bundle->info = ReadInfoDictionary(allocator, data.contents + "/Info.plist");
    return bundle;
}

std::string InfoString(CFBundleRef bundle, CFStringRef key) {
    CFTypeRef value = CFDictionaryGetValue(bundle->info, key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? UTF8(static_cast<CFStringRef>(value)) : std::string();
}

// "en_GB.UTF-8@euro" -> "en_GB"; "C" and "POSIX" say nothing.
std::string LanguageOfLocale(std::string value) {
    value = value.substr(0, value.find_first_of(".@"));
    if (value == "C" || value == "POSIX") return std::string();
    return value;
}

std::vector<std::string> UserLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string text = list;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find(':', start);
            if (end == std::string::npos) end = text.size();
            std::string one = LanguageOfLocale(text.substr(start, end - start));
            if (!one.empty()) languages.push_back(one);
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value) {
            std::string one = LanguageOfLocale(value);
            if (!one.empty()) languages.push_back(one);
            break;
        }
    }
    return languages;
}

std::string Normalised(std::string id) {
    std::replace(id.begin(), id.end(), '-', '_');
    return Lower(id);
}

// The best of `available` for the user's languages: the same identifier,
// else the same language, tried per user language in order; else "" .
std::string BestLocalization(const std::vector<std::string>& available,
                             const std::vector<std::string>& languages) {
    for (const std::string& wanted : languages) {
        const std::string w = Normalised(wanted);
        for (const std::string& have : available)
            if (Normalised(have) == w) return have;
        const std::string language = w.substr(0, w.find('_'));
        for (const std::string& have : available)
            if (Normalised(have).substr(0, Normalised(have).find('_')) == language) return have;
    }
    return std::string();
}

std::string BestLocalization(const std::vector<std::string>& available) {
    return BestLocalization(available, UserLanguages());
}

std::vector<std::string> Texts(CFArrayRef array) {
    std::vector<std::string> texts;
    for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) {
        CFTypeRef one = CFArrayGetValueAtIndex(array, i);
        texts.push_back(CFGetTypeID(one) == CFStringGetTypeID() ? UTF8(static_cast<CFStringRef>(one)) : "");
    }
    return texts;
}

std::vector<std::string> Localizations(CFBundleRef bundle) {
    std::vector<std::string> names;
    for (const std::string& entry : platform::system::FolderEntries(bundle->data->resources)) {
        if (entry.size() > 6 && Lower(entry.substr(entry.size() - 6)) == ".lproj" &&
            IsFolder(bundle->data->resources + "/" + entry))
            names.push_back(entry.substr(0, entry.size() - 6));
    }
    CFTypeRef listed = CFDictionaryGetValue(bundle->info, kCFBundleLocalizationsKey);
    if (listed && CFGetTypeID(listed) == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(listed);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            CFTypeRef one = CFArrayGetValueAtIndex(array, i);
            if (CFGetTypeID(one) == CFStringGetTypeID()) names.push_back(UTF8(static_cast<CFStringRef>(one)));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string DevelopmentRegion(CFBundleRef bundle) {
    std::string region = InfoString(bundle, kCFBundleDevelopmentRegionKey);
    return region.empty() ? "en" : region;
}

// The ".lproj" folders to search, best first.
std::vector<std::string> LocalizationFolders(CFBundleRef bundle) {
    std::vector<std::string> order;
    const std::vector<std::string> available = Localizations(bundle);
    std::string best = BestLocalization(available);
    if (!best.empty()) order.push_back(best);
    const std::string region = DevelopmentRegion(bundle);
    if (std::find(order.begin(), order.end(), region) == order.end()) order.push_back(region);
    if (std::find(order.begin(), order.end(), "Base") == order.end()) order.push_back("Base");
    return order;
}

std::string FileName(CFStringRef name, CFStringRef type) {
    std::string file = UTF8(name);
    std::string extension = UTF8(type);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    if (!extension.empty()) file += "." + extension;
    return file;
}

// Refuses names that would climb out of the resources.
bool SafeRelative(const std::string& path) {
    if (!path.empty() && path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

CFURLRef FindResource(CFBundleRef bundle, CFStringRef name, CFStringRef type, CFStringRef subDir,
                      const std::vector<std::string>& localizations) {
    if (!bundle || !name) return nullptr;
    const std::string file = FileName(name, type);
    std::string sub = UTF8(subDir);
    while (!sub.empty() && sub.back() == '/') sub.pop_back();
    if (file.empty() || !SafeRelative(file) || !SafeRelative(sub)) return nullptr;
    const std::string tail = (sub.empty() ? std::string() : sub + "/") + file;
    std::vector<std::string> candidates{bundle->data->resources + "/" + tail};
    for (const std::string& loc : localizations) candidates.push_back(bundle->data->resources + "/" + loc + ".lproj/" + tail);
    for (const std::string& path : candidates) {
        if (Exists(path)) return MakeURL(path, IsFolder(path));
    }
    return nullptr;
}

}  // namespace

CFTypeID CFBundleGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kBundleClass);
    return id;
}

CFBundleRef _CFBundleCreateForExecutableURL(CFAllocatorRef allocator, CFURLRef executableURL) {
    const std::string executable = PathOfURL(executableURL);
    if (executable.empty()) return nullptr;
    // ".app/Contents/MacOS/<exe>": the bundle is that ".app" folder.
    const std::string lower = Lower(executable);
    const std::string marker = ".app/contents/macos/";
    size_t at = lower.rfind(marker);
    if (at != std::string::npos && executable.find('/', at + marker.size()) == std::string::npos) {
        CFBundleRef bundle = MakeBundle(allocator, executable.substr(0, at + 4), executable);
        if (bundle) return bundle;
    }
    const size_t slash = executable.rfind('/');
    const std::string folder = slash == 0 ? "/" : executable.substr(0, slash);
    return MakeBundle(allocator, folder, executable);
}

CFBundleRef CFBundleGetMainBundle(void) {
    static CFBundleRef main = [] {
        char buffer[PATH_MAX + 1];
        const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
        if (length <= 0) return static_cast<CFBundleRef>(nullptr);
        CFURLRef url = MakeURL(std::string(buffer, static_cast<size_t>(length)), false);
        CFBundleRef bundle = url ? _CFBundleCreateForExecutableURL(kCFAllocatorSystemDefault, url) : nullptr;
        if (url) CFRelease(url);
        if (bundle) _CFRuntimeSetImmortal(bundle);
        return bundle;
    }();
    return main;
}

CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL) {
    const std::string folder = PathOfURL(bundleURL);
    if (folder.empty()) return nullptr;
    return MakeBundle(allocator, folder, std::string());
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) { return bundle ? MakeURL(bundle->data->folder, true) : nullptr; }

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
    return bundle ? MakeURL(bundle->data->resources, true) : nullptr;
}

CFURLRef CFBundleCopyPrivateFrameworksURL(CFBundleRef bundle) {
    return bundle ? MakeURL(bundle->data->contents + "/Frameworks", true) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
    if (!bundle) return nullptr;
    if (!bundle->data->executable.empty()) return MakeURL(bundle->data->executable, false);
    const std::string name = InfoString(bundle, kCFBundleExecutableKey);
    if (name.empty()) return nullptr;
    CFStringRef text = MakeString(name);
    CFURLRef url = CFBundleCopyAuxiliaryExecutableURL(bundle, text);
    if (text) CFRelease(text);
    return url;
}

CFURLRef CFBundleCopyAuxiliaryExecutableURL(CFBundleRef bundle, CFStringRef executableName) {
    if (!bundle || !executableName) return nullptr;
    const std::string name = UTF8(executableName);
    CFURLRef result = nullptr;
    if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..") {
        const std::string path = bundle->data->flat ? bundle->data->folder + "/" + name
                                                    : bundle->data->contents + "/MacOS/" + name;
        if (IsFile(path)) result = MakeURL(path, false);
    }
    return result;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) { return bundle ? bundle->info : nullptr; }

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key) {
    return bundle && key ? CFDictionaryGetValue(bundle->info, key) : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleIdentifierKey);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : nullptr;
}

CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleDevelopmentRegionKey);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value) : CFSTR("en");
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName) {
    if (!bundle) return nullptr;
    return FindResource(bundle, resourceName, resourceType, subDirName, LocalizationFolders(bundle));
}

CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName,
                                                CFStringRef resourceType, CFStringRef subDirName,
                                                CFStringRef localizationName) {
    if (!bundle) return nullptr;
    std::vector<std::string> only;
    const std::string loc = UTF8(localizationName);
    if (!loc.empty() && SafeRelative(loc) && loc.find('/') == std::string::npos) only.push_back(loc);
    return FindResource(bundle, resourceName, resourceType, subDirName, only);
}

CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef bundle, CFStringRef resourceType, CFStringRef subDirName) {
    if (!bundle) return nullptr;
    CFMutableArrayRef urls = CFArrayCreateMutable(kCFAllocatorSystemDefault, 0, &kCFTypeArrayCallBacks);
    std::string sub = UTF8(subDirName);
    if (!SafeRelative(sub)) return urls;
    std::string extension = UTF8(resourceType);
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    std::vector<std::string> folders{bundle->data->resources + (sub.empty() ? "" : "/" + sub)};
    const std::string best = BestLocalization(Localizations(bundle));
    const std::string loc = best.empty() ? DevelopmentRegion(bundle) : best;
    folders.push_back(bundle->data->resources + "/" + loc + ".lproj" + (sub.empty() ? "" : "/" + sub));
    for (const std::string& folder : folders) {
        for (const std::string& name : platform::system::FolderEntries(folder)) {
            const std::string path = folder + "/" + name;
            if (!IsFile(path)) continue;
            if (!extension.empty()) {
                const size_t dot = name.rfind('.');
                if (dot == std::string::npos || name.substr(dot + 1) != extension) continue;
            }
            if (CFURLRef url = MakeURL(path, false)) {
                CFArrayAppendValue(urls, url);
                CFRelease(url);
            }
        }
    }
    return urls;
}

CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle) {
    if (!bundle) return nullptr;
    CFMutableArrayRef names = CFArrayCreateMutable(kCFAllocatorSystemDefault, 0, &kCFTypeArrayCallBacks);
    for (const std::string& name : Localizations(bundle)) {
        if (CFStringRef text = MakeString(name)) {
            CFArrayAppendValue(names, text);
            CFRelease(text);
        }
    }
    return names;
}

CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray) {
    CFMutableArrayRef result = CFArrayCreateMutable(kCFAllocatorSystemDefault, 0, &kCFTypeArrayCallBacks);
    if (!locArray || CFArrayGetCount(locArray) == 0) return result;
    std::vector<std::string> available;
    for (CFIndex i = 0; i < CFArrayGetCount(locArray); ++i) {
        CFTypeRef one = CFArrayGetValueAtIndex(locArray, i);
        available.push_back(CFGetTypeID(one) == CFStringGetTypeID() ? UTF8(static_cast<CFStringRef>(one)) : "");
    }
    const std::string best = BestLocalization(available);
    for (CFIndex i = 0; i < CFArrayGetCount(locArray); ++i) {
        if (available[static_cast<size_t>(i)] == best || (best.empty() && i == 0)) {
            CFArrayAppendValue(result, CFArrayGetValueAtIndex(locArray, i));
            break;
        }
    }
    return result;
}

CFArrayRef CFBundleCopyLocalizationsForPreferences(CFArrayRef locArray, CFArrayRef prefArray) {
    CFMutableArrayRef result = CFArrayCreateMutable(kCFAllocatorSystemDefault, 0, &kCFTypeArrayCallBacks);
    if (!locArray || CFArrayGetCount(locArray) == 0) return result;
    const std::vector<std::string> available = Texts(locArray);
    std::vector<std::string> languages = prefArray ? Texts(prefArray) : UserLanguages();
    languages.erase(std::remove(languages.begin(), languages.end(), std::string()), languages.end());
    // Every preference in order adds its best match; nothing matched: the first.
    std::vector<CFIndex> chosen;
    for (const std::string& language : languages) {
        const std::string best = BestLocalization(available, {language});
        if (best.empty()) continue;
        for (CFIndex i = 0; i < CFArrayGetCount(locArray); ++i) {
            if (available[static_cast<size_t>(i)] != best) continue;
            if (std::find(chosen.begin(), chosen.end(), i) == chosen.end()) chosen.push_back(i);
            break;
        }
    }
    if (chosen.empty()) chosen.push_back(0);
    for (CFIndex i : chosen) CFArrayAppendValue(result, CFArrayGetValueAtIndex(locArray, i));
    return result;
}
