#include "Carbon/Files/CFileList.h"

#include "Carbon/Files/CFileSystem.h"

CFileList::CFileList() = default;

CFileList::CFileList(const CFile& folder, bool recursive, Filter filter, void* context) {
    AddDirContents(folder, recursive, filter, context);
}

CFileList::~CFileList() = default;

void CFileList::AddDirContents(const CFile& folder, bool recursive, Filter filter, void* context) {
    if (!folder.DirectoryExists()) return;
    CFileSystemIterator* iterator = folder.GetFileIterator();
    if (!iterator) return;
    CFileHandle* handle = nullptr;
    bool isFolder = false;
    while (iterator->Next(handle, isFolder)) {
        CFile entry(handle);   // adopts the iterator's reference
        if (recursive && isFolder) AddDirContents(entry, true, filter, context);
        if (!filter || filter(entry, context)) push_back(entry);
    }
    delete iterator;
}

void CFileList::AddFile(const CFile& file) {
    push_back(file);
}
