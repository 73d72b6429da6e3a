#include "Documentation/COskelDocumentationManager.h"

COskelDocumentationManager* COskelDocumentationManager::Get() {
    static COskelDocumentationManager manager;
    return &manager;
}

bool COskelDocumentationManager::OpenDocumentationFileByName(const CString&) { return false; }
