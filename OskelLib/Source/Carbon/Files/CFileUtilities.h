#pragma once
// Operations on file references and path texts that the whole porting layer
// shares: path texts in the three path styles, whole-file reading and
// writing, unique and temporary names, links, folder trees, the user's
// standard folders and the game's data root, write checks and permissions,
// standard I/O, and folder synchronisation with collision resolvers.

#include <string>
#include <cstdio>
#include <map>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileAsyncCopy.h"
#include "Carbon/Files/CFileOperation.h"
#include "Carbon/Files/CFileCollisionResolver.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFURL.h"
#include "Dizi/NData.h"

class CMemBuffer;
class NListener;

// 1 grants, -1 revokes, anything else leaves the bit alone.
typedef SInt8 AccessState;
enum : AccessState { kAccessRevoke = -1, kAccessUnchanged = 0, kAccessGrant = 1 };

struct AccessClass {
    AccessState read;
    AccessState write;
    AccessState execute;
};

// A mounted volume (see CFileUtilities::GetVolumeInfo).
struct VolumeInfo {
    CString name;
    CFile root;
    UInt64 totalBytes = 0;
    UInt64 freeBytes = 0;
    UInt32 media = 0;  // VolumeMedia
};

// Medium kind of a volume.
enum VolumeMedia : UInt32 {
    kVolumeMediaOther = 0,
    kVolumeMediaEmulatedCD = 1,
    kVolumeMediaEmulatedDVD = 2,
    kVolumeMediaCD = 3,
    kVolumeMediaDVD = 4,
    kVolumeMediaDiskImage = 5,
};

enum ExecutableType {
    kExecutableClassic = 0,    // "Contents/MacOSClassic", by file type
    kExecutableMacByType = 1,  // "Contents/MacOS", by file type
    kExecutableMacByName = 2,  // "Contents/MacOS", by the bundle's "CFBundleExecutable"
};

// Folder look-up domains and the volume reference of the system disk.
enum : short {
    kFolderDomainOnSystemDisk = -32768,
    kFolderDomainOnAppropriateDisk = -32767,
    kFolderDomainSystem = -32766,
    kFolderDomainLocal = -32765,
    kFolderDomainNetwork = -32764,
    kFolderDomainUser = -32763,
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
    // The POSIX path in UTF-8 without a folder's trailing '/' (the root stays "/").
    static std::string PosixPathOf(const CFile& file);
    // Makes the folder and any missing parents; -43 for an unspecified reference.
    static int CreateFullPath(CFile& folder);
    static int CreateNewDirectoryFromPath(const CFile& base, const CString& relativePath, CFile& out, bool* existed,
                                          CFURLPathStyle style);

    static void RemapUserFolders(const CFile& preferences, const CFile& applicationSupport);
    static CFile GetPreferencesFolder();
    static CFile GetApplicationSupportFolder();
    static CFile GetDownloadsFolder();
    static CFile GetDesktopFolder();
    // The user's standard Pictures folder (not created).
    static CFile GetPicturesFolder();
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
    // ---- volumes (Linux: /proc/self/mountinfo and statfs; a volume's
    // reference number is minus its mount id) ----
    // Index 1 is the root file system (named as HFS paths name it), then the
    // volumes mounted directly under "/Volumes". -35 past the last one.
    static int GetIndVolume(short index, CString& name, short& volume);
    // -35 for an unknown volume; the record is filled only on success.
    static int GetVolumeInfo(short volume, VolumeInfo& info);
    static int GetVolumeInfo(const CFile& file, VolumeInfo& info);
    static UInt32 GetVolumeMedia(const CFile& file);

    // ---- application and bundles (a null bundle means the main bundle) ----
    // The outer ".app" folder of the running program (cached); the program's
    // folder when it runs outside a bundle.
    static CFile GetApplicationFile();
    // The same cut applied to any POSIX path: up to and including its first
    // ".app" component (ignoring case), else the path itself.
    static CFile GetApplicationFileForBundlePath(const CString& posixPath);
    static CFile GetFileInAppFolder(const CString& name);
    static CFile GetFileInResourcesOrAppFolder(const CString& name);
    static CFile GetBundleResource(CFBundleRef bundle, const CString& name, const CString& type,
                                   const CString& subFolder);
    static CFile GetBundleResource(const CString& name, const CString& type, const CString& subFolder);
    static CFile GetBundleResourcesFolder(CFBundleRef bundle = nullptr);
    static CFile GetApplicationFrameworksFolder();
    static CString GetProgramBinary();
    // The value as text when it is a string; empty otherwise.
    static CString GetBundleInfoPListKeyValue(CFBundleRef bundle, const CString& key);
    static CString GetBundleInfoPListKeyValue(CFBundleRef bundle, CFStringRef key);
    // Linux has no Finder file types: a regular file the user may execute
    // counts as type 'APPL'.
    static CFile FindExecutable(const CFile& bundleFolder, ExecutableType type);
    static CFile FindMacExecutable(const CFile& bundleFolder, ExecutableType type);

