#pragma once
// Windows drives as the game sees them: a letter and a working directory per
// drive, a current drive, and the translation of any Windows path into a
// file of the virtual file system.

#include "Carbon/Text/CString.h"
#include "Dizi/NUncopyable.h"
#include "VFS/VFile.h"

namespace Tovrash {

class CTovrashDrive : public NUncopyable {
public:
    virtual ~CTovrashDrive();

    // The drive of a letter (either case), made with working directory "\\"
    // on first use; null for anything but an ASCII letter. Drives live until
    // the process ends.
    static CTovrashDrive* GetDrive(unsigned short letter);

    unsigned short GetLetter() const { return mLetter; }
    CString GetWorkingDirectory() const;
    // Stores the directory, with a trailing "\\" added unless it has one.
    void SetWorkingDirectory(const CString& directory);
    // "C:\\" and the like: the letter, ':' and the working directory.
    CString GetWDwithVolume() const;

    // The current drive's GetWDwithVolume (drive C until a change names another).
    static CString GetCurrentDir();

    // Changes the emulated current directory; looks at no file system.
    static bool ChangeDirectory(const CString& path);

    // requireDrive: "X:" followed by nothing, '\\' or '/', and no further ':';
    // otherwise: a leading '\\' or '/'.
    static bool IsAbsolute(const CString& path, bool requireDrive);
    static bool IsAbsolute(const CString& path);

    // Drive paths stay; a rooted path gets "C:" in front (whatever drive is
    // current); anything else goes behind the current drive's directory.
    // Neither "." nor ".." is resolved.
    static CString MakeAbsolute(const CString& path);

    // The virtual file of a Windows path; an empty path gives an empty file.
    static VFile TranslateToFile(const CString& path);

private:
    explicit CTovrashDrive(unsigned short letter);
    static CTovrashDrive* CurrentDrive();

    unsigned short mLetter;
    CString mWorkingDirectory;
};

// What _wchdir reads of a folder: owner, group, permission bits and the
// calling user's own access bits (read 0x4, write 0x2, search 0x1).
struct TovrashFolderAccess {
    unsigned int ownerUser = 0;
    unsigned int ownerGroup = 0;
    unsigned int mode = 0;
    unsigned int userAccess = 0;
};

// Whether a caller with these ids may both search and read the folder: as its
// owner through its own access bits, else through the group bits when in the
// owner group, else through the bits for others.
bool TovrashMaySearchAndRead(const TovrashFolderAccess& folder, unsigned int callerUser, unsigned int callerGroup);

}  // namespace Tovrash
