#pragma once
// The registry store: a tree of keys with typed values kept in one XML file.
// Opening, flushing and closing hold the store's own lock; code that walks or
// changes the keys itself holds GetLock() around that work. The lock is
// recursive and taken after any lock of the caller's, never before one.
//
// File: UTF-8, '\n' line ends, four spaces per level:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <registry>
//       <key name="NAME">
//           <value name="NAME" type="boolean|integer|double|string|binary">CONTENT</value>
//       </key>
//   </registry>
// A file that cannot be read is copied aside to "<name>.bak" and never read
// back; writes go to "<name>~", which is then renamed onto the file.

#include <mutex>
#include <string>

#include "Carbon/Files/CFile.h"
#include "Carbon/Registry/CRegistryKey.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFURL.h"

// The directory service's folder names (switch to the Dizi kit's types when
// it has a directory service). Domain: 0 user, 1 local machine, 2 system.
// Location: 0 home, 1 Desktop, 2 Documents, 3 Downloads, 4 Pictures, 5 logs,
// 6 preferences, 7 caches, 8 temporary, 9 application support, 10 library.
typedef int NDirectoryDomain;
typedef int NDirectoryLocation;

class CRegistry {
public:
    CRegistry();
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // A path relative to a system folder; -120 when that folder cannot be
    // had, the error of making the path's folders, else 0.
    int Open(const CString& path, CFURLPathStyle style, NDirectoryDomain domain, NDirectoryLocation location);
    int Open(const CFile& file);
    int Flush();
    int Close();
    // Writes only when the tree differs from what was last read or written.
    int FlushIfChanged();

    // Every open store writes its changes (the fast exit's last chance).
    static void FlushChangedStores();

    std::recursive_mutex& GetLock() const { return mLock; }

    CRegistryKey* GetRoot() const { return mRoot; }
    CFile GetParentFolder() const;
    const CFile& GetFile() const { return mFile; }
    void SetMutable(bool isMutable) { mMutable = isMutable; }
    bool IsMutable() const { return mMutable; }

    // The file's text for a tree (what Flush writes).
    static std::string Serialise(const CRegistryKey& root);
    // Reads a document into `root`; false (root untouched or partly filled)
    // when it is not XML, is cut short, declares a DTD subset or has another
    // top-level element than "registry".
    static bool Parse(const void* bytes, std::size_t length, CRegistryKey& root);

    // The directory service's folder (created when asked and possible), as a
    // POSIX path; empty when that domain and location name no folder.
    static std::string GetSystemFolderPath(NDirectoryDomain domain, NDirectoryLocation location);

private:
    void Read();
    int Write();
    int CloseLocked();

    CFile mFile;
    std::string mPath;  // the file's POSIX path
    CRegistryKey* mRoot = nullptr;
    bool mMutable = true;
    // A damaged file that could not be copied aside is never overwritten.
    bool mKeepDamaged = false;
    std::string mLastText;  // the tree as last read or written
    mutable std::recursive_mutex mLock;
};
