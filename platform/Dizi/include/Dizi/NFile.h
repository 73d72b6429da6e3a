#pragma once
// A file or folder of the local disk, named by its absolute POSIX path.
// The object only names a location: a valid file need not exist. Paths are
// kept absolute (a relative one is taken against the current folder when
// the object is made) without repeated or trailing '/'; symbolic links and
// ".." are left as written.
//
// Statuses are Mac OS error numbers, as the file layer reports them: 0
// success, -43 not found, -47 folder not empty, -48 exists, -50 invalid
// file, -54 permission denied, -1407 not a folder, -36 other failures.

#include <vector>

#include "Dizi/NString.h"
#include "Dizi/NTimeUtilities.h"

class NFile {
public:
    NFile() = default;
    // An empty path, or one holding a zero byte, gives an invalid file.
    explicit NFile(const NString& path);

    bool IsValid() const { return !mPath.empty(); }
    void Clear() { mPath.clear(); }

    NString GetPath() const { return NString(mPath); }
    void SetPath(const NString& path);

    // The last path component ("/" for the root); empty when invalid.
    NString GetName() const;
    // The name a person is shown; on this platform the file name itself.
    NString GetDisplayName() const;

    // Invalid for the root and for an invalid file.
    NFile GetParent() const;
    // `name` may hold further components ("a/b"); an empty name or an
    // invalid folder gives an invalid file.
    NFile GetChild(const NString& name) const;
    // The entries of a folder in the order the disk gives, without "." and
    // ".."; empty for anything that is not a readable folder.
    std::vector<NFile> GetChildren() const;

    // Symbolic links are followed, except by IsLink.
    bool Exists() const;
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsLink() const;
    // Whether this process may write the existing file or folder.
    bool IsWriteable() const;

    // Seconds since 1 January 2001, like NTimeUtilities::GetTime; 0 when
    // the file does not exist. Without a birth time from the file system
    // the creation time is the modification time.
    NTime GetCreationTime() const;
    NTime GetAccessTime() const;
    NTime GetModificationTime() const;

    // Both create missing parent folders. An existing file (CreateFile) or
    // folder (CreateDirectory) is left as it is and gives 0; the other kind
    // in the way gives -48.
    int CreateFile() const;
    int CreateDirectory() const;

    // Removes the entry; a folder must be empty unless `recursive` is set.
    // Symbolic links are removed, never followed.
    int Delete(bool recursive = false) const;
    // Removes everything inside a folder, keeping the folder. Carries on past
    // failures and returns the first one.
    int DeleteContents() const;

    // Orders by path, byte by byte; invalid files come first. -1, 0 or 1.
    int Compare(const NFile& other) const;
    bool operator==(const NFile& other) const { return mPath == other.mPath; }
    bool operator!=(const NFile& other) const { return mPath != other.mPath; }
    bool operator<(const NFile& other) const { return Compare(other) < 0; }

private:
    int MakeParent() const;

    std::string mPath;
};
