#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileHandleTestSupport.h"
#include "Targets/Mac/Files/CFileHandlePosix.h"

using namespace fstest;

namespace {

class PosixHandleTest : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(PosixHandleTest, OpenRefusesBadPermissionsAndASecondOpen) {
    WriteFile(folder / "f", "data");
    Handle h(folder / "f");
    EXPECT_EQ(h->OpenFileFork(0, 0, false), -1);
    EXPECT_EQ(h->OpenFileFork(0, 5, false), -1);
    EXPECT_EQ(h->GetFileForkRef(0), -1);
    EXPECT_EQ(h->OpenFileFork(1, 1, false), -1);
    const short ref = h->OpenFileFork(0, 1, false);
    ASSERT_NE(ref, -1);
    EXPECT_EQ(h->GetFileForkRef(0), ref);
    EXPECT_EQ(h->OpenFileFork(0, 1, false), -1);
    EXPECT_EQ(h->GetFileForkRef(0), ref);  // the open fork is kept
    EXPECT_EQ(h->CloseFileFork(0), 0);
    EXPECT_EQ(h->CloseFileFork(0), -43);
    EXPECT_EQ(h->FlushFileFork(0), -43);
}

TEST_F(PosixHandleTest, OpenWithCreateMakesTheFileUnderTheProcessMask) {
    const mode_t old = umask(022);
    Handle h(folder / "new");
    EXPECT_NE(h->OpenFileFork(0, 3, true), -1);
    umask(old);
    struct stat info;
    ASSERT_EQ(stat((folder / "new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    long long count = 3;
    EXPECT_EQ(h->WriteFileFork("abc", &count, 0, 1, false), 0);
    EXPECT_EQ(h->CloseFileFork(0), 0);
    EXPECT_EQ(ReadFile(folder / "new"), "abc");
}

TEST_F(PosixHandleTest, ReadsStopAtTheEnd) {
    WriteFile(folder / "four", "WXYZ");
    Handle h(folder / "four");
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    char buffer[16] = {};
    long long count = 10;
    EXPECT_EQ(h->ReadFileFork(buffer, &count, 0, 1), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(std::string(buffer, 4), "WXYZ");
    count = 10;
    EXPECT_EQ(h->ReadFileFork(buffer, &count, 0, 3), -39);
    EXPECT_EQ(count, 0);
    count = 0;
    EXPECT_EQ(h->ReadFileFork(buffer, &count, 0, 3), 0);
    // Sequential reads with every cache hint give the same bytes.
    for (unsigned short hint : {0x10, 0x20, 0x40, 0x00}) {
        count = 2;
        EXPECT_EQ(h->ReadFileFork(buffer, &count, 1, static_cast<unsigned short>(1 | hint)), 0);
        EXPECT_EQ(std::string(buffer, 2), "XY") << hint;
    }
    count = 1;
    EXPECT_EQ(h->ReadFileFork(buffer, &count, -1, 1), -50);  // a position before the start
}

TEST_F(PosixHandleTest, PositionModes) {
    WriteFile(folder / "hundred", std::string(100, 'x'));
    Handle h(folder / "hundred");
    EXPECT_EQ(h->SetFileForkPos(0, 5, 1), -43);
    EXPECT_EQ(h->GetFileForkPos(0), -1);
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    EXPECT_EQ(h->SetFileForkPos(0, -10, 2), 0);
    EXPECT_EQ(h->GetFileForkPos(0), 90);
    EXPECT_EQ(h->SetFileForkPos(0, 5, 3), 0);
    EXPECT_EQ(h->GetFileForkPos(0), 95);
    EXPECT_EQ(h->SetFileForkPos(0, 7, 0), -36);
    EXPECT_EQ(h->GetFileForkPos(0), 95);
    EXPECT_EQ(h->SetFileForkPos(0, 500, 1), 0);  // past the end is allowed
    EXPECT_EQ(h->GetFileForkPos(0), 500);
}

TEST_F(PosixHandleTest, WritesTruncationAppendAndResize) {
    WriteFile(folder / "ten", "0123456789");
    Handle h(folder / "ten");
    ASSERT_NE(h->OpenFileFork(0, 3, false), -1);
    long long count = 3;
    EXPECT_EQ(h->WriteFileFork("abc", &count, 0, 1, true), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(h->GetFileForkSize(0, true), 3);
    count = 2;
    EXPECT_EQ(h->AppendFileFork("de", &count), 0);
    EXPECT_EQ(h->GetFileForkPos(0), 5);
    EXPECT_EQ(h->SetFileForkSize(0, 2, 3), 0);  // the mark (5) plus 2
    EXPECT_EQ(h->GetFileForkSize(0, true), 7);
    EXPECT_EQ(h->SetFileForkSize(0, 1, 0), -50);
    EXPECT_EQ(h->GetFileForkSize(0, true), 7);
    EXPECT_EQ(h->CloseFileFork(0), 0);
    EXPECT_EQ(ReadFile(folder / "ten"), std::string("abcde\0\0", 7));
    EXPECT_EQ(h->SetFileForkSize(0, 4, 1), 0);  // closed: truncate by path
    EXPECT_EQ(ReadFile(folder / "ten"), "abcd");
}

TEST_F(PosixHandleTest, SizesOfASymbolicLink) {
    WriteFile(folder / "target", std::string(1000, 't'));
    ASSERT_EQ(Shell("ln -s '" + (folder / "target") + "' '" + (folder / "link") + "'"), 0);
    Handle link(folder / "link");
    EXPECT_EQ(link->GetFileForkSize(0, true), 1000);
    EXPECT_EQ(link->GetFileForkSize(0, false), static_cast<long long>((folder / "target").size()));
    EXPECT_TRUE(link->IsSymbolicLink());
    EXPECT_TRUE(link->FileExists());
    EXPECT_EQ(link->GetFileForkSize(1, true), 0);
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->GetFileForkSize(0, true), 0);
    EXPECT_EQ(missing->GetFileSize(), -1);
}

struct AsyncResult {
    std::mutex lock;
    std::condition_variable done;
    int finished = 0;
    std::vector<std::pair<short, long long>> results;
};

void OnAsyncDone(short status, long long count, void* context) {
    auto* result = static_cast<AsyncResult*>(context);
    std::lock_guard<std::mutex> guard(result->lock);
    result->results.emplace_back(status, count);
    ++result->finished;
    result->done.notify_all();
}

void WaitFor(AsyncResult& result, int count) {
    std::unique_lock<std::mutex> guard(result.lock);
    result.done.wait(guard, [&] { return result.finished >= count; });
}

TEST_F(PosixHandleTest, AsyncReadDeliversTheShortCountAndMovesTheMarkAtOnce) {
    std::string content;
    for (int i = 0; i < 120; ++i) content += static_cast<char>('A' + i % 26);
    WriteFile(folder / "async", content);
    Handle h(folder / "async");
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    AsyncResult result;
    std::vector<char> buffer(100);
    EXPECT_EQ(h->ReadFileForkAsync(&result, OnAsyncDone, buffer.data(), 100, 50, 1), 0);
    EXPECT_EQ(h->GetFileForkPos(0), 120);
    WaitFor(result, 1);
    ASSERT_EQ(result.results.size(), 1u);
    EXPECT_EQ(result.results[0].first, 0);
    EXPECT_EQ(result.results[0].second, 70);
    EXPECT_EQ(std::string(buffer.data(), 70), content.substr(50));
    EXPECT_EQ(h->CloseFileFork(0), 0);
    Handle closed(folder / "async");
    EXPECT_EQ(closed->ReadFileForkAsync(&result, OnAsyncDone, buffer.data(), 10, 0, 1), -43);
}

TEST_F(PosixHandleTest, EightAsyncReadsInFlightEachGetTheirBytes) {
    constexpr int kBlocks = 8;
    constexpr int kBlock = 65536;
    std::string content(kBlocks * kBlock, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / kBlock) & 0xFF);
    WriteFile(folder / "big", content);
    Handle h(folder / "big");
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    AsyncResult result;
    std::vector<std::vector<char>> buffers(kBlocks, std::vector<char>(kBlock));
    for (int i = 0; i < kBlocks; ++i)
        ASSERT_EQ(h->ReadFileForkAsync(&result, OnAsyncDone, buffers[i].data(), kBlock, 0, 3), 0);
    EXPECT_EQ(h->GetFileForkPos(0), kBlocks * kBlock);
    WaitFor(result, kBlocks);
    for (const auto& r : result.results) {
        EXPECT_EQ(r.first, 0);
        EXPECT_EQ(r.second, kBlock);
    }
    for (int i = 0; i < kBlocks; ++i)
        EXPECT_EQ(std::memcmp(buffers[i].data(), content.data() + i * kBlock, kBlock), 0) << i;
}

TEST_F(PosixHandleTest, AsyncWriteExtendsTheSizeAtOnce) {
    WriteFile(folder / "w", "");
    Handle h(folder / "w");
    ASSERT_NE(h->OpenFileFork(0, 3, false), -1);
    AsyncResult result;
    const std::string text = "asynchronous";
    EXPECT_EQ(h->WriteFileForkAsync(&result, OnAsyncDone, text.data(), static_cast<long long>(text.size()), 0, 1,
                                    false),
              0);
    EXPECT_EQ(h->GetFileForkSize(0, true), static_cast<long long>(text.size()));
    WaitFor(result, 1);
    EXPECT_EQ(result.results[0].first, 0);
    EXPECT_EQ(result.results[0].second, static_cast<long long>(text.size()));
    EXPECT_EQ(h->CloseFileFork(0), 0);
    EXPECT_EQ(ReadFile(folder / "w"), text);
}

TEST_F(PosixHandleTest, ClosingWaitsForTransfersInFlight) {
    // Without the wait, the descriptor could be closed (and its number reused
    // by the next open) while the transfers still use it.
    const std::string content(4 << 20, 'c');
    WriteFile(folder / "src", content);
    Handle h(folder / "src");
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    AsyncResult result;
    std::vector<std::vector<char>> buffers(4, std::vector<char>(1 << 20));
    for (auto& buffer : buffers)
        ASSERT_EQ(h->ReadFileForkAsync(&result, OnAsyncDone, buffer.data(), 1 << 20, 0, 3), 0);
    EXPECT_EQ(h->CloseFileFork(0), 0);
    WriteFile(folder / "other", "other file");
    Handle other(folder / "other");
    ASSERT_NE(other->OpenFileFork(0, 1, false), -1);
    WaitFor(result, 4);
    for (const auto& r : result.results) {
        EXPECT_EQ(r.first, 0);
        EXPECT_EQ(r.second, 1 << 20);
    }
    for (const auto& buffer : buffers) EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content.substr(0, 1 << 20));
}

TEST_F(PosixHandleTest, CreateDeleteAndDirectoryStatuses) {
    WriteFile(folder / "exists", "x");
    Handle existing(folder / "exists");
    EXPECT_EQ(existing->CreateFileFork(0, -1), -48);
    EXPECT_EQ(existing->CreateFileFork(1, -1), -50);
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->DeleteFile(), -43);
    EXPECT_EQ(missing->CreateDirectory(), 0);
    EXPECT_TRUE(missing->DirectoryExists());
    EXPECT_EQ(missing->CreateDirectory(), -48);
    Handle deep(folder / "no/such/folder");
    EXPECT_EQ(deep->CreateDirectory(), -43);
    Handle underFile(folder / "exists/child");
    EXPECT_EQ(underFile->CreateFileFork(0, -1), -1407);  // ENOTDIR
    EXPECT_EQ(existing->DeleteFile(), 0);
    EXPECT_FALSE(existing->Exists());
}

TEST_F(PosixHandleTest, WriteToAFullDiskReportsDiskFull) {
    Handle full("/dev/full");
    ASSERT_NE(full->OpenFileFork(0, 2, false), -1);
    long long count = 4;
    EXPECT_EQ(full->WriteFileFork("full", &count, 0, 1, false), -34);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(full->CloseFileFork(0), 0);
}

TEST_F(PosixHandleTest, RenameKeepsOrReplacesAsAsked) {
    WriteFile(folder / "a", "A");
    WriteFile(folder / "b", "B");
    Handle a(folder / "a");
    EXPECT_EQ(a->RenameFile("b", false), -48);
    EXPECT_EQ(ReadFile(folder / "a"), "A");
    EXPECT_EQ(ReadFile(folder / "b"), "B");
    EXPECT_EQ(a->RenameFile("b", true), 0);
    EXPECT_EQ(ReadFile(folder / "b"), "A");
    EXPECT_STREQ(a->GetPOSIXPathUTF8(), (folder / "b").c_str());
    EXPECT_EQ(a->GetFileName(), CString("b"));
    // A name with a slash would move the file elsewhere.
    EXPECT_EQ(a->RenameFile("../escape", true), -37);
    EXPECT_EQ(ReadFile(folder / "b"), "A");
    Handle ghost(folder / "ghost");
    EXPECT_EQ(ghost->RenameFile("phantom", false), 0);
    EXPECT_STREQ(ghost->GetPOSIXPathUTF8(), (folder / "phantom").c_str());
    EXPECT_FALSE(ghost->Exists());
    // A folder keeps its folder URL.
    ASSERT_EQ(mkdir((folder / "dir").c_str(), 0755), 0);
    Handle dir(folder / "dir", true);
    EXPECT_EQ(dir->RenameFile("dir2", false), 0);
    EXPECT_TRUE(CFURLHasDirectoryPath(dir->GetCFURL()));
    EXPECT_TRUE(dir->DirectoryExists());
}

TEST_F(PosixHandleTest, MoveRefusesAnExistingDestination) {
    WriteFile(folder / "from", "F");
    WriteFile(folder / "taken", "T");
    Handle from(folder / "from");
    Handle taken(folder / "taken");
    Handle free(folder / "free");
    EXPECT_EQ(from->MoveFileTo(taken.get()), -48);
    EXPECT_EQ(ReadFile(folder / "taken"), "T");
    EXPECT_EQ(from->MoveFileTo(free.get()), 0);
    EXPECT_EQ(ReadFile(folder / "free"), "F");
    EXPECT_STREQ(from->GetPOSIXPathUTF8(), (folder / "free").c_str());
}

TEST_F(PosixHandleTest, HardLinksAreEqualHandles) {
    WriteFile(folder / "one", "1");
    ASSERT_EQ(Shell("ln '" + (folder / "one") + "' '" + (folder / "two") + "'"), 0);
    WriteFile(folder / "three", "1");
    Handle one(folder / "one");
    Handle two(folder / "two");
    Handle three(folder / "three");
    Handle missing(folder / "missing");
    EXPECT_TRUE(*one.get() == *two.get());
    EXPECT_FALSE(*one.get() == *three.get());
    EXPECT_FALSE(*one.get() == *missing.get());
    EXPECT_TRUE(*missing.get() == *missing.get());  // the same object
}

TEST_F(PosixHandleTest, DuplicatesAndCopiesStartClosed) {
    WriteFile(folder / "f", "abcdef");
    Handle h(folder / "f");
    ASSERT_NE(h->OpenFileFork(0, 1, false), -1);
    ASSERT_EQ(h->SetFileForkPos(0, 3, 1), 0);
    Handle copy(h->Duplicate());
    EXPECT_EQ(copy->GetFileForkRef(0), -1);
    EXPECT_EQ(copy->GetFileForkPos(0), -1);
    EXPECT_STREQ(copy->GetPOSIXPathUTF8(), h->GetPOSIXPathUTF8());
    EXPECT_EQ(copy->GetRetainCount(), 1);
    // Assigning over an open handle closes it first.
    auto* posix = static_cast<CFileHandlePosix*>(h.get());
    WriteFile(folder / "g", "g");
    Handle other(folder / "g");
    *posix = *static_cast<CFileHandlePosix*>(other.get());
    EXPECT_EQ(h->GetFileForkRef(0), -1);
    EXPECT_STREQ(h->GetPOSIXPathUTF8(), (folder / "g").c_str());
    EXPECT_EQ(h->GetFileName(), CString("g"));
}

TEST_F(PosixHandleTest, RetainCountSurvivesManyThreads) {
    Handle h(folder / "shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                h->Retain();
                h->Release();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(h->GetRetainCount(), 1);
}

TEST_F(PosixHandleTest, PathsNamesAndStyles) {
    ASSERT_EQ(mkdir((folder / "sub dir").c_str(), 0755), 0);
    WriteFile(folder / "sub dir/x:y#1.txt", "");
    Handle h(folder / "sub dir/x:y#1.txt");
    EXPECT_EQ(h->GetFileName(), CString("x:y#1.txt"));
    EXPECT_EQ(h->GetFullPath(0), CString((folder / "sub dir/x:y#1.txt").c_str()));
    EXPECT_TRUE(h->GetFullPath(1).EndsWith(CString(":sub dir:x/y#1.txt")));
    EXPECT_TRUE(h->GetFullPath(2).EndsWith(CString("\\sub dir\\x:y#1.txt")));
    Handle parent(h->GetFileParent());
    EXPECT_STREQ(parent->GetPOSIXPathUTF8(), (folder / "sub dir").c_str());
    Handle child(parent->GetDirectoryChild("x:y#1.txt"));
    EXPECT_TRUE(*child.get() == *h.get());
    Handle root("/", true);
    EXPECT_TRUE(root->IsVolume());
    EXPECT_FALSE(h->IsVolume());
    EXPECT_EQ(root->GetFileName(), CString("Macintosh HD"));
    // The volume is the mount, numbered as /proc/self/mountinfo numbers it.
    const std::string mounts = folder / "mounts";
    ASSERT_EQ(Shell("findmnt -n -o ID --target / > '" + mounts + "' 2>/dev/null || "
                    "awk '$5 == \"/\" {print $1}' /proc/self/mountinfo | tail -1 > '" + mounts + "'"),
              0);
    EXPECT_EQ(root->GetFileVolumeRefNum(), -std::atoi(ReadFile(mounts).c_str()));
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->GetFileVolumeRefNum(), -1);
}

TEST_F(PosixHandleTest, VeryLongPathsFailCleanly) {
    // Longer than the handle's 1024-byte path: the handle names nothing.
    std::string longPath = folder.Path();
    while (longPath.size() < 3000) longPath += "/component";
    Handle tooLong(longPath);
    EXPECT_STREQ(tooLong->GetPOSIXPathUTF8(), "");
    EXPECT_FALSE(tooLong->IsSpecified());
    EXPECT_FALSE(tooLong->Exists());
    EXPECT_EQ(tooLong->CreateDirectory(), -43);
    EXPECT_EQ(tooLong->OpenFileFork(0, 3, true), -1);
    // Very many components within the limit: the missing folders are reported.
    std::string many = folder.Path();
    while (many.size() < 1000) many += "/a";
    Handle deep(many);
    EXPECT_EQ(deep->CreateDirectory(), -43);
    // One name longer than the file system allows.
    Handle longName(folder / std::string(300, 'n'));
    EXPECT_EQ(longName->CreateFileFork(0, -1), -37);
}

TEST_F(PosixHandleTest, CatalogDatesAndPermissions) {
    WriteFile(folder / "dated", "12345");
    Handle h(folder / "dated");
    const CDateTime when(2020, 5, 17, 10, 30, 0);
    EXPECT_EQ(h->SetModificationDate(when), 0);
    EXPECT_EQ(h->GetModificationDate(), when);
    // The file's times, as coreutils' stat reports them.
    const std::string stamp = folder / "stamp";
    ASSERT_EQ(Shell("stat -c '%Y %W' '" + (folder / "dated") + "' > '" + stamp + "'"), 0);
    long long modified = 0, born = 0;
    ASSERT_EQ(std::sscanf(ReadFile(stamp).c_str(), "%lld %lld", &modified, &born), 2);
    EXPECT_EQ(CDateTime(static_cast<double>(modified) - 978307200.0), when);
    if (born > 0)
        EXPECT_EQ(h->GetCreationDate(), CDateTime(static_cast<double>(born) - 978307200.0));
    else
        EXPECT_FALSE(h->GetCreationDate().IsValid());
    EXPECT_EQ(h->SetCreationDate(when), -54);  // Linux keeps no settable birth time
    FSCatalogInfo dates{};
    EXPECT_EQ(h->SetFileInfo(kFSCatInfoBackupDate, dates), -54);

    FSCatalogInfo info;
    ASSERT_EQ(h->GetFileInfo(kFSCatInfoPermissions | kFSCatInfoDataSizes | kFSCatInfoNodeFlags, info), 0);
    EXPECT_EQ(info.dataLogicalSize, 5u);
    EXPECT_EQ(info.permissions.userID, geteuid());
    EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    EXPECT_TRUE(S_ISREG(info.permissions.mode));
    info.permissions.mode = 0440;
    ASSERT_EQ(h->SetFileInfo(kFSCatInfoPermissions, info), 0);
    struct stat status;
    ASSERT_EQ(stat((folder / "dated").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0440u);
    EXPECT_TRUE(h->IsLocked());  // the owner may not write
    EXPECT_TRUE(h->IsVisible());
    Handle dir(folder.Path(), true);
    ASSERT_EQ(dir->GetFileInfo(kFSCatInfoNodeFlags, info), 0);
    EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->GetFileInfo(kFSCatInfoNodeFlags, info), -43);
    EXPECT_FALSE(missing->GetModificationDate().IsValid());
}

// The locked flag and the invisible Finder flag, read, changed and written
// back the way the Win32 file-attribute function does.
TEST_F(PosixHandleTest, LockedAndInvisibleFlagsRoundTrip) {
    WriteFile(folder / "flags", "x");
    chmod((folder / "flags").c_str(), 0644);
    Handle h(folder / "flags");
    FSCatalogInfo info;
    ASSERT_EQ(h->GetFileInfo(kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, info), 0);
    EXPECT_EQ(info.nodeFlags & kFSNodeLockedMask, 0);
    // Writing back what was read changes nothing and needs no attribute.
    EXPECT_EQ(h->SetFileInfo(kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, info), 0);
    EXPECT_EQ(getxattr((folder / "flags").c_str(), "user.com.apple.FinderInfo", nullptr, 0), -1);

    info.nodeFlags |= kFSNodeLockedMask;
    const UInt16 invisible = kIsInvisible;
    std::memcpy(info.finderInfo + 8, &invisible, sizeof invisible);
    std::memcpy(info.finderInfo, "TEXTttxt", 8);
    const int status = h->SetFileInfo(kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, info);
    if (status == -4) GTEST_SKIP() << "no user extended attributes on this file system";
    ASSERT_EQ(status, 0);
    struct stat st;
    ASSERT_EQ(stat((folder / "flags").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(h->IsLocked());
    EXPECT_FALSE(h->IsVisible());
    FSCatalogInfo back;
    ASSERT_EQ(h->GetFileInfo(kFSCatInfoFinderInfo, back), 0);
    EXPECT_EQ(std::memcmp(back.finderInfo, info.finderInfo, 16), 0);

    info.nodeFlags &= static_cast<UInt16>(~kFSNodeLockedMask);
    std::memset(info.finderInfo + 8, 0, 2);
    ASSERT_EQ(h->SetFileInfo(kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, info), 0);
    ASSERT_EQ(stat((folder / "flags").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(h->IsLocked());
    EXPECT_TRUE(h->IsVisible());
}

TEST_F(PosixHandleTest, CopyKeepsDataModeDatesAndLinks) {
    ASSERT_EQ(mkdir((folder / "tree").c_str(), 0750), 0);
    ASSERT_EQ(mkdir((folder / "tree/inner").c_str(), 0755), 0);
    WriteFile(folder / "tree/inner/data", std::string(200000, 'd'));
    chmod((folder / "tree/inner/data").c_str(), 0604);
    ASSERT_EQ(Shell("touch -d '2019-02-03 04:05:06' '" + (folder / "tree/inner/data") + "'"), 0);
    // A link whose target is longer than 1024 bytes is copied whole.
    std::string target;
    while (target.size() < 1500) target += "long-target-component/";
    ASSERT_EQ(symlink(target.c_str(), (folder / "tree/link").c_str()), 0);
    Handle from(folder / "tree", true);
    Handle to(folder / "copy", true);
    ASSERT_EQ(from->CopyFile(to.get()), 0);
    EXPECT_EQ(ReadFile(folder / "copy/inner/data"), std::string(200000, 'd'));
    struct stat a, b;
    ASSERT_EQ(stat((folder / "tree/inner/data").c_str(), &a), 0);
    ASSERT_EQ(stat((folder / "copy/inner/data").c_str(), &b), 0);
    EXPECT_EQ(b.st_mode & 07777, 0604u);
    EXPECT_EQ(b.st_mtim.tv_sec, a.st_mtim.tv_sec);
    ASSERT_EQ(stat((folder / "copy").c_str(), &b), 0);
    EXPECT_EQ(b.st_mode & 07777, 0750u);
    std::vector<char> read(4096);
    const ssize_t n = readlink((folder / "copy/link").c_str(), read.data(), read.size());
    EXPECT_EQ(std::string(read.data(), n > 0 ? static_cast<size_t>(n) : 0), target);
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->CopyFile(to.get()), -43);
}

TEST_F(PosixHandleTest, CopyOntoItselfIsRefused) {
    WriteFile(folder / "self", "keep me");
    ASSERT_EQ(Shell("ln '" + (folder / "self") + "' '" + (folder / "hard") + "'"), 0);
    Handle self(folder / "self");
    Handle hard(folder / "hard");
    EXPECT_EQ(self->CopyFile(self.get()), -50);
    EXPECT_EQ(self->CopyFile(hard.get()), -50);
    EXPECT_EQ(ReadFile(folder / "self"), "keep me");
    // A folder into a folder inside it would copy forever.
    ASSERT_EQ(mkdir((folder / "outer").c_str(), 0755), 0);
    WriteFile(folder / "outer/f", "f");
    Handle outer(folder / "outer", true);
    Handle inner(folder / "outer/inner/deeper", true);
    EXPECT_EQ(outer->CopyFile(inner.get()), -50);
    struct stat info;
    EXPECT_NE(stat((folder / "outer/inner").c_str(), &info), 0);
}

TEST_F(PosixHandleTest, MemoryMapsReadAndWriteBack) {
    WriteFile(folder / "map", std::string(8192, 'm'));
    Handle h(folder / "map");
    const int map = h->OpenFileMap(1);
    ASSERT_NE(map, -1);
    unsigned char* page = h->MapFilePage(map, 4096, 4096, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[0], 'm');
    page[0] = 'W';
    EXPECT_EQ(h->UnmapFilePage(map, page, 4096, 3), 0);
    EXPECT_EQ(h->CloseFileMap(map), 0);
    EXPECT_EQ(ReadFile(folder / "map")[4096], 'W');
    EXPECT_EQ(h->MapFilePage(-1, 0, 10, 0), nullptr);
    EXPECT_EQ(h->CloseFileMap(-1), -43);
    Handle missing(folder / "missing");
    EXPECT_EQ(missing->OpenFileMap(0), -1);
}

TEST_F(PosixHandleTest, IteratorListsEntriesAndKinds) {
    ASSERT_EQ(mkdir((folder / "list").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "list/d").c_str(), 0755), 0);
    WriteFile(folder / "list/f", "");
    WriteFile(folder / "list/with space%", "");
    Handle dir(folder / "list", true);
    CFileSystemIterator* iterator = dir->CreateFileIterator();
    ASSERT_NE(iterator, nullptr);
    std::vector<std::pair<std::string, bool>> seen;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) {
        seen.emplace_back(entry->GetFileName().GetUTF8(), isFolder);
        entry->Release();
    }
    EXPECT_FALSE(iterator->Next(entry, isFolder));
    delete iterator;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("d"), true));
    EXPECT_EQ(seen[1], std::make_pair(std::string("f"), false));
    EXPECT_EQ(seen[2], std::make_pair(std::string("with space%"), false));
    Handle file(folder / "list/f");
    EXPECT_EQ(file->CreateFileIterator(), nullptr);
}

// CI runs as root; these run as "nobody" in a child process.
TEST_F(PosixHandleTest, PermissionFailuresAsAnUnprivilegedUser) {
    ASSERT_EQ(mkdir((folder / "closed").c_str(), 0700), 0);
    WriteFile(folder / "private", "secret");
    chmod((folder / "private").c_str(), 0600);
    ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
    WriteFile(folder / "locked/victim", "v");
    const int code = AsNobody([&]() -> int {
        Handle closed(folder / "closed", true);
        if (closed->CreateFileIterator() != nullptr) return 1;
        Handle secret(folder / "private");
        if (secret->OpenFileFork(0, 1, false) != -1) return 2;
        if (!secret->IsLocked()) return 3;
        Handle victim(folder / "locked/victim");
        if (victim->DeleteFile() != -54) return 4;
        Handle created(folder / "locked/new");
        if (created->CreateFileFork(0, -1) != -54) return 5;
        FSCatalogInfo info;
        if (victim->GetFileInfo(kFSCatInfoUserAccess, info) != 0 || info.permissions.userAccess != 0x04) return 6;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(folder / "locked/victim"), "v");
}

TEST_F(PosixHandleTest, TooManyOpenFilesIsReported) {
    WriteFile(folder / "f", "f");
    const int code = InChild([&]() -> int {
        // Everything made and called once first: the sanitizers' first type
        // checks need descriptors of their own.
        Handle h(folder / "f");
        if (h->OpenFileFork(0, 1, false) == -1 || h->CloseFileFork(0) != 0) return 91;
        Handle created(folder / "g");
        if (created->Exists()) return 92;
        struct rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        // Use up every descriptor below a small limit.
        limit.rlim_cur = 64;
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 90;
        std::vector<int> taken;
        for (;;) {
            const int fd = open("/dev/null", O_RDONLY);
            if (fd < 0) break;
            taken.push_back(fd);
        }
        const bool refused = h->OpenFileFork(0, 1, false) == -1;
        const int status = created->CreateFileFork(0, -1);
        for (int fd : taken) close(fd);  // before the handles go
        return refused ? Code(status) : 1;
    });
    EXPECT_EQ(code, 42);
}

TEST_F(PosixHandleTest, DescriptorsBeyondTheReferenceRangeAreRefused) {
    WriteFile(folder / "f", "f");
    const int code = InChild([&]() -> int {
        Handle h(folder / "f");
        if (h->OpenFileFork(0, 1, false) == -1 || h->CloseFileFork(0) != 0) return 91;
        struct rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 40000;
        if (limit.rlim_max < 40000) limit.rlim_max = 40000;  // the superuser may raise it
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 77;
        const int null = open("/dev/null", O_RDONLY);
        for (int fd = 3; fd <= SHRT_MAX; ++fd)
            if (fd != null && dup2(null, fd) != fd) return 92;
        const short ref = h->OpenFileFork(0, 1, false);
        for (int fd = 3; fd <= SHRT_MAX; ++fd) close(fd);
        return ref == -1 ? 0 : 1;
    });
    if (code == 77) GTEST_SKIP() << "descriptor limit cannot be raised to 40000 here";
    EXPECT_EQ(code, 0);
}

TEST(PosixToStatusTest, TranslatesLinuxErrorNumbers) {
    const struct {
        int error;
        int status;
    } table[] = {
        {EPERM, -54},   {EACCES, -54},       {ENOENT, -43},     {EINTR, -27},     {ENXIO, -123},
        {ENODEV, -123}, {ENOTTY, -123},      {E2BIG, -50},      {EINVAL, -50},    {EBADF, -37},
        {ENAMETOOLONG, -37}, {ENOMEM, -108}, {ENOBUFS, -108},   {EFAULT, -110},   {EBUSY, -47},
        {ETXTBSY, -47}, {EEXIST, -48},       {EXDEV, -1303},    {ENOTDIR, -1407}, {EISDIR, -1302},
        {ENFILE, -42},  {EMFILE, -42},       {EFBIG, -1310},    {ENOSPC, -34},    {ESPIPE, -40},
        {EROFS, -44},   {ENOTSUP, -4},       {EOPNOTSUPP, -4},  {EDQUOT, -33},    {EOVERFLOW, -1309},
        {EIO, -36},     {EAGAIN, -36},       {ELOOP, -36},      {0, -36},         {500, -36},
    };
    for (const auto& row : table) EXPECT_EQ(CFileServer::PosixToStatus(-1, row.error), row.status) << row.error;
    EXPECT_EQ(CFileServer::PosixToStatus(0, ENOENT), 0);
}

}  // namespace
