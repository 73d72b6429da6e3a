#pragma once
// Read access to a file's bytes as pages: memory-mapped through the file's
// handle, or read into buffers. Every page handed out is remembered so that
// Close (and the destructor) can give them all back.

#include <map>

#include "Carbon/Files/CFile.h"

// Map kind passed through to the handle (0 read-only private, 1 read-write
// shared, 2 read-write private); callers in this layer pass 2.
typedef int MapUsage;

class CFileMap {
public:
    explicit CFileMap(bool useMapping);
    virtual ~CFileMap();

    CFileMap(const CFileMap&) = delete;
    CFileMap& operator=(const CFileMap&) = delete;

    // -43 when `file` is not an existing plain file; -54 when the handle's
    // map cannot be opened (mapped mode); -36 when the data cannot be opened
    // for reading (buffer mode). A map that is already open is closed first.
    int Open(const CFile& file, MapUsage usage);

    // A page of `length` bytes at `offset` (0: the file's whole size, not
    // reduced by the offset), or null. Buffer mode gives null when the read
    // does not succeed.
    void* Map(unsigned long long offset, unsigned long long length, MapUsage usage);
    // Gives back a page that Map returned; any other address is ignored.
    void Unmap(void* page);
    // Gives back every page, lowest address first, then closes the map or data.
    void Close();

    bool IsOpen() const { return mRef != -1; }

private:
    struct MappedPtrInfo {
        long long length;
        MapUsage usage;
    };

    void Release(void* page, const MappedPtrInfo& info);

    CFile mFile;
    MapUsage mUsage = 0;
    bool mUseMapping;
    std::map<void*, MappedPtrInfo> mPages;
    int mRef = -1;
};