    // ---- standard folders (XDG folders on Linux) ----
    static CFile FindFolder(short domain, unsigned int folderType, bool create, const CString& subFolder);
    static CFile GetApplicationsFolder();
    static CFile GetSharedFolder();
    static CFile GetSandboxedSharedFolder();
    // The freedesktop trash's "files" folder for the volume.
    static CFile GetTrashFolder(short volume);
    static CFile GetTrashFolder(const CFile& file);

    // ---- aliases (symbolic links on Linux), trash and exchange ----
    static bool CreateBookmarkAliasToFile(const CFile& target, CFile& aliasFile, const CFile* relativeTo);
    static bool ResolveAlias(CFile& file);
    static bool ResolveAliasPath(CString& hfsPath);
    static int MoveFileToTrash(CFile& file);
    static int ExchangeWith(const CFile& a, const CFile& b);

    // ---- asynchronous copies of file sets, one at a time (CFileOperation) ----
    // Starts measuring at once and returns the operation's identity; the
    // copying waits for BeginFileOperation and the queue's turn. With the
    // flag, administrator rights are asked for first; this system grants
    // none, so copies run with the process's rights either way.
    static unsigned long AsyncCopyFiles(const std::map<CFile, CFile, CFile_Less>& files, bool askForAdministrator);
    // Identities of operations that have ended are ignored by these four.
    static void BeginFileOperation(unsigned long operation);
    static void AddFileOperationListener(unsigned long operation, NListener* listener);
    // A live operation's fields (also before it is begun); for an identity
    // that has ended: state finished, status -43, no bytes.
    static CFileOperationStatusRecord GetFileOperationStatus(unsigned long operation);
    // Cancels a begun operation (on the high-priority queue): status -27.
    static void CancelFileOperation(unsigned long operation);
    // One file or folder copied asynchronously (see CFileAsyncCopy): status
    // reports at most once a second on the copy's thread of the
    // high-priority queue, and always one at the end. The start status.
    static int FSAsyncCopy(const CFile& source, const CFile& destination, CFileAsyncCopyCallback callback,
                           void* info, CFileAsyncCopy** copy = nullptr);

    // ---- disk images ----
    // Linux has no disk-image tool: while the program standing for it does
    // not exist, these report -54 (not supported). A non-zero checksum that
    // does not match the image's Adler-32 is -69, before anything runs.
    static int MountDiskImage(const CFile& image, CFile* mounted, unsigned int checksum, bool hidden,
                              const CString& mountPoint);
    static int EjectDiskImage(const CFile& image, bool wait);
    static int EjectDiskImageVolume(const CString& device, bool wait);
    // The tool's argument vectors (never a shell line) and the readings of
    // its property-list output, on their own for hosts that have the tool.
    static std::vector<CString> DiskImageAttachArguments(const CFile& image, bool hidden, const CString& mountPoint);
    static std::vector<CString> DiskImageDetachArguments(const CString& device);
    // The last "mount-point" of the "system-entities"; empty when none.
    static CString ParseDiskImageAttachOutput(const CString& plist);
    // The "dev-entry" of the first system entity of every image whose
    // "image-path" is `imagePath`, when it begins with "/dev/".
    static std::vector<CString> ParseDiskImageInfoOutput(const CString& plist, const CString& imagePath);
    // The program that stands for the tool ("/usr/bin/hdiutil" by default);
    // -54 while it does not exist.
    static void SetDiskImageTool(const CString& path);

    // ---- checksums and archives ----
    // zlib's Adler-32 of the whole file (0 for no plain file); non-zero
    // yield flags let the process handle events after each 64 KiB block.
    static unsigned int GetAdler32Checksum(CFile& file, unsigned int yieldFlags);
    // Unpacks the archive beside itself. Archives with member names that
    // would leave the folder ("..", absolute, backslashes), encrypted members
    // or unknown compression methods are refused whole; a member whose
    // CRC-32 does not match is not placed. False on any failure.
    static bool UnArchiveZip(CFile& archive);
    // The named members (paths inside the archive), to the same relative
    // paths beside the archive; names found are removed from the list.
    static bool UnArchiveSpecificFilesFromZip(CFile& archive, std::vector<CString>& names);
};
