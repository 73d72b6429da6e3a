#pragma once
// The Mac file-manager records and constants the file layer passes around:
// catalog information with its selection bits, Finder information, file
// references and alias records. Linux has none of them; the file layer fills
// what the host can tell and leaves the rest zero.

#include <cstdint>

#include "Carbon/Time/CDateTime.h"
#include "CoreFoundation/CFBase.h"

typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 OSType;
typedef SInt16 FSVolumeRefNum;

// Fork of an item: only the data fork exists on this layer.
typedef SInt16 CFileForkType;
enum : CFileForkType { kCFileDataFork = 0 };
// Script of a new file's name: ignored, callers pass -1.
typedef SInt16 CFileSystemScript;

// Completion of an asynchronous transfer: status, bytes moved, caller's context.
typedef void (*CFileAsyncCompletion)(short status, long long count, void* context);

// Open permissions.
enum : short {
    kCFilePermRead = 1,
    kCFilePermWrite = 2,
    kCFilePermReadWrite = 3,
    kCFilePermSharedReadWrite = 4,
};

// Position modes: the low four bits are the origin, bits 4 to 7 cache hints.
enum : unsigned short {
    kCFilePosFromStart = 1,
    kCFilePosFromLEOF = 2,
    kCFilePosFromMark = 3,
    kCFilePosOriginMask = 0x000F,
    kCFilePleaseCache = 0x0010,
    kCFileNoCache = 0x0020,
    kCFileVerify = 0x0040,
    kCFileCacheMask = 0x00F0,
};

// Memory-map kinds; kCFileMapFlush (for UnmapFilePage) writes the page back first.
enum : short {
    kCFileMapReadOnly = 0,
    kCFileMapReadWriteShared = 1,
    kCFileMapReadWritePrivate = 2,
    kCFileMapFlush = 3,
};

// Finder flag of FileInfo (the 16-byte Finder record, declared with CFile).
enum : UInt16 {
    kIsInvisible = 0x4000,
};

// Opaque file reference of the Mac file manager; never valid on Linux.
struct FSRef {
    UInt8 hidden[80];
};

typedef struct OpaqueAliasRecord** AliasHandle;

struct FSPermissionInfo {
    UInt32 userID;
    UInt32 groupID;
    UInt8 reserved1;
    UInt8 userAccess;   // 0x01 execute, 0x02 write, 0x04 read for this process
    UInt16 mode;
    void* fileSec;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UInt8 sharingFlags;
    UInt8 userPrivileges;
    UInt8 reserved1;
    UInt8 reserved2;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;
    FSPermissionInfo permissions;
    UInt8 finderInfo[16];
    UInt8 extFinderInfo[16];
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;
    UInt64 rsrcPhysicalSize;
    UInt32 valence;
    UInt32 textEncodingHint;
};

// Selection bits of FSCatalogInfo.
enum : UInt32 {
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAttrMod = 0x00000080,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoBackupDate = 0x00000200,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoFinderXInfo = 0x00001000,
    kFSCatInfoValence = 0x00002000,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
    kFSCatInfoSharingFlags = 0x00010000,
    kFSCatInfoUserPrivs = 0x00020000,
    kFSCatInfoUserAccess = 0x00080000,
    // This layer's own: only the invisible flag of the Finder information.
    kFSCatInfoInvisibleOnly = 0x00800000,
};

// Node flags.
enum : UInt16 {
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryMask = 0x0010,
};

// Status codes (Mac OS error numbers) of the file layer.
enum : OSErr {
    kFileNoErr = 0,
    kFileUserCanceled = -27,
    kFileIOErr = -36,
    kFileNotOpenErr = -38,
    kFileEOFErr = -39,
    kFilePosErr = -40,
    kFileNotFoundErr = -43,
    kFileDupErr = -48,
    kFileParamErr = -50,
    kFilePermErr = -54,
    kFileMemFullErr = -108,
    kFileDirNotFoundErr = -120,
};
