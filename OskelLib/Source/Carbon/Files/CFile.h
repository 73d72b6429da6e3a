#pragma once
// Reference to a file or folder by URL. A reference holds at most one counted
// file handle made by the file server; copies share it until one of them
// opens or changes its file, at which point that copy takes a duplicate of
// its own (copy on first use). All file-system work is the handle's.

#include "Carbon/Files/CFileHandle.h"
#include "Carbon/Text/CString.h"
#include "Carbon/Time/CDateTime.h"
#include "CoreFoundation/CFURL.h"
#include "Dizi/NFile.h"
#include "Dizi/NMutex.h"

class CFileSystemIterator;

// The Finder information record (16 bytes).
struct FileInfo {
    UInt32 fileType;
    UInt32 fileCreator;
    UInt16 finderFlags;
    struct {
        SInt16 v;
        SInt16 h;
    } location;
    UInt16 reservedField;
};
static_assert(sizeof(FileInfo) == 16, "FileInfo is the 16-byte Finder record");

class CFile {
public:
    CFile();
    CFile(const CString& path, CFURLPathStyle style);
    // The kit file's POSIX path; unspecified for an invalid one.
    CFile(const NFile& file);
    CFile(const CFile& other);
    // Adopts the caller's reference to `handle` (no retain).
    CFile(CFileHandle* handle);
    virtual ~CFile();

    CFile& operator=(const CFile& other);
    CFile& operator=(CFileHandle* handle);
    bool operator==(const CFile& other) const;
    bool operator!=(const CFile& other) const { return !(*this == other); }

    // 0 when a handle was made (existence plays no part), -43 otherwise.
    int SetFullPath(const CString& path, CFURLPathStyle style);
    // 0 when the location exists, else -43; the reference stays specified
    // for a location that does not exist yet.
    int SetCFURL(CFURLRef url, bool release);
    void SetAsUnspecified();
    bool IsSpecified() const;
    CFURLRef CopyCFURL() const;

    // Existing folders end in the style's separator, except symbolic links
    // in POSIX style. Empty when unspecified.
    const CString& GetFullPath(CFURLPathStyle style) const;
    NString GetPath(CFURLPathStyle style) const;
    const CString& GetFileName() const;
    CString GetDisplayName() const;
    const CString& GetExtension() const;
    CFile GetAppendedExtension(const CString& suffix) const;
    CFile GetChild(const CString& name) const;
    CFile GetParent() const;
    // The kit file for the POSIX full path (invalid when unspecified).
    operator NFile() const;
    // The caller deletes the iterator; null when unspecified.
    CFileSystemIterator* GetFileIterator() const;
    short GetVolRefNum() const;

    bool Exists() const;
    bool FileExists() const;
    bool DirectoryExists() const;
    bool IsSymbolicLink() const;
    bool IsAlias() const;
    bool IsVisible() const;
    bool IsArchived() const;
    bool IsCompressed() const;

    int CreateNewDirectory();
    int CreateNewFile();
    int CopyTo(const CFile& destination) const;
    int MoveTo(const CFile& destination);
    int Rename(const CString& newName, bool replaceExisting);
    int Delete(bool recursive);
    int DeleteDirectoryContents();
    void CloseDirectoryContents();

    CDateTime GetModificationDate() const;
    int GetFileInfo(FileInfo& info) const;
    int SetFileInfo(const FileInfo& info);
    int GetFileInfo(unsigned int which, FSCatalogInfo& info) const;
    int SetFileInfo(unsigned int which, const FSCatalogInfo& info);
    long long GetSize() const;
    long long GetSizeOnDisk() const;
    int SetSize(long long size, unsigned short mode);

    // Data fork. Permissions: 1 read, 2 write, 3 read and write, 4 shared.
    short Open(short permission, bool create);
    bool IsOpen() const;
    int Close();
    int Flush();
    long long GetPosition() const;
    int SetPosition(long long offset, unsigned short mode);
    int ReadData(void* buffer, long long* count, long long offset, unsigned short mode);
    int WriteData(const void* buffer, long long* count, long long offset, unsigned short mode, bool truncate);
    // Nothing is started, and the completion never called, when the data is
    // not open.
    void ReadDataAsync(void* context, CFileAsyncCompletion completion, void* buffer, long long count,
                       long long offset, unsigned short mode);
    void WriteDataAsync(void* context, CFileAsyncCompletion completion, const void* buffer, long long count,
                        long long offset, unsigned short mode, bool truncate);

    short OpenMap(short permission);
    unsigned char* MapPage(short map, long long offset, long long length, short permission);
    int UnmapPage(short map, unsigned char* page, long long length, short flags);
    int CloseMap(short map);

private:
    friend class StOpenDataFile;

    // Takes a private duplicate when the handle is owned by another reference.
    void ResolveFile() const;
    // Adopts `handle` (already counted for us) in place of the current one.
    void TakeHandle(CFileHandle* handle, bool touch);
    void DropHandle();
    int CloseData();

    mutable NMutex mLock;
    mutable CString mExtension;
    mutable CFileHandle* mHandle = nullptr;
};

// Orders references for maps: by file name, then by full POSIX path, both
// ignoring case.
struct CFile_Less {
    bool operator()(const CFile& a, const CFile& b) const;
};

// Opens a file's data for a scope (creating the file first when the
// permission writes); closes it at the end only if it opened it.
class StOpenDataFile {
public:
    StOpenDataFile(CFile& file, short permission);
    ~StOpenDataFile();
    StOpenDataFile(const StOpenDataFile&) = delete;
    StOpenDataFile& operator=(const StOpenDataFile&) = delete;

    bool DidOpen() const { return mOpened; }

private:
    CFile& mFile;
    bool mOpened = false;
};
