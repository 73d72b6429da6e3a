#pragma once
// A folder's entries as references, optionally recursive and filtered. The
// file layer walks these lists whenever it closes, deletes, checks, copies or
// unpacks folder trees.

#include <list>

#include "Carbon/Files/CFile.h"

class CFileList : public std::list<CFile> {
public:
    typedef bool (*Filter)(const CFile& entry, void* context);

    CFileList();
    CFileList(const CFile& folder, bool recursive, Filter filter = nullptr, void* context = nullptr);
    virtual ~CFileList();

    // Appends the folder's entries in the file system's order; with
    // `recursive` a folder's contents come before the folder itself. The
    // filter judges each entry alone: a rejected folder is still descended
    // into. A missing or unreadable folder adds nothing.
    void AddDirContents(const CFile& folder, bool recursive, Filter filter = nullptr, void* context = nullptr);
    void AddFile(const CFile& file);
};
