#include "Targets/Mac/Files/OSKFileUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"
#include "System/CSystemUtilities.h"

namespace {

CFAllocatorRef Allocator() { return CSystemUtilities::GetCFAllocator(); }

bool Is(CFTypeRef object, CFTypeID type) { return object && CFGetTypeID(object) == type; }

CFNumberRef MakeInteger(long long value) { return CFNumberCreate(Allocator(), kCFNumberSInt64Type, &value); }

CFMutableDictionaryRef MakeDictionary() {
    return CFDictionaryCreateMutable(Allocator(), 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

CFMutableArrayRef MakeArray() { return CFArrayCreateMutable(Allocator(), 0, &kCFTypeArrayCallBacks); }

// Puts a value into a container and drops our reference.
void SetOwned(CFMutableDictionaryRef dictionary, CFStringRef key, CFTypeRef value) {
    CFDictionarySetValue(dictionary, key, value);
    CFRelease(value);
}

CFDictionaryRef MakeUID(CFIndex index) {
    CFMutableDictionaryRef uid = MakeDictionary();
    SetOwned(uid, CFSTR("CF$UID"), MakeInteger(index));
    return uid;
}

// ---- writing ----

class Archiver {
public:
    Archiver() : mObjects(MakeArray()), mClasses(MakeDictionary()) {
        CFArrayAppendValue(mObjects, CFSTR("$null"));
    }
    ~Archiver() {
        CFRelease(mObjects);
        CFRelease(mClasses);
    }
    Archiver(const Archiver&) = delete;
    Archiver& operator=(const Archiver&) = delete;

    // The index of the encoded object in $objects, or -1.
    CFIndex Encode(CFTypeRef object, int depth) {
        if (!object || depth > OSKFileUtilities::kMaxDepth) return -1;
        const CFTypeID type = CFGetTypeID(object);
        if (type == CFStringGetTypeID() || type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() ||
            type == CFDataGetTypeID())
            return Append(object);
        if (type == CFDateGetTypeID()) {
            CFMutableDictionaryRef record = MakeDictionary();
            const double time = CFDateGetAbsoluteTime(static_cast<CFDateRef>(object));
            SetOwned(record, CFSTR("NS.time"), CFNumberCreate(Allocator(), kCFNumberFloat64Type, &time));
            return Finish(record, CFSTR("NSDate"));
        }
        if (type == CFArrayGetTypeID()) {
            auto array = static_cast<CFArrayRef>(object);
            CFMutableArrayRef references = MakeArray();
            for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
                const CFIndex at = Encode(CFArrayGetValueAtIndex(array, i), depth + 1);
                if (at < 0) {
                    CFRelease(references);
                    return -1;
                }
                CFDictionaryRef uid = MakeUID(at);
                CFArrayAppendValue(references, uid);
                CFRelease(uid);
            }
            CFMutableDictionaryRef record = MakeDictionary();
            SetOwned(record, CFSTR("NS.objects"), references);
            return Finish(record, CFSTR("NSArray"));
        }
        if (type == CFDictionaryGetTypeID()) {
            auto dictionary = static_cast<CFDictionaryRef>(object);
            const CFIndex count = CFDictionaryGetCount(dictionary);
            std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
            CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
            CFMutableArrayRef keyRefs = MakeArray();
            CFMutableArrayRef valueRefs = MakeArray();
            bool ok = true;
            for (CFIndex i = 0; ok && i < count; ++i) {
                const CFIndex key = Encode(keys[static_cast<size_t>(i)], depth + 1);
                const CFIndex value = key < 0 ? -1 : Encode(values[static_cast<size_t>(i)], depth + 1);
                ok = key >= 0 && value >= 0;
                if (!ok) break;
                CFDictionaryRef keyUID = MakeUID(key), valueUID = MakeUID(value);
                CFArrayAppendValue(keyRefs, keyUID);
                CFArrayAppendValue(valueRefs, valueUID);
                CFRelease(keyUID);
                CFRelease(valueUID);
            }
            if (!ok) {
                CFRelease(keyRefs);
                CFRelease(valueRefs);
                return -1;
            }
            CFMutableDictionaryRef record = MakeDictionary();
            SetOwned(record, CFSTR("NS.keys"), keyRefs);
            SetOwned(record, CFSTR("NS.objects"), valueRefs);
            return Finish(record, CFSTR("NSDictionary"));
        }
        return -1;
    }

    CFDataRef CreateData(CFIndex root) {
        CFMutableDictionaryRef archive = MakeDictionary();
        CFDictionarySetValue(archive, CFSTR("$archiver"), CFSTR("NSKeyedArchiver"));
        SetOwned(archive, CFSTR("$version"), MakeInteger(100000));
        CFMutableDictionaryRef top = MakeDictionary();
        SetOwned(top, CFSTR("root"), MakeUID(root));
        SetOwned(archive, CFSTR("$top"), top);
        CFDictionarySetValue(archive, CFSTR("$objects"), mObjects);
        CFDataRef data = CFPropertyListCreateData(Allocator(), archive, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
        CFRelease(archive);
        return data;
    }

private:
    CFIndex Append(CFTypeRef object) {
        CFArrayAppendValue(mObjects, object);
        return CFArrayGetCount(mObjects) - 1;
    }

    // Adds the record with its class reference; takes the record.
    CFIndex Finish(CFMutableDictionaryRef record, CFStringRef className) {
        const CFIndex at = Append(record);
        CFRelease(record);
        SetOwned(record, CFSTR("$class"), MakeUID(ClassIndex(className)));
        return at;
    }

    CFIndex ClassIndex(CFStringRef className) {
        CFTypeRef known = CFDictionaryGetValue(mClasses, className);
        CFIndex index = 0;
        if (known && CFNumberGetValue(static_cast<CFNumberRef>(known), kCFNumberCFIndexType, &index)) return index;
        CFMutableDictionaryRef record = MakeDictionary();
        CFDictionarySetValue(record, CFSTR("$classname"), className);
        const void* names[] = {className, CFSTR("NSObject")};
        SetOwned(record, CFSTR("$classes"), CFArrayCreate(Allocator(), names, 2, &kCFTypeArrayCallBacks));
        index = Append(record);
        CFRelease(record);
        SetOwned(mClasses, className, MakeInteger(index));
        return index;
    }

    CFMutableArrayRef mObjects;
    CFMutableDictionaryRef mClasses;
};

// ---- reading ----

class Unarchiver {
public:
    explicit Unarchiver(CFArrayRef objects)
        : mObjects(objects), mBusy(static_cast<size_t>(CFArrayGetCount(objects)), false) {}

    // A new reference, or null when the archive is refused.
    CFTypeRef Decode(CFTypeRef reference, int depth) {
        CFIndex index = 0;
        if (!UID(reference, index) || index == 0 || depth > OSKFileUtilities::kMaxDepth) return nullptr;
        // Property-list objects cannot hold themselves: a loop is a damaged archive.
        if (mBusy[static_cast<size_t>(index)]) return nullptr;
        CFTypeRef object = CFArrayGetValueAtIndex(mObjects, index);
        const CFTypeID type = CFGetTypeID(object);
        if (type == CFStringGetTypeID()) {
            // "$null" is only ever referenced as index 0.
            return CFRetain(object);
        }
        if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID() || type == CFDataGetTypeID())
            return CFRetain(object);
        if (type != CFDictionaryGetTypeID()) return nullptr;
        auto record = static_cast<CFDictionaryRef>(object);
        CFStringRef className = ClassName(record);
        if (!className) return nullptr;
        mBusy[static_cast<size_t>(index)] = true;
        CFTypeRef result = DecodeRecord(record, className, depth);
        mBusy[static_cast<size_t>(index)] = false;
        return result;
    }

    bool UID(CFTypeRef reference, CFIndex& index) const {
        if (!Is(reference, CFDictionaryGetTypeID())) return false;
        auto dictionary = static_cast<CFDictionaryRef>(reference);
        CFTypeRef number = CFDictionaryGetValue(dictionary, CFSTR("CF$UID"));
        if (CFDictionaryGetCount(dictionary) != 1 || !Is(number, CFNumberGetTypeID())) return false;
        long long value = -1;
        if (!CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value)) return false;
        if (value < 0 || value >= CFArrayGetCount(mObjects)) return false;
        index = static_cast<CFIndex>(value);
        return true;
    }

private:
    CFStringRef ClassName(CFDictionaryRef record) const {
        CFIndex classIndex = 0;
        if (!UID(CFDictionaryGetValue(record, CFSTR("$class")), classIndex) || classIndex == 0) return nullptr;
        CFTypeRef classRecord = CFArrayGetValueAtIndex(mObjects, classIndex);
        if (!Is(classRecord, CFDictionaryGetTypeID())) return nullptr;
        CFTypeRef name = CFDictionaryGetValue(static_cast<CFDictionaryRef>(classRecord), CFSTR("$classname"));
        return Is(name, CFStringGetTypeID()) ? static_cast<CFStringRef>(name) : nullptr;
    }

    CFArrayRef References(CFDictionaryRef record, CFStringRef key) const {
        CFTypeRef value = CFDictionaryGetValue(record, key);
        return Is(value, CFArrayGetTypeID()) ? static_cast<CFArrayRef>(value) : nullptr;
    }

    // Decodes every reference of the array into `out`; false on any refusal.
    bool DecodeAll(CFArrayRef references, std::vector<CFTypeRef>& out, int depth) {
        for (CFIndex i = 0; i < CFArrayGetCount(references); ++i) {
            CFTypeRef one = Decode(CFArrayGetValueAtIndex(references, i), depth + 1);
            if (!one) return false;
            out.push_back(one);
        }
        return true;
    }

    static void ReleaseAll(std::vector<CFTypeRef>& objects) {
        for (CFTypeRef object : objects) CFRelease(object);
        objects.clear();
    }

    CFTypeRef DecodeRecord(CFDictionaryRef record, CFStringRef className, int depth) {
        if (CFEqual(className, CFSTR("NSString")) || CFEqual(className, CFSTR("NSMutableString"))) {
            CFTypeRef text = CFDictionaryGetValue(record, CFSTR("NS.string"));
            return Is(text, CFStringGetTypeID()) ? CFRetain(text) : nullptr;
        }
        if (CFEqual(className, CFSTR("NSData")) || CFEqual(className, CFSTR("NSMutableData"))) {
            CFTypeRef bytes = CFDictionaryGetValue(record, CFSTR("NS.bytes"));
            return Is(bytes, CFDataGetTypeID()) ? CFRetain(bytes) : nullptr;
        }
        if (CFEqual(className, CFSTR("NSDate"))) {
            CFTypeRef time = CFDictionaryGetValue(record, CFSTR("NS.time"));
            double at = 0;
            if (!Is(time, CFNumberGetTypeID()) ||
                !CFNumberGetValue(static_cast<CFNumberRef>(time), kCFNumberFloat64Type, &at))
                return nullptr;
            return CFDateCreate(Allocator(), at);
        }
        if (CFEqual(className, CFSTR("NSArray")) || CFEqual(className, CFSTR("NSMutableArray"))) {
            CFArrayRef references = References(record, CFSTR("NS.objects"));
            std::vector<CFTypeRef> items;
            if (!references || !DecodeAll(references, items, depth)) {
                ReleaseAll(items);
                return nullptr;
            }
            CFArrayRef array =
                CFArrayCreate(Allocator(), items.data(), static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks);
            ReleaseAll(items);
            return array;
        }
        if (CFEqual(className, CFSTR("NSDictionary")) || CFEqual(className, CFSTR("NSMutableDictionary"))) {
            CFArrayRef keyRefs = References(record, CFSTR("NS.keys"));
            CFArrayRef valueRefs = References(record, CFSTR("NS.objects"));
            if (!keyRefs || !valueRefs || CFArrayGetCount(keyRefs) != CFArrayGetCount(valueRefs)) return nullptr;
            std::vector<CFTypeRef> keys, values;
            if (!DecodeAll(keyRefs, keys, depth) || !DecodeAll(valueRefs, values, depth)) {
                ReleaseAll(keys);
                ReleaseAll(values);
                return nullptr;
            }
            CFDictionaryRef dictionary =
                CFDictionaryCreate(Allocator(), keys.data(), values.data(), static_cast<CFIndex>(keys.size()),
                                   &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            ReleaseAll(keys);
            ReleaseAll(values);
            return dictionary;
        }
        return nullptr;  // a class outside the known set
    }

    CFArrayRef mObjects;
    std::vector<bool> mBusy;
};

std::string UTF8(const CString& text) {
    const char* utf8 = text.GetUTF8();
    return utf8 ? utf8 : "";
}

bool WriteAtomically(const std::string& path, const UInt8* bytes, size_t size) {
    static std::atomic<unsigned> counter{0};
    const std::string temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd == -1) return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<size_t>(wrote);
    }
    const bool ok = done == size && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

// ---- OSKFileUtilities ----------------------------------------------------------

CFDataRef OSKFileUtilities::CreateArchivedData(CFTypeRef object) {
    Archiver archiver;
    const CFIndex root = archiver.Encode(object, 0);
    return root < 0 ? nullptr : archiver.CreateData(root);
}

CFTypeRef OSKFileUtilities::CreateObjectFromArchivedData(CFDataRef data) {
    if (!data) return nullptr;
    CFPropertyListRef list = CFPropertyListCreateWithData(Allocator(), data, kCFPropertyListImmutable, nullptr, nullptr);
    if (!list) return nullptr;
    CFTypeRef result = nullptr;
    if (Is(list, CFDictionaryGetTypeID())) {
        auto archive = static_cast<CFDictionaryRef>(list);
        CFTypeRef archiver = CFDictionaryGetValue(archive, CFSTR("$archiver"));
        CFTypeRef objects = CFDictionaryGetValue(archive, CFSTR("$objects"));
        CFTypeRef top = CFDictionaryGetValue(archive, CFSTR("$top"));
        if (Is(archiver, CFStringGetTypeID()) && CFEqual(archiver, CFSTR("NSKeyedArchiver")) &&
            Is(objects, CFArrayGetTypeID()) && Is(top, CFDictionaryGetTypeID())) {
            Unarchiver unarchiver(static_cast<CFArrayRef>(objects));
            result = unarchiver.Decode(CFDictionaryGetValue(static_cast<CFDictionaryRef>(top), CFSTR("root")), 0);
        }
    }
    CFRelease(list);
    return result;
}

bool OSKFileUtilities::SerializeObjectIntoFile(CFTypeRef object, const CString& path) {
    CFDataRef data = CreateArchivedData(object);
    if (!data) return false;
    bool ok = true;
    if (!path.IsEmpty())
        ok = WriteAtomically(UTF8(path), CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)));
    CFRelease(data);
    return ok;
}

