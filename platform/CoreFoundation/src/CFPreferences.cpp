#include "CoreFoundation/CFPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFDictionary.h"
#include "System/StandardFolders.h"

const CFStringRef kCFPreferencesCurrentApplication = CFSTR("kCFPreferencesCurrentApplication");

namespace {

std::string Utf8(CFStringRef text) {
    if (!text) return std::string();
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return std::string();
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// The identifier a preferences file is named after; empty when there is none
// (or one that could leave the configuration folder).
std::string Identifier(CFStringRef applicationID) {
    if (!applicationID) return std::string();
    std::string id = CFEqual(applicationID, kCFPreferencesCurrentApplication)
                         ? Utf8(CFBundleGetIdentifier(CFBundleGetMainBundle()))
                         : Utf8(applicationID);
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) return std::string();
    return id;
}

std::string FileFor(const std::string& id) {
    const std::string folder = platform::system::XdgBaseFolder("XDG_CONFIG_HOME", "/.config");
    return folder.empty() ? std::string() : folder + "/" + id + ".plist";
}

struct Store {
    std::mutex lock;
    std::map<std::string, CFMutableDictionaryRef> apps;  // never freed: process-wide
};

Store& Preferences() {
    static Store* sStore = new Store;
    return *sStore;
}

// The application's dictionary, read from its file on first use. Called
// with the store's lock held.
CFMutableDictionaryRef Dictionary(const std::string& id) {
    Store& store = Preferences();
    auto found = store.apps.find(id);
    if (found != store.apps.end()) return found->second;
    CFMutableDictionaryRef dictionary = nullptr;
    std::ifstream in(FileFor(id), std::ios::binary);
    if (in) {
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
        CFPropertyListRef root = CFPropertyListCreateWithData(nullptr, data, kCFPropertyListMutableContainers,
                                                              nullptr, nullptr);
        CFRelease(data);
        // A file that is no dictionary is replaced at the next synchronise.
        if (root && CFGetTypeID(root) == CFDictionaryGetTypeID())
            dictionary = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(root));
        if (root) CFRelease(root);
    }
    if (!dictionary)
        dictionary =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    store.apps[id] = dictionary;
    return dictionary;
}

bool WriteWhole(const std::string& path, CFDataRef data) {
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const UInt8* bytes = CFDataGetBytePtr(data);
    std::size_t left = static_cast<std::size_t>(CFDataGetLength(data));
    bool ok = true;
    while (left > 0) {
        const ssize_t n = write(fd, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temporary.c_str());
    return ok;
}

}  // namespace

CFPropertyListRef CFPreferencesCopyAppValue(CFStringRef key, CFStringRef applicationID) {
    const std::string id = Identifier(applicationID);
    if (!key || id.empty()) return nullptr;
    std::lock_guard<std::mutex> hold(Preferences().lock);
    const void* value = CFDictionaryGetValue(Dictionary(id), key);
    return value ? CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable) : nullptr;
}

void CFPreferencesSetAppValue(CFStringRef key, CFPropertyListRef value, CFStringRef applicationID) {
    const std::string id = Identifier(applicationID);
    if (!key || id.empty()) return;
    std::lock_guard<std::mutex> hold(Preferences().lock);
    CFMutableDictionaryRef dictionary = Dictionary(id);
    if (!value) {
        CFDictionaryRemoveValue(dictionary, key);
        return;
    }
    CFPropertyListRef copy = CFPropertyListCreateDeepCopy(nullptr, value, kCFPropertyListImmutable);
    if (!copy) return;  // no property-list value
    CFDictionarySetValue(dictionary, key, copy);
    CFRelease(copy);
}

Boolean CFPreferencesAppSynchronize(CFStringRef applicationID) {
    const std::string id = Identifier(applicationID);
    const std::string path = id.empty() ? std::string() : FileFor(id);
    if (path.empty()) return false;
    std::lock_guard<std::mutex> hold(Preferences().lock);
    CFDataRef data = CFPropertyListCreateXMLData(nullptr, Dictionary(id));
    if (!data) return false;
    const std::string folder = path.substr(0, path.rfind('/'));
    // The configuration folder itself may not exist yet.
    for (std::size_t slash = 1; slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    const bool written = WriteWhole(path, data);
    CFRelease(data);
    return written;
}
