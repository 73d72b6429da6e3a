#include "Carbon/Files/CFileMap.h"

#include <cstring>
#include <new>

CFileMap::CFileMap(bool useMapping) : mUseMapping(useMapping) {}

CFileMap::~CFileMap() {
    Close();
}

int CFileMap::Open(const CFile& file, MapUsage usage) {
    if (!file.FileExists()) return -43;
    // Opening again would otherwise leak the earlier descriptor and pages.
    Close();
    mFile = file;
    mUsage = usage;
    if (mUseMapping) {
        mRef = mFile.OpenMap(static_cast<short>(usage));
        return mRef == -1 ? -54 : 0;
    }
    mRef = mFile.Open(1, false);
    return mRef == -1 ? -36 : 0;
}

void* CFileMap::Map(unsigned long long offset, unsigned long long length, MapUsage usage) {
    if (length == 0) length = static_cast<unsigned long long>(mFile.GetSize());
    void* page = nullptr;
    if (mUseMapping) {
        page = mFile.MapPage(static_cast<short>(mRef), static_cast<long long>(offset),
                             static_cast<long long>(length), static_cast<short>(usage));
    } else {
        if (mRef == -1) return nullptr;
        unsigned char* buffer = new (std::nothrow) unsigned char[length];
        if (!buffer) return nullptr;
        long long count = static_cast<long long>(length);
        if (mFile.ReadData(buffer, &count, static_cast<long long>(offset), 1) != 0) {
            delete[] buffer;
            return nullptr;
        }
        // A read that stops at the end of the file is not an error; the rest
        // of the page must not be left as stale heap bytes.
        if (count < static_cast<long long>(length))
            std::memset(buffer + count, 0, static_cast<size_t>(static_cast<long long>(length) - count));
        page = buffer;
    }
    if (page) mPages[page] = MappedPtrInfo{static_cast<long long>(length), usage};
    return page;
}

void CFileMap::Release(void* page, const MappedPtrInfo& info) {
    if (mUseMapping) {
        mFile.UnmapPage(static_cast<short>(mRef), static_cast<unsigned char*>(page), info.length,
                        static_cast<short>(info.usage));
    } else {
        delete[] static_cast<unsigned char*>(page);
    }
}

void CFileMap::Unmap(void* page) {
    auto found = mPages.find(page);
    if (found == mPages.end()) return;
    Release(found->first, found->second);
    mPages.erase(found);
}

void CFileMap::Close() {
    for (auto& [page, info] : mPages) Release(page, info);
    mPages.clear();
    if (mRef != -1) {
        if (mUseMapping)
            mFile.CloseMap(static_cast<short>(mRef));
        else
            mFile.Close();
        mRef = -1;
    }
}
