#include "Carbon/Files/CFileCollisionResolver.h"

#include "Carbon/Files/CFileUtilities.h"

IFileCollisionResolver::~IFileCollisionResolver() = default;

IFileCollisionResolver* IFileCollisionResolver::GetDefaultResolver() {
    static CSimpleFileCollisionResolver* resolver = new CSimpleFileCollisionResolver(false);
    return resolver;
}

CSimpleFileCollisionResolver::~CSimpleFileCollisionResolver() = default;

SInt8 CSimpleFileCollisionResolver::DetermineNewer(const CFile& a, const CFile& b) {
    if (!b.Exists()) return 1;
    if (!a.Exists()) return -1;
    CDateTime dateA = a.GetModificationDate();
    CDateTime dateB = b.GetModificationDate();
    if (dateA > dateB) return 1;
    if (dateA < dateB) return -1;
    return 0;
}

bool CSimpleFileCollisionResolver::ShouldIgnore(CFile& file) { return !file.IsVisible(); }

int CSimpleFileCollisionResolver::CopyOver(CFile& source, CFile& destination) {
    // No asynchronous object copy exists on this host: the asynchronous flag
    // copies on the caller's thread as well.
    CFile parent = destination.GetParent();
    CString hiddenName = CString('.') + destination.GetFileName() + CString::CreateFromStringLiteral(".sync");
    CFile staging = CFileUtilities::GenerateUniqueName(parent, hiddenName, false, false);
    if (!staging.IsSpecified()) return source.CopyTo(destination);
    int status = source.CopyTo(staging);
    if (status != 0) {
        if (staging.Exists()) staging.Delete(true);
        return status;
    }
    if (destination.Exists()) {
        status = destination.Delete(false);
        if (status != 0) {
            staging.Delete(true);
            return status;
        }
    }
    status = staging.Rename(destination.GetFileName(), false);
    if (status != 0) staging.Delete(true);
    return status;
}

int CSimpleFileCollisionResolver::OnFileUpdate(CFile& source, CFile& destination, bool sourceIsNewer) {
    if (ShouldIgnore(destination) || ShouldIgnore(source)) return 0;
    if (destination.FileExists() && !source.FileExists()) return kFileParamErr;
    if (destination.DirectoryExists() && !source.DirectoryExists()) return kFileParamErr;
    if (source.FileExists()) return sourceIsNewer ? CopyOver(source, destination) : 0;
    if (source.DirectoryExists()) return kFileSyncBothFolders;
    return kFileParamErr;
}

int CSimpleFileCollisionResolver::OnFileAdded(CFile& source, CFile& destination) {
    if (ShouldIgnore(source) || ShouldIgnore(destination)) return 0;
    return CopyOver(source, destination);
}

int CSimpleFileCollisionResolver::OnFileDeleted(CFile& source, CFile& destination) {
    if (ShouldIgnore(source) || ShouldIgnore(destination)) return 0;
    return destination.Delete(false);
}
