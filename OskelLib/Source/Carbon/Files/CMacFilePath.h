#pragma once
// Conversion of the game's Windows-style file names (drive paths, relative
// paths, either slash, "." and ".." steps, any case) into file references.
// The work is done on HFS paths (volume first, ':' between components, a
// leading ':' for a relative path) against process-wide tables the start-up
// code fills: current folder, absolute and shielded folders, volumes, data
// disk images and the file-name, extension, folder and whole-path mappings.
//
// The tables are guarded by one reader-writer lock: the shell changes them
// (current folder, mappings of installed data packs) while game threads
// convert.

#include <map>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"

struct CString_NoCaseLess {
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};

typedef std::map<CString, CString, CString_NoCaseLess> CStringNoCaseMap;

enum ConvertPathMode {
    kConvertPathNone = 0,               // already an HFS path
    kConvertPath = 1,                   // a Windows path
    kConvertPathIfLibraryConverts = 2,  // convert when sm_LibraryConvertsPaths is on
};

struct DirNames {
    CString from;
    CString to;
};

class CMacFilePath {
public:
    CMacFilePath();
    CMacFilePath(const CString& path, ConvertPathMode mode);
    virtual ~CMacFilePath();

    void SetPath(const CString& path, ConvertPathMode mode);
    const CFile& GetFile() const { return mFile; }
    // The translated HFS path, before aliases along it were resolved.
    const CString& GetTranslatedPath() const { return mTranslatedPath; }
    void TranslatePath(const CString& in, CString& out) const;

    // '/', ':' and '\\' separate on input; `separator` on output. Inputs
    // longer than kMaxPathLength characters, or with more than
    // kMaxPathComponents components, give an empty output (nothing is
    // truncated into another path).
    static void NormalisePath(const CString& in, long prefixLength, bool alwaysTrailing, CString& out,
                              unsigned short separator);
    static void DigestDOSPath(const CString& in, CString& out);
    static bool PathAsHFS(CString& path);
    // The length minus one of the first entry that begins the path, else 0.
    static long FindPathInList(const CString& path, const std::vector<CString>& list);

    // ---- configuration ----
    static bool SetCurrentDir(const CString& path, bool asIs, ConvertPathMode mode);
    // For start-up code; not to be held while others change the folder.
    static CString& GetCurrentDir();
    static void AddAbsolutePath(const CString& path);
    static void AddShieldedFolder(const CString& path);
    static void AddDataDMGVolumeName(const CString& path);
    static void SetLibraryConvertsPaths(bool on);
    static void SetUseLowerCasePaths(bool on);
    static void SetFileMappings(const CStringNoCaseMap& mappings);
    static void SetExtensionMappings(const CStringNoCaseMap& mappings);
    static void AppendToCurrentFileMappings(const CString& from, const CString& to);
    static void AppendToEditableFileMappings(const CString& from, const CString& to);
    static void SetDirectoryMappings(const CStringNoCaseMap& mappings);
    static void AppendToCurrentDirectoryMappings(const CString& from, const CString& to);
    static void SetAppFolderMapping(const CString& applicationFolder, const CString& targetFolder);
    static void SetResourceOverrideFolderPath(const CString& path);
    static CString GetResourceOverrideFolderPath();
    static CString GetMasterSharedFolderPath();
    static void SetMasterSharedFolderPath(const CString& path);
    static void UpdateVolumeList(bool reset);

    // ---- steps of the conversion ----
    static void ApplyMappingsToPath(const CString& in, const CString& separator, CString& out,
                                    bool applyAppFolderMapping);
    static void MapFileName(const CString& name, CString& out);
    static void MapExtension(const CString& name, CString& out);
    static bool MapDirectoryName(CString& path);
    static void DestroyCaseInPath(const CString& in, CString& out, bool lower);

    // Forgets every table (tests and shell restarts).
    static void ResetTables();

    static constexpr long kMaxPathLength = 3071;
    static constexpr long kMaxPathComponents = 256;

private:
    CFile mFile;
    CString mTranslatedPath;
    bool mConvert = true;
};
