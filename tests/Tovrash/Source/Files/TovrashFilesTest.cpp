#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Files/TovrashFileHandle.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "VFS/COskelVFS.h"
#include "TovrashFilesTestSupport.h"

using namespace Tovrash;
using tovrash_test::GameVFS;
using tovrash_test::W;

namespace {

class TovrashFilesTest : public tovrash_test::GameFolderTest {};

// ---- Opening ----------------------------------------------------------------------------

TEST_F(TovrashFilesTest, CreateDispositions) {
    Put("old.txt", "old content");
    struct {
        const char* name;
        DWORD disposition;
        bool opens;
        const char* contentAfter;  // null: the file must not exist afterwards
    } cases[] = {
        {"old.txt", CREATE_NEW, false, "old content"},
        {"new1.txt", CREATE_NEW, true, ""},
        {"missing.txt", OPEN_EXISTING, false, nullptr},
        {"old.txt", OPEN_EXISTING, true, "old content"},
        {"new2.txt", OPEN_ALWAYS, true, ""},
        {"old.txt", OPEN_ALWAYS, true, "old content"},
        {"new3.txt", CREATE_ALWAYS, true, ""},
        {"missing.txt", TRUNCATE_EXISTING, false, nullptr},
    };
    for (const auto& c : cases) {
        SetLastError(12345);
        HANDLE h = Open(c.name, GENERIC_READ | GENERIC_WRITE, c.disposition);
        if (c.opens) {
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.name << " " << c.disposition;
            EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
            EXPECT_TRUE(CloseHandle(h));
        } else {
            EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name << " " << c.disposition;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        }
        EXPECT_EQ(NativeExists(c.name), c.contentAfter != nullptr) << c.name;
        if (c.contentAfter) {
            EXPECT_EQ(Get(c.name), c.contentAfter) << c.name;
        }
    }
    // Replacing and truncating leave an empty file.
    for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        Put("full.txt", "0123456789");
        HANDLE h = Open("full.txt", GENERIC_WRITE, disposition);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER size{};
        EXPECT_TRUE(GetFileSizeEx(h, &size));
        EXPECT_EQ(size.QuadPart, 0);
        CloseHandle(h);
        EXPECT_EQ(Get("full.txt"), "");
    }
    EXPECT_EQ(GetTovrashOpenFileCount(), 0);
}

TEST_F(TovrashFilesTest, PipesAndEmptyPathsLeaveTheLastError) {
    for (const char16_t* path : {u"", u"\\\\.\\pipe\\name"}) {
        SetLastError(4242);
        EXPECT_EQ(CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), 4242u);
    }
    SetLastError(4242);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 4242u);
}