CFTypeRef OSKFileUtilities::DeserializeFile(const CString& path) {
    if (path.IsEmpty()) return nullptr;
    std::ifstream file(UTF8(path), std::ios::binary);
    if (!file) return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return nullptr;
    CFDataRef data = CFDataCreate(Allocator(), reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    CFTypeRef object = CreateObjectFromArchivedData(data);
    if (data) CFRelease(data);
    return object;
}

CFile OSKFileUtilities::FindApplicationSupportFolder() {
    CFile folder = CFileUtilities::GetApplicationSupportFolder();
    return folder.DirectoryExists() ? folder : CFile();
}

// ---- OSKSerializedObjectsFolder ------------------------------------------------

OSKSerializedObjectsFolder& OSKSerializedObjectsFolder::DefaultFolder() {
    static OSKSerializedObjectsFolder* folder = new OSKSerializedObjectsFolder;  // thread-safe static creation
    return *folder;
}

CString OSKSerializedObjectsFolder::GetFolderPath() const {
    NMutexLock hold(mLock);
    return mFolderPath;
}

void OSKSerializedObjectsFolder::SetFolderPath(const CString& path) {
    NMutexLock hold(mLock);
    mFolderPath = path;
}

CString OSKSerializedObjectsFolder::GetFullpathOf(const CString& name) const {
    return GetFolderPath() + CString("/") + name;
}

bool OSKSerializedObjectsFolder::FileExists(const CString& name) const {
    struct stat info;
    return stat(UTF8(GetFullpathOf(name)).c_str(), &info) == 0;
}

bool OSKSerializedObjectsFolder::DeleteFile(const CString& name, int* error) const {
    const int result = unlink(UTF8(GetFullpathOf(name)).c_str());
    const int status = CFileServer::PosixToStatus(result, errno);
    if (error) *error = status;
    return status == 0;
}

CFTypeRef OSKSerializedObjectsFolder::ReadFile(const CString& name) const {
    return OSKFileUtilities::DeserializeFile(GetFullpathOf(name));
}

bool OSKSerializedObjectsFolder::WriteObjectToFile(CFTypeRef object, const CString& name) const {
    CFile folder(GetFolderPath(), kCFURLPOSIXPathStyle);
    if (!folder.IsSpecified()) return false;
    if (!folder.DirectoryExists() && CFileUtilities::CreateFullPath(folder) != 0) return false;
    return OSKFileUtilities::SerializeObjectIntoFile(object, GetFullpathOf(name));
}
