#pragma once
// Porting-layer helpers behind the Win32 name and path functions.

#include "Carbon/Text/CString.h"
#include "Tovrash/FileApi.h"

namespace Tovrash {

// Read-only from the locked node flag, folder from the folder node flag,
// hidden from the Finder's invisible flag; FILE_ATTRIBUTE_NORMAL for none.
DWORD AttributesFromCatalog(unsigned short nodeFlags, unsigned short finderFlags);

// NTFS order of search results: by Unicode code point, case-sensitive, a
// prefix first.
bool TovrashNTFSFileSorter(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b);

// The absolute, normalised form of a Windows path; false for a ".." above the
// root ("Root path has no parent"). The file part index is one past the last
// '\\' when it lies within `bufferLength` units, else 0.
bool GetFullPathName_CString(const CString& path, long bufferLength, CString& result, long& filePartIndex);

}  // namespace Tovrash
