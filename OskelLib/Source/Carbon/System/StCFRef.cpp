#include "Carbon/System/StCFRef.h"

#include <cstring>

#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFData.h"
#include "CoreFoundation/CFPropertyList.h"
#include "Debugging/OskelLog.h"
#include "System/CSystemUtilities.h"

StCFRef::StCFRef(const void* object) : mObject(object) {}

StCFRef::~StCFRef() {
    if (mObject) CFRelease(mObject);
}

int StCFRef::ParsePList(CFile& file) {
    NData data;
    int status = CFileUtilities::ReadData(file, data);
    if (status != 0) return status;
    return ParsePList(data);
}

int StCFRef::ParsePList(const NData& data) {
    return ParsePList(data.GetData(), static_cast<long>(data.GetSize()));
}

int StCFRef::ParsePList(const CString& text) {
    const char* bytes = text.GetUTF8();
    return ParsePList(bytes, bytes ? static_cast<long>(std::strlen(bytes)) : 0);
}

int StCFRef::ParsePList(const void* bytes, long length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return -50;
    CFAllocatorRef allocator = CSystemUtilities::GetCFAllocator();
    // Wrapped in place: the bytes only have to live through the parse.
    static const UInt8 kNoBytes = 0;
    CFDataRef data = CFDataCreateWithBytesNoCopy(allocator, bytes ? static_cast<const UInt8*>(bytes) : &kNoBytes,
                                                 length, kCFAllocatorNull);
    if (data == nullptr) return -108;
    CFStringRef reason = nullptr;
    CFPropertyListRef root = CFPropertyListCreateFromXMLData(allocator, data, kCFPropertyListImmutable, &reason);
    CFRelease(data);
    if (root == nullptr) {
        if (reason) {
            CString text(reason, true);
            COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                          "property list not parsed: %s", text.GetUTF8());
        }
        return -50;
    }
    if (mObject) CFRelease(mObject);
    mObject = root;
    return 0;
}