TEST_F(TovrashFilesTest, FolderHandlesNeedBackupSemantics) {
    mkdir(Native("dir").c_str(), 0755);
    EXPECT_EQ(Open("dir", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Open("dir", GENERIC_READ, OPEN_ALWAYS, FILE_FLAG_BACKUP_SEMANTICS), INVALID_HANDLE_VALUE);

    HANDLE h = Open("dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetTovrashOpenFileCount(), 0);  // nothing opened
    FILETIME write{};
    EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
    EXPECT_NE(write.dwHighDateTime, 0u);
    char buffer[4];
    DWORD read = 7;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(read, 0u);
    // Asynchronous transfers on it complete at once with "not open".
    OVERLAPPED overlapped{};
    EXPECT_TRUE(ReadFileEx(h, buffer, sizeof buffer, &overlapped, nullptr));
    EXPECT_EQ(static_cast<long long>(overlapped.Internal), -38);
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(TovrashFilesTest, ShareModesCountAsAccess) {
    Put("share.txt", "abc");
    // Sharing for reading and no access rights: opened for reading.
    HANDLE h = Open("share.txt", 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(h, buffer, 3, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "abc");
    EXPECT_FALSE(WriteFile(h, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    CloseHandle(h);
    // Sharing for writing with read access: opened for both.
    h = Open("share.txt", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_WRITE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WriteFile(h, "XY", 2, &count, nullptr));
    EXPECT_EQ(count, 2u);
    // Two handles on one file at once: sharing is not enforced.
    HANDLE second = Open("share.txt", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetTovrashOpenFileCount(), 2);
    CloseHandle(second);
    CloseHandle(h);
    EXPECT_EQ(Get("share.txt"), "XYc");
}

// A child process dropped to an unprivileged user cannot open a file only
// its owner may read; the refusal is the usual one.
TEST_F(TovrashFilesTest, PermissionFailureRefusesTheOpen) {
    Put("secret.txt", "secret");
    chmod(Native("secret.txt").c_str(), 0600);
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        SetLastError(0);
        HANDLE h = Open("secret.txt", GENERIC_READ, OPEN_EXISTING);
        if (h != INVALID_HANDLE_VALUE) _exit(11);
        if (GetLastError() != ERROR_INVALID_HANDLE) _exit(12);
        if (GetTovrashOpenFileCount() != 0) _exit(13);
        // A new file in a folder the user may not write to.
        if (Open("new.txt", GENERIC_WRITE, CREATE_NEW) != INVALID_HANDLE_VALUE) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The registry's "NumOpenFiles" becomes the process's descriptor limit at the
// first open, once. Run in a child: the limit cannot be raised again.
TEST_F(TovrashFilesTest, OpenFileSettingIsAppliedOnce) {
    Put("f.txt", "x");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string home = mFolder + "/home";
        mkdir(home.c_str(), 0700);
        mkdir((home + "/legacy").c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/share").c_str(), 1);
        _ResetVrashRegistryForTesting("Vendor/Game/registry.xml", (home + "/legacy").c_str());
        rlimit before{};
        getrlimit(RLIMIT_NOFILE, &before);
        // Absent: the system's limit stands.
        _ResetTovrashOpenFileSettingsForTesting();
        HANDLE h = Open("f.txt", GENERIC_READ, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) _exit(10);
        CloseHandle(h);
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        if (now.rlim_cur != before.rlim_cur || now.rlim_max != before.rlim_max) _exit(11);

        SetVrashRegistryInt32(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "NumOpenFiles", 100);
        _ResetTovrashOpenFileSettingsForTesting();
        h = Open("f.txt", GENERIC_READ, OPEN_EXISTING);
        getrlimit(RLIMIT_NOFILE, &now);
        if (now.rlim_cur != 100 || now.rlim_max != 100) _exit(12);
        CloseHandle(h);
        // Later changes have no effect.
        SetVrashRegistryInt32(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "NumOpenFiles", 50);
        InitTovrashOpenFileCount();
        h = Open("f.txt", GENERIC_READ, OPEN_EXISTING);
        getrlimit(RLIMIT_NOFILE, &now);
        if (now.rlim_cur != 100) _exit(13);
        CloseHandle(h);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Synchronous transfers ------------------------------------------------------------

TEST_F(TovrashFilesTest, SynchronousReadsAndWrites) {
    HANDLE h = Open("data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(h, "Hello, world", 12, &count, nullptr));
    EXPECT_EQ(count, 12u);
    // At the end: success with nothing read.
    char buffer[32] = {};
    count = 99;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);
    // The same through an OVERLAPPED at the end fails.
    OVERLAPPED at{};
    at.Offset = 12;
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &count, &at));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    // An OVERLAPPED offset moves the position first; a short read succeeds.
    at.Offset = 7;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &count, &at));
    EXPECT_EQ(std::string(buffer, count), "world");
    at.Offset = 0;
    EXPECT_TRUE(WriteFile(h, "J", 1, &count, &at));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_TRUE(ReadFile(h, buffer, 5, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "Jello");
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_EQ(Get("data.bin"), "Jello, world");

    // Bad handles.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&count)}) {
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(WriteFile(bad, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(TovrashFilesTest, DiskFullFailsTheWrite) {
    ASSERT_EQ(symlink("/dev/full", Native("full").c_str()), 0);
    HANDLE h = Open("full", GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(h, "data", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(written, 0u);
    CloseHandle(h);
}

TEST_F(TovrashFilesTest, PositionsAndSizes) {
    Put("pos.bin", "0123456789");
    HANDLE h = Open("pos.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    struct {
        LONG distance;
        DWORD method;
        DWORD result;
        DWORD error;
    } moves[] = {
        {4, FILE_BEGIN, 4, 0},
        {-1, FILE_BEGIN, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {2, FILE_CURRENT, 6, 0},
        {-7, FILE_CURRENT, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {-3, FILE_END, 7, 0},
        {-11, FILE_END, INVALID_SET_FILE_POINTER, ERROR_NEGATIVE_SEEK},
        {-10, FILE_END, 0, 0},
    };
    for (const auto& m : moves) {
        SetLastError(0);
        EXPECT_EQ(SetFilePointer(h, m.distance, nullptr, m.method), m.result) << m.distance << " " << m.method;
        EXPECT_EQ(GetLastError(), m.error);
    }
    // A high part: 2^32 + 5 from the start reports both halves.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(h, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);

    LARGE_INTEGER distance{}, now{};
    distance.QuadPart = -1;
    EXPECT_FALSE(SetFilePointerEx(h, distance, &now, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    SetLastError(0);
    EXPECT_FALSE(SetFilePointerEx(nullptr, distance, &now, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Ten bytes past the end: a write there leaves a gap of zeros.
    distance.QuadPart = 10;
    EXPECT_TRUE(SetFilePointerEx(h, distance, &now, FILE_END));
    EXPECT_EQ(now.QuadPart, 20);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(h, "!", 1, &count, nullptr));
    EXPECT_EQ(Get("pos.bin"), std::string("0123456789") + std::string(10, '\0') + "!");

    // Cutting at the position moves it to the new end.
    EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
    EXPECT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 3);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 3u);
    EXPECT_FALSE(GetFileSizeEx(h, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    DWORD sizeHigh = 9;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
    EXPECT_EQ(sizeHigh, 0u);
    CloseHandle(h);
    EXPECT_EQ(Get("pos.bin"), "012");
}

TEST_F(TovrashFilesTest, FileTimesMatchTheFileSystem) {
    Put("t.txt", "x");
    // Fixed times, set through the system's own tool.
    const std::string command = "touch -m -d '2021-03-04 05:06:07 UTC' " + Native("t.txt") +
                                " && touch -a -d '2022-01-02 03:04:05 UTC' " + Native("t.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    HANDLE h = Open("t.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME access{}, write{};
    ASSERT_TRUE(GetFileTime(h, nullptr, &access, &write));
    auto value = [](const FILETIME& t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME = (Unix seconds + 11644473600) * 10^7.
    EXPECT_EQ(value(write), (1614834367ULL + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(value(access), (1641092645ULL + 11644473600ULL) * 10000000ULL);
    CloseHandle(h);
    EXPECT_FALSE(GetFileTime(INVALID_HANDLE_VALUE, nullptr, nullptr, &write));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// ---- Asynchronous transfers -----------------------------------------------------------

TEST_F(TovrashFilesTest, OverlappedTransfersSignalTheirEvent) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
    Put("async.bin", content);
    HANDLE h = Open("async.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // signalled: the read must reset it

    char buffer[2000] = {};
    OVERLAPPED overlapped{};
    overlapped.Offset = 900;
    overlapped.hEvent = event;
    DWORD count = 0;
    SetLastError(0);
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &count, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    // Reached the end after 100 bytes: success.
    EXPECT_EQ(overlapped.Internal, 0u);
    EXPECT_EQ(overlapped.InternalHigh, 100u);
    SetLastError(77);
    DWORD transferred = 0;
    EXPECT_TRUE(GetOverlappedResult(h, &overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 100u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(std::string(buffer, 100), content.substr(900));

    // Starting at or past the end moves nothing: the end-of-file status, so
    // that a reader looping until the result fails comes to an end. An
    // empty request there still succeeds.
    struct EndCase {
        DWORD offset;
        DWORD asked;
        BOOL result;
    };
    for (const EndCase& end : {EndCase{1000, 10, FALSE}, EndCase{5000, 10, FALSE}, EndCase{1000, 0, TRUE}}) {
        SCOPED_TRACE(testing::Message() << "offset " << end.offset << " asked " << end.asked);
        overlapped = OVERLAPPED{};
        overlapped.Offset = end.offset;
        overlapped.hEvent = event;
        EXPECT_FALSE(ReadFile(h, buffer, end.asked, &count, &overlapped));
        transferred = 99;
        SetLastError(77);
        EXPECT_EQ(GetOverlappedResult(h, &overlapped, &transferred, TRUE), end.result);
        EXPECT_EQ(transferred, 0u);
        EXPECT_EQ(static_cast<int>(GetLastError()), end.result ? 0 : -39);
    }

    // A failed transfer's status becomes the last error; the end-of-file
    // status counts as success once bytes were moved.
    OVERLAPPED done{};
    FileHandle::OverlappedCallback(-39, 0, &done);
    EXPECT_FALSE(GetOverlappedResult(h, &done, &transferred, FALSE));
    EXPECT_EQ(static_cast<int>(GetLastError()), -39);
    EXPECT_EQ(done.Internal, 0u);  // read once
    FileHandle::OverlappedCallback(-39, 12, &done);
    EXPECT_TRUE(GetOverlappedResult(h, &done, &transferred, FALSE));
    EXPECT_EQ(transferred, 12u);

    // An asynchronous write at an offset.
    overlapped = OVERLAPPED{};
    overlapped.Offset = 2;
    overlapped.hEvent = event;
    EXPECT_FALSE(WriteFile(h, "XYZ", 3, &count, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    EXPECT_TRUE(GetOverlappedResult(h, &overlapped, &transferred, TRUE));
    EXPECT_EQ(transferred, 3u);
    CloseHandle(h);
    EXPECT_EQ(Get("async.bin").substr(0, 6), "abXYZf");
    EXPECT_EQ(Get("async.bin").size(), 1000u);

    // Still pending: 996 without waiting.
    OVERLAPPED pending{};
    pending.Internal = STATUS_PENDING;
    SetLastError(0);
    EXPECT_FALSE(GetOverlappedResult(h, &pending, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_FALSE(CancelIo(h));
    CloseHandle(event);
}

TEST_F(TovrashFilesTest, PollingWithoutAnEventSeesTheCountWithTheStatus) {
    std::string content;
    for (int i = 0; i < 4096; ++i) content += static_cast<char>('A' + i % 53);
    Put("poll.bin", content);
    HANDLE h = Open("poll.bin", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The completion runs on a worker thread: once the status shows, the
    // count beside it must be this transfer's.
    for (int round = 0; round < 2000; ++round) {
        char buffer[64];
        OVERLAPPED overlapped{};
        overlapped.Offset = static_cast<DWORD>(round % 4000);
        ASSERT_FALSE(ReadFile(h, buffer, sizeof buffer, nullptr, &overlapped));
        DWORD transferred = 0;
        BOOL done;
        while (!(done = GetOverlappedResult(h, &overlapped, &transferred, FALSE)) &&
               GetLastError() == ERROR_IO_INCOMPLETE) {
        }
        ASSERT_TRUE(done) << "round " << round;
        ASSERT_EQ(transferred, sizeof buffer) << "round " << round;
        ASSERT_EQ(std::string(buffer, sizeof buffer), content.substr(overlapped.Offset, sizeof buffer));
    }
    CloseHandle(h);
}

TEST_F(TovrashFilesTest, WaitingWithoutAnEventWaitsForTheTransfer) {
    const std::string content(1 << 20, 'q');
    Put("wait.bin", content);
    HANDLE h = Open("wait.bin", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Heap storage freed right after the wait: a completion landing later
    // writes into freed memory, which the address sanitizer reports.
    for (int round = 0; round < 16; ++round) {
        const bool write = round % 2 == 1;
        auto* overlapped = new OVERLAPPED{};
        auto* buffer = new char[content.size()];
        std::memset(buffer, write ? 'w' : 0, content.size());
        const BOOL started = write ? WriteFile(h, buffer, static_cast<DWORD>(content.size()), nullptr, overlapped)
                                   : ReadFile(h, buffer, static_cast<DWORD>(content.size()), nullptr, overlapped);
        EXPECT_FALSE(started);
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        DWORD transferred = 0;
        EXPECT_TRUE(GetOverlappedResult(h, overlapped, &transferred, TRUE)) << "round " << round;
        EXPECT_EQ(transferred, content.size()) << "round " << round;
        if (!write) {
            EXPECT_EQ(std::string(buffer, 8), round == 0 ? "qqqqqqqq" : "wwwwwwww");
        }
        delete overlapped;
        delete[] buffer;
    }
    // Transfers the file layer refuses to start complete at once rather than
    // leaving a waiter hanging.
    char small[16];
    OVERLAPPED refused{};
    EXPECT_FALSE(ReadFile(h, nullptr, 10, nullptr, &refused));
    DWORD transferred = 99;
    EXPECT_FALSE(GetOverlappedResult(h, &refused, &transferred, TRUE));
    EXPECT_EQ(static_cast<int>(GetLastError()), -50);
    refused = OVERLAPPED{};
    refused.OffsetHigh = 0x80000000u;  // a negative offset
    EXPECT_FALSE(ReadFile(h, small, sizeof small, nullptr, &refused));
    EXPECT_FALSE(GetOverlappedResult(h, &refused, &transferred, TRUE));
    EXPECT_EQ(static_cast<int>(GetLastError()), -50);
    EXPECT_EQ(transferred, 0u);

    // With nothing to wait on, a pending transfer cannot be waited for.
    OVERLAPPED pending{};
    pending.Internal = STATUS_PENDING;
    SetLastError(0);
    EXPECT_FALSE(GetOverlappedResult(nullptr, &pending, nullptr, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(h);
}

TEST_F(TovrashFilesTest, OpenFileCountStaysRightAcrossThreads) {
    Put("shared.bin", "x");
    const int before = GetTovrashOpenFileCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 200; ++i) {
                HANDLE h = Open("shared.bin", GENERIC_READ, OPEN_EXISTING);
                EXPECT_NE(h, INVALID_HANDLE_VALUE);
                CloseHandle(h);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(GetTovrashOpenFileCount(), before);
}

TEST_F(TovrashFilesTest, WriteFileExNeedsAnOverlappedHandle) {
    HANDLE h = Open("plain.bin", GENERIC_WRITE, CREATE_ALWAYS);
    OVERLAPPED overlapped{};
    SetLastError(55);
    EXPECT_FALSE(WriteFileEx(h, "x", 1, &overlapped, nullptr));
    EXPECT_FALSE(ReadFileEx(h, nullptr, 0, nullptr, nullptr));  // no OVERLAPPED
    EXPECT_EQ(GetLastError(), 55u);
    CloseHandle(h);
}

struct RoutineCall {
    DWORD error = 0xDEAD;
    DWORD count = 0;
    LPOVERLAPPED overlapped = nullptr;
    DWORD threadId = 0;
    int calls = 0;
};
RoutineCall gRoutine;

void Routine(DWORD error, DWORD count, LPOVERLAPPED overlapped) {
    gRoutine.error = error;
    gRoutine.count = count;
    gRoutine.overlapped = overlapped;
    gRoutine.threadId = GetCurrentThreadId();
    ++gRoutine.calls;
}

struct ExRun {
    std::u16string path;
    DWORD threadId = 0;
    BOOL started = FALSE;
    DWORD wait = 0;
    int callsBeforeWait = -1;
    char buffer[64] = {};
    OVERLAPPED overlapped{};
};

DWORD WINAPI ReadExThread(LPVOID parameter) {
    auto* run = static_cast<ExRun*>(parameter);
    run->threadId = GetCurrentThreadId();
    HANDLE h = CreateFileW(run->path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 1;
    run->overlapped.Offset = 4;
    run->started = ReadFileEx(h, run->buffer, 5, &run->overlapped, &Routine);
    Sleep(50);  // not alertable: the routine must wait
    run->callsBeforeWait = gRoutine.calls;
    run->wait = SleepEx(10000, TRUE);
    CloseHandle(h);
    return 0;
}

TEST_F(TovrashFilesTest, ReadFileExRunsTheRoutineInTheIssuersAlertableWait) {
    Put("ex.txt", "0123456789");
    gRoutine = RoutineCall();
    ExRun run;
    run.path = Game("ex.txt");
    HANDLE thread = CreateThread(nullptr, 0, &ReadExThread, &run, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.callsBeforeWait, 0);
    EXPECT_EQ(run.wait, WAIT_IO_COMPLETION);
    EXPECT_EQ(gRoutine.calls, 1);
    EXPECT_EQ(gRoutine.error, 0u);
    EXPECT_EQ(gRoutine.count, 5u);
    EXPECT_EQ(gRoutine.overlapped, &run.overlapped);
    EXPECT_EQ(gRoutine.threadId, run.threadId);
    EXPECT_EQ(std::string(run.buffer, 5), "45678");
}

}  // namespace
