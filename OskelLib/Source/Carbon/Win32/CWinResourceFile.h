#pragma once
// The resources of a Windows executable (PE32 or PE32+): the file is mapped
// once and its resource directory walked into a list of every resource.

#include <list>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileMap.h"
#include "Carbon/Win32/CWinResourceID.h"

class CWinResourceFile {
public:
    CWinResourceFile();
    CWinResourceFile(const CWinResourceFile&) = delete;
    CWinResourceFile& operator=(const CWinResourceFile&) = delete;
    virtual ~CWinResourceFile();

    // 0; the map's error (-43 for a missing file); -108 when the file cannot
    // be mapped; -206 for anything that is not a well-formed PE file with a
    // resource directory. Whatever was loaded before is dropped first.
    int LoadFile(const CFile& file);
    void UnloadFile();

    // The first listed resource of that name and type (any language).
    bool GetResourceInfo(const CWinResourceID& id, const CWinResourceID& type, CWinResourceInfo& info) const;
    // The data inside the mapping, or null when it lies in no section or
    // outside the file. Valid until the file is unloaded or reloaded.
    const void* GetResourceData(const CWinResourceInfo& info) const;

    const std::list<CWinResourceInfo>& GetResources() const { return mResources; }
    bool IsLoaded() const { return mAddress != nullptr; }

private:
    struct Section {
        unsigned virtualAddress;
        unsigned size;
        unsigned rawPointer;
    };
    struct Walk;

    int FindResources(bool pe32Plus, unsigned long long ntHeaders);
    int ProcessEntry(Walk& walk, unsigned long long entry, int level);
    unsigned Read16(unsigned long long position) const;
    unsigned Read32(unsigned long long position) const;
    bool Inside(unsigned long long position, unsigned long long length) const;
    // -1 when the address lies in no section.
    long long RVAToFilePosition(unsigned rva) const;

    CFileMap mMap;
    const unsigned char* mAddress = nullptr;
    unsigned long long mSize = 0;
    std::vector<Section> mSections;
    std::list<CWinResourceInfo> mResources;
};
