#pragma once
// Operations on file references and path texts that the whole porting layer
// shares: path texts in the three path styles, whole-file reading and
// writing, unique and temporary names, links, folder trees, the user's
// standard folders and the game's data root, write checks and permissions,
// standard I/O, and folder synchronisation with collision resolvers.

#include <cstdio>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileCollisionResolver.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFURL.h"
#include "Dizi/NData.h"

class CMemBuffer;

// 1 grants, -1 revokes, anything else leaves the bit alone.
typedef SInt8 AccessState;
enum : AccessState { kAccessRevoke = -1, kAccessUnchanged = 0, kAccessGrant = 1 };

struct AccessClass {
    AccessState read;
    AccessState write;
    AccessState execute;
};

class CFileUtilities {
public:
    // ---- path texts ('/' for POSIX and any unknown style, ':' HFS, '\\' Windows) ----
    static char PathSeparatorForPathStyle(CFURLPathStyle style);
    static const CString& PathSeparatorStringForPathStyle(CFURLPathStyle style);
    // Removes one trailing separator (a lone separator becomes empty).
    static void StripTrailingSeparator(CString& path, CFURLPathStyle style);
    // Appends the separator unless the text ends with it (empty becomes the separator).
    static void AddTrailingSeparator(CString& path, CFURLPathStyle style);
    // The last component, one trailing separator ignored; false when empty.
    static bool GetFileNameFromPath(const CString& path, CString& name, CFURLPathStyle style);
    // The text after the last '.' anywhere in the path; false (and empty) without one.
    static bool GetExtensionFromPath(const CString& path, CString& extension, CFURLPathStyle style);
    // Drops every extension of the last component, then appends `extension`
    // (with a '.' put in front unless it has one; nothing when empty).
    static void SetPathExtension(CString& path, const CString& extension, CFURLPathStyle style);
    // The URL's last path component with every escape removed.
    static CString CopyLastURLPathComponent(CFURLRef url);

    // ---- whole files ----
    // The whole data from the current position (the file is opened for the
    // call when it is not open). -43 for a missing file.
    static int ReadData(CFile& file, NData& data);
    // Empty when the file does not exist or cannot be read or decoded.
    static CString ReadText(CFile& file, CFStringEncoding encoding);
    // Replaces the file's data (creating the file), truncating after it.
    static int WriteData(CFile& file, const NData& data);
    // -108 when the encoded text cannot be held, -50 when a character has no
    // form in the encoding (the file is then left alone).
    static int WriteText(CFile& file, const CString& text, CFStringEncoding encoding);
    // -1 unless the file exists and its data is already open; -50 when the
    // file is shorter than the signature. The last `length` bytes go to
    // `signature`, everything before them to `data`.
    static int ReadDataAndSignature(CFile& file, CMemBuffer& data, CMemBuffer& signature, unsigned int length);
    static int CopyTo(const CFile& source, const CFile& destination);

    // ---- names and folders ----
    // The folder's child of `name` when it is free (and `alwaysNumber` is
    // false), else the first free "base n" + extension, n = 1, 2, ...
    // Unspecified when `folder` is no existing folder.
    static CFile GenerateUniqueName(const CFile& folder, const CString& name, bool keepExtension, bool alwaysNumber);
    // Makes a new empty file (or folder) named "ZL_tmp", "ZL_tmp 1", ... beside
    // or inside `near` ("/tmp" when unspecified); true when it was made.
    static bool CreateTemporaryFile(CFile& out, bool folder, CFile near = CFile());
    // Makes the folder and any missing parents; -43 for an unspecified reference.
    static int CreateFullPath(CFile& folder);
    static int CreateNewDirectoryFromPath(const CFile& base, const CString& relativePath, CFile& out, bool* existed,
                                          CFURLPathStyle style);

    static void RemapUserFolders(const CFile& preferences, const CFile& applicationSupport);
    static CFile GetPreferencesFolder();
    static CFile GetApplicationSupportFolder();
    static CFile GetDownloadsFolder();
    static CFile GetDesktopFolder();
    static void SetDataRoot(const CFile& root);
    static CFile GetDataRoot();
    static void SetDataSubpath(const CString& subpath);
    static CString GetDataSubpath();
    static CFile GetApplicationResourcesFolder();

    // ---- links ----
    // The link's target (up to 1,023 bytes, UTF-8); empty for anything else.
    static CString ReadLink(const CFile& link);
    // 0 or -1 (also without trying when the target is missing or the link unspecified).
    static int CreateLink(const CFile& target, CFile& link);
    static int CreateLink(const CString& targetPath, CFile& link);
    // Copies files smaller than `threshold` bytes and links the others, folder by folder.
    static int SelectivelyCopyAndLink(const CFile& source, CFile& destination, long long threshold);

    // ---- checks and permissions ----
    static bool AreAllFilesWritable(const CFile& item);
    static bool SetPermissionsOfFile(const CFile& file, AccessClass owner, AccessClass group, AccessClass others);

    // ---- standard I/O and process limits ----
    static int SetNumMaxOpenFiles(unsigned int count);
    static FILE* OpenStdioFile(const CFile& file, const char* mode);
    // One line with its first line-end character (CR LF and LF CR count as one
    // line end); at most size - 1 characters. Null at the end of the file.
    static char* ReadLine(char* buffer, int size, FILE* file);

    // ---- synchronisation (a null resolver means the default one) ----
    static int SynchroniseWith(const CFile& a, const CFile& b, IFileCollisionResolver* resolver);
    static int RecursiveSynchroniseWith(const CFile& a, const CFile& b, IFileCollisionResolver* resolver);
};
