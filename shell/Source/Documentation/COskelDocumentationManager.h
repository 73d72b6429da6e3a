#pragma once
// The game's documentation files (manual, FAQs), kept up to date from the
// update server. None is listed yet: the list is empty and no file opens.

#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"

class COskelDocumentationManager {
public:
    static COskelDocumentationManager* Get();

    // The documentation files in menu order.
    const std::vector<CFile>& GetDocumentFiles() const { return mFiles; }
    // False when the named file (without extension) cannot be opened.
    bool OpenDocumentationFileByName(const CString& name);

private:
    std::vector<CFile> mFiles;
};
