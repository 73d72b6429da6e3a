#pragma once
// Objects stored as files in the keyed-archive layout ("$archiver",
// "$version", "$top" with "root", "$objects" with "$null" first, references
// as {"CF$UID": n}) written as an XML property list.
//
// Only property-list objects are archived: strings, numbers, Booleans, data,
// dates, arrays and dictionaries. Reading accepts exactly the classes those
// are archived as (NSString, NSMutableString, NSNumber, NSData,
// NSMutableData, NSDate, NSArray, NSMutableArray, NSDictionary,
// NSMutableDictionary): an archive that names any other class is refused as
// a whole, so a file can never make this process build a type it chose.

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFData.h"
#include "Dizi/NMutex.h"

class OSKFileUtilities {
public:
    // The archive of the object (caller releases); null when something in
    // it is no property-list object.
    static CFDataRef CreateArchivedData(CFTypeRef object);
    // The object (caller releases); null for data that is no such archive,
    // names an unknown class, or nests deeper than kMaxDepth.
    static CFTypeRef CreateObjectFromArchivedData(CFDataRef data);

    // Archives the object and, when the path is not empty, writes the data
    // to the path atomically (a temporary file renamed over it). False when
    // the object cannot be archived or the file not written.
    static bool SerializeObjectIntoFile(CFTypeRef object, const CString& path);
    // Null for an empty path, an unreadable file or a refused archive.
    static CFTypeRef DeserializeFile(const CString& path);
    // The user's application-support folder when it exists, else unspecified.
    static CFile FindApplicationSupportFolder();

    static constexpr int kMaxDepth = 512;
};

// A folder of archived objects, one file per name.
class OSKSerializedObjectsFolder {
public:
    OSKSerializedObjectsFolder() = default;
    // The process-wide instance, made on first use.
    static OSKSerializedObjectsFolder& DefaultFolder();

    CString GetFolderPath() const;
    void SetFolderPath(const CString& path);

    // folderpath + "/" + name
    CString GetFullpathOf(const CString& name) const;
    bool FileExists(const CString& name) const;
    // 0 or the file layer's status in *error.
    bool DeleteFile(const CString& name, int* error) const;
    // Caller releases; null when missing or refused.
    CFTypeRef ReadFile(const CString& name) const;
    // Makes the folder (with its parents) when missing, then writes.
    bool WriteObjectToFile(CFTypeRef object, const CString& name) const;

private:
    mutable NMutex mLock;
    CString mFolderPath;
};
