#pragma once
// The run-time library's open stdio file: either the host's own FILE stream
// (plain files) or a file reference (members of mounted archives and files
// stored compressed, which the host's stdio cannot read). Open files are kept
// by number in one process-wide set.

#include <cstdio>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "Tovrash/Stdio.h"

namespace Tovrash {

class TovrashFile {
public:
    TovrashFile() = default;
    TovrashFile(int number, std::FILE* stream) : mFileNum(number), mStream(stream) {}
    TovrashFile(const TovrashFile&) = delete;
    TovrashFile& operator=(const TovrashFile&) = delete;

    // The standard streams, made on first use and never closed.
    static TovrashFile* GetCStdIn();
    static TovrashFile* GetCStdOut();
    static TovrashFile* GetCStdErr();
    static bool IsStandardStream(const TovrashFile* file);

    // The next number handed out; 3 at start, never reused.
    static int sNextFileNum;

    int mFileNum = -1;
    // Carries the data when there is no stream.
    CFile mFile;
    std::FILE* mStream = nullptr;
};

// Locks the set of open files; Find only while it is held.
class TovrashFileSetLock {
public:
    TovrashFileSetLock();
    ~TovrashFileSetLock();
    TovrashFileSetLock(const TovrashFileSetLock&) = delete;
    TovrashFileSetLock& operator=(const TovrashFileSetLock&) = delete;

    TovrashFile* Find(int number) const;
};

// The Windows path of a known folder (CSIDL value, with or without
// CSIDL_FLAG_CREATE); false for a folder the emulation does not answer.
bool _SHGetFolderPath_Core(int folder, CString& text);

}  // namespace Tovrash
