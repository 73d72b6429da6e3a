// Member, zip-member and split handles over archives written by Python's
// zipfile module and parts cut by coreutils' split; the archive file system
// mounted through the file server.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFileHandleArchive.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystemArchive.h"
#include "Targets/Mac/Files/CFileSystemPosix.h"
#include "../../Targets/Mac/Files/FileHandleTestSupport.h"

using namespace fstest;

namespace {

// One member as the zip's own directory describes it.
struct ZipEntry {
    std::string name;  // as stored ("data/file.txt", "data/" for a folder)
    long long dataOffset = 0;
    long long storedSize = 0;
    long long size = 0;
    int method = 0;
};

// Writes `zipName` in `folder` with Python's zipfile (stored and deflated
// members, a folder entry), the members' contents under orig/, and returns
// the directory as Python reads it (data offset from the local header).
std::vector<ZipEntry> MakeZip(const TempFolder& folder, const std::string& zipName) {
    const std::string script = R"PY(
import os, random, sys, zipfile, struct
root, name = sys.argv[1], sys.argv[2]
rng = random.Random(7)
members = {
    "ten.txt": (b"0123456789", zipfile.ZIP_STORED),
    "data/file.txt": (bytes(rng.randrange(256) for _ in range(5000)), zipfile.ZIP_STORED),
    "data/packed.bin": ((b"compressible line %d\n" * 1) * 0 + b"".join(b"line %05d of the packed member\n" % i for i in range(700)), zipfile.ZIP_DEFLATED),
    "data/sub/deep.bin": (bytes(rng.randrange(256) for _ in range(70000)), zipfile.ZIP_STORED),
}
path = os.path.join(root, name)
with zipfile.ZipFile(path, "w") as z:
    z.writestr(zipfile.ZipInfo("data/"), b"")
    for member, (data, method) in members.items():
        z.writestr(member, data, compress_type=method)
        out = os.path.join(root, "orig", member)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        open(out, "wb").write(data)
raw = open(path, "rb").read()
with zipfile.ZipFile(path) as z:
    for info in z.infolist():
        h = info.header_offset
        n, e = struct.unpack("<HH", raw[h + 26:h + 30])
        print(info.filename, h + 30 + n + e, info.compress_size, info.file_size, info.compress_type)
)PY";
    WriteFile(folder / "make.py", script);
    const std::string out = folder / "table.txt";
    EXPECT_EQ(Shell("python3 '" + (folder / "make.py") + "' '" + folder.Path() + "' '" + zipName + "' > '" + out + "'"), 0);
    std::vector<ZipEntry> entries;
    std::istringstream lines(ReadFile(out));
    ZipEntry entry;
    while (lines >> entry.name >> entry.dataOffset >> entry.storedSize >> entry.size >> entry.method)
        entries.push_back(entry);
    return entries;
}

CFileHandle* PosixHandle(const std::string& path) {
    CFURLRef url = URLFor(path);
    CFileHandle* handle = CFileServer::GetFileServer()->GetPosixFileSystem()->CreateFileHandle(url);
    CFRelease(url);
    return handle;
}

// A zip-member handle over `source` (taken over) for one directory entry.
CFileHandleZip* MemberHandle(const std::string& url, const CFileSystem* fs, CFileHandle* source, const ZipEntry& e) {
    CFURLRef memberURL = URLFor(url, !e.name.empty() && e.name.back() == '/');
    std::string relative = e.name;
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    auto* handle = new CFileHandleZip(memberURL, fs, source, CString(relative.c_str(), -2, kCFStringEncodingUTF8));
    CFRelease(memberURL);
    handle->SetFileOffset(kCFileDataFork, static_cast<unsigned long long>(e.dataOffset));
    handle->SetFilePhysicalSize(kCFileDataFork, static_cast<unsigned long long>(e.storedSize));
    handle->SetFileLogicalSize(kCFileDataFork, static_cast<unsigned long long>(e.size));
    handle->SetCompressionType(e.method == 0 ? kCFileCompressionNone
                               : e.method == 8 ? kCFileCompressionZlib
                                               : static_cast<unsigned int>(e.method));
    handle->SetIsDirectory(!e.name.empty() && e.name.back() == '/');
    return handle;
}

const ZipEntry& Find(const std::vector<ZipEntry>& entries, const std::string& name) {
    for (const ZipEntry& e : entries)
        if (e.name == name) return e;
    static ZipEntry none;
    ADD_FAILURE() << "no entry " << name;
    return none;
}

// An archive file system over a zip whose directory Python already read:
// members and folders (also those the zip only implies) in the shared table.
class TableArchive : public CFileSystemArchive {
public:
    TableArchive(const std::string& zipPath, const std::string& mountPath, std::vector<ZipEntry> entries)
        : CFileSystemArchive(Own(URLFor(zipPath)), Own(URLFor(mountPath, true)), nullptr),
          mZipPath(zipPath), mMountPath(mountPath), mEntries(std::move(entries)) {}

    bool Mount() override {
        ZipEntry rootEntry;
        rootEntry.name = "/";
        CFileHandleZip* root = MemberHandle(mMountPath, this, PosixHandle(mZipPath), rootEntry);
        std::map<std::string, CFileHandleArchive*> folders{{"", root}};
        SetRoot(root);
        for (const ZipEntry& e : mEntries) {
            std::string relative = e.name;
            while (!relative.empty() && relative.back() == '/') relative.pop_back();
            AddParents(relative, folders);
            if (e.name.back() == '/') continue;  // made by AddParents
            CFileHandleZip* member = MemberHandle(mMountPath + "/" + relative, this, PosixHandle(mZipPath), e);
            AddMember(CString(relative.c_str(), -2, kCFStringEncodingUTF8), member);
        }
        return true;
    }
    void Unmount() override { RemoveAllMembers(); }

private:
    void AddParents(const std::string& relative, std::map<std::string, CFileHandleArchive*>& folders) {
        const size_t slash = relative.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : relative.substr(0, slash);
        if (!folders.count(parent)) {
            AddParents(parent, folders);
            ZipEntry folderEntry;
            folderEntry.name = parent + "/";
            CFileHandleZip* member = MemberHandle(mMountPath + "/" + parent, this, PosixHandle(mZipPath), folderEntry);
            AddMember(CString(parent.c_str(), -2, kCFStringEncodingUTF8), member);
            folders[parent] = member;
        }
        folders[parent]->GetChildren().insert(CString(relative.c_str(), -2, kCFStringEncodingUTF8));
    }
    struct Own {
        CFURLRef url;
        explicit Own(CFURLRef u) : url(u) {}
        ~Own() { CFRelease(url); }
        operator CFURLRef() const { return url; }
    };
    std::string mZipPath;
    std::string mMountPath;
    std::vector<ZipEntry> mEntries;
};

class ArchiveHandleTest : public ::testing::Test {
protected:
    void SetUp() override { mEntries = MakeZip(folder, "test.zip"); }
    void TearDown() override {
        for (const std::string& path : mMounted) {
            CFURLRef url = URLFor(path, true);
            CFileServer::GetFileServer()->Unmount(url);
            CFRelease(url);
        }
    }

    // A member handle straight over the zip file (no file system behind it).
    CFileHandleZip* Member(const std::string& name) {
        return MemberHandle(folder / ("m/" + name), nullptr, PosixHandle(folder / "test.zip"), Find(mEntries, name));
    }
    void MountAt(const std::string& mountPath, const std::string& zipPath, std::vector<ZipEntry> entries) {
        ASSERT_NE(CFileServer::GetFileServer()->MountFileSystem(new TableArchive(zipPath, mountPath, entries)), nullptr);
        mMounted.push_back(mountPath);
    }

    TempFolder folder;
    std::vector<ZipEntry> mEntries;
    std::vector<std::string> mMounted;
};

// Reads `count` bytes at `offset` (origin 1) and checks them against `expected`.
void ExpectRead(CFileHandle* handle, const std::string& expected, long long offset, long long count) {
    std::string buffer(static_cast<size_t>(count), '\0');
    long long got = count;
    const int status = handle->ReadFileFork(buffer.data(), &got, offset, kCFilePosFromStart);
    const long long available = std::max(0LL, std::min(count, static_cast<long long>(expected.size()) - offset));
    ASSERT_EQ(got, available) << "offset " << offset << " count " << count;
    if (got > 0) {
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(got)),
                  expected.substr(static_cast<size_t>(offset), static_cast<size_t>(got)));
    }
    EXPECT_TRUE(status == 0 || status == kFileEOFErr) << status;
}

}  // namespace

TEST_F(ArchiveHandleTest, StoredMemberReadsToItsEndAndNoFurther) {
    CFileHandleZip* ten = Member("ten.txt");
    ASSERT_NE(ten->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    std::string all;
    const long long expectedCounts[] = {4, 4, 2, 0};
    for (long long expected : expectedCounts) {
        char buffer[4];
        long long count = 4;
        EXPECT_EQ(ten->ReadFileFork(buffer, &count, 0, kCFilePosFromMark), 0);
        EXPECT_EQ(count, expected);
        all.append(buffer, static_cast<size_t>(count));
    }
    EXPECT_EQ(all, "0123456789");
    EXPECT_EQ(ten->GetFileForkPos(kCFileDataFork), 10);
    EXPECT_EQ(ten->CloseFileFork(kCFileDataFork), 0);
    EXPECT_EQ(ten->GetFileForkPos(kCFileDataFork), -1);
    ten->Release();
}

TEST_F(ArchiveHandleTest, ReadsAndSeeksMatchTheOriginalByteForByte) {
    const std::string original = ReadFile(folder / "orig/data/sub/deep.bin");
    CFileHandleZip* member = Member("data/sub/deep.bin");
    ASSERT_EQ(member->GetFileForkSize(kCFileDataFork, true), static_cast<long long>(original.size()));
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    const long long size = static_cast<long long>(original.size());
    const long long cases[][2] = {{0, 1}, {0, 4096}, {1, 65536}, {12345, 1}, {size - 1, 1}, {size - 10, 100},
                                  {size, 10}, {size + 5, 10}, {0, size}, {0, size + 1}, {40000, 30000}};
    for (const auto& c : cases) ExpectRead(member, original, c[0], c[1]);

    // Origins: from the end, from the mark; before the start is refused.
    ASSERT_EQ(member->SetFileForkPos(kCFileDataFork, -100, kCFilePosFromLEOF), 0);
    EXPECT_EQ(member->GetFileForkPos(kCFileDataFork), size - 100);
    ASSERT_EQ(member->SetFileForkPos(kCFileDataFork, -50, kCFilePosFromMark), 0);
    char buffer[200];
    long long count = 200;
    EXPECT_EQ(member->ReadFileFork(buffer, &count, 0, kCFilePosFromMark), 0);
    ASSERT_EQ(count, 150);
    EXPECT_EQ(std::string(buffer, 150), original.substr(static_cast<size_t>(size - 150)));
    EXPECT_NE(member->SetFileForkPos(kCFileDataFork, -1, kCFilePosFromStart), 0);
    EXPECT_EQ(member->SetFileForkPos(kCFileDataFork, 0, 7), kFileNotFoundErr);
    count = 10;
    EXPECT_EQ(member->ReadFileFork(buffer, &count, -5, kCFilePosFromStart), kFileNotFoundErr);
    EXPECT_EQ(count, 0);
    member->CloseFileFork(kCFileDataFork);
    member->Release();
}

TEST_F(ArchiveHandleTest, DeflatedMemberGivesItsStoredBytes) {
    const ZipEntry& entry = Find(mEntries, "data/packed.bin");
    ASSERT_EQ(entry.method, 8);
    ASSERT_LT(entry.storedSize, entry.size);
    const std::string stored = ReadFile(folder / "test.zip").substr(static_cast<size_t>(entry.dataOffset),
                                                                      static_cast<size_t>(entry.storedSize));
    CFileHandleZip* member = Member("data/packed.bin");
    EXPECT_TRUE(member->IsCompressed());
    EXPECT_EQ(member->GetCompressionType(), kCFileCompressionZlib);
    EXPECT_EQ(member->GetFileSize(), entry.storedSize);
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    ExpectRead(member, stored, 0, entry.storedSize);
    EXPECT_EQ(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);  // open already
    EXPECT_EQ(member->CloseFileFork(kCFileDataFork), 0);

    // The mapped page is the same bytes; beyond the member there is none.
    const int map = member->OpenFileMap(kCFileMapReadOnly);
    ASSERT_NE(map, -1);
    unsigned char* page = member->MapFilePage(map, 3, 100, kCFileMapReadOnly);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page), 100), stored.substr(3, 100));
    EXPECT_EQ(member->UnmapFilePage(map, page, 100, kCFileMapReadOnly), 0);
    EXPECT_EQ(member->MapFilePage(map, entry.storedSize + 1, 10, kCFileMapReadOnly), nullptr);
    EXPECT_EQ(member->CloseFileMap(map), 0);
    member->Release();
}

TEST_F(ArchiveHandleTest, MembersRefuseEveryChange) {
    CFileHandleZip* member = Member("ten.txt");
    EXPECT_EQ(member->OpenFileFork(kCFileDataFork, kCFilePermReadWrite, false), -1);
    EXPECT_EQ(member->OpenFileFork(kCFileDataFork, kCFilePermWrite, false), -1);
    EXPECT_EQ(member->OpenFileFork(1, kCFilePermRead, false), -1);
    EXPECT_EQ(member->SetFileForkPos(kCFileDataFork, 0, kCFilePosFromStart), kFileNotFoundErr);  // not open
    long long count = 1;
    EXPECT_EQ(member->WriteFileFork("x", &count, 0, kCFilePosFromStart, false), kFilePermErr);
    EXPECT_EQ(member->SetFileForkSize(kCFileDataFork, 0, kCFilePosFromStart), kFilePermErr);
    EXPECT_EQ(member->DeleteFile(), kFilePermErr);
    EXPECT_EQ(member->RenameFile(CString("y"), true), kFilePermErr);
    EXPECT_EQ(member->CreateDirectory(), kFilePermErr);
    EXPECT_EQ(member->SetModificationDate(CDateTime()), kFilePermErr);
    std::atomic<int> calls{0};
    struct Seen { std::atomic<int>* calls; short status; } seen{&calls, 0};
    EXPECT_EQ(member->WriteFileForkAsync(&seen, [](short status, long long, void* context) {
        auto* s = static_cast<Seen*>(context);
        s->status = status;
        s->calls->fetch_add(1);
    }, "x", 1, 0, kCFilePosFromStart, false), kFilePermErr);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(seen.status, kFilePermErr);
    EXPECT_TRUE(member->Exists());
    EXPECT_TRUE(member->IsLocked());
    EXPECT_TRUE(member->FileExists());
    EXPECT_FALSE(member->DirectoryExists());
    EXPECT_EQ(member->GetFileName(), CString("ten.txt"));
    member->Release();
}

TEST_F(ArchiveHandleTest, CatalogInformationOfMembersAndFolders) {
    CFileHandleZip* member = Member("data/packed.bin");
    const ZipEntry& entry = Find(mEntries, "data/packed.bin");
    member->SetModDate(CDateTime(UTCDateTime{0, 3800000000u, 0}));
    FSCatalogInfo info{};
    info.nodeFlags = 0x4400;
    ASSERT_EQ(member->GetFileInfo(kFSCatInfoDataSizes | kFSCatInfoContentMod | kFSCatInfoUserAccess, info), 0);
    EXPECT_EQ(info.dataLogicalSize, static_cast<UInt64>(entry.size));
    EXPECT_EQ(info.dataPhysicalSize, static_cast<UInt64>(entry.storedSize));
    EXPECT_TRUE(info.nodeFlags & kFSNodeLockedMask);  // not asked for, set all the same
    const UInt32 modified = info.contentModDate.lowSeconds;  // packed record
    EXPECT_EQ(modified, 3800000000u);
    EXPECT_EQ(info.permissions.userAccess & 0x05, 0x05);
    EXPECT_EQ(info.rsrcLogicalSize, 0u);
    member->Release();

    ZipEntry folderEntry;
    folderEntry.name = "data/";
    CFileHandleZip* dir = MemberHandle(folder / "m/data", nullptr, PosixHandle(folder / "test.zip"), folderEntry);
    dir->GetChildren().insert(CString("data/a"));
    dir->GetChildren().insert(CString("data/b"));
    ASSERT_EQ(dir->GetFileInfo(kFSCatInfoValence | kFSCatInfoNodeFlags, info), 0);
    EXPECT_EQ(info.valence, 2u);
    EXPECT_EQ(info.nodeFlags, kFSNodeLockedMask | kFSNodeIsDirectoryMask);
    // A copy of a folder keeps its children; a copy starts closed.
    CFileHandle* copy = dir->Duplicate();
    EXPECT_EQ(static_cast<CFileHandleArchive*>(copy)->GetChildren().size(), 2u);
    EXPECT_EQ(copy->GetFileForkRef(kCFileDataFork), -1);
    copy->Release();
    dir->Release();
}

TEST_F(ArchiveHandleTest, AsynchronousMemberReadDeliversOnce) {
    const std::string original = ReadFile(folder / "orig/data/sub/deep.bin");
    CFileHandleZip* member = Member("data/sub/deep.bin");
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    struct Wait {
        std::mutex lock;
        std::condition_variable done;
        int calls = 0;
        short status = 1;
        long long count = -1;
    } wait;
    const CFileAsyncCompletion completion = [](short status, long long count, void* context) {
        auto* w = static_cast<Wait*>(context);
        std::lock_guard<std::mutex> guard(w->lock);
        ++w->calls;
        w->status = status;
        w->count = count;
        w->done.notify_all();
    };
    std::string buffer(1000, '\0');
    ASSERT_EQ(member->ReadFileForkAsync(&wait, completion, buffer.data(), 1000, 60000, kCFilePosFromStart), 0);
    {
        std::unique_lock<std::mutex> guard(wait.lock);
        wait.done.wait(guard, [&] { return wait.calls == 1; });
    }
    EXPECT_EQ(wait.status, 0);
    EXPECT_EQ(wait.count, 1000);
    EXPECT_EQ(buffer, original.substr(60000, 1000));
    // At the end: -39 reported at once.
    wait.calls = 0;
    EXPECT_EQ(member->ReadFileForkAsync(&wait, completion, buffer.data(), 10, 0, kCFilePosFromLEOF), kFileEOFErr);
    EXPECT_EQ(wait.calls, 1);
    EXPECT_EQ(wait.count, 0);
    member->CloseFileFork(kCFileDataFork);
    member->Release();
}

TEST_F(ArchiveHandleTest, TruncatedArchiveAndOffsetsOutsideItAreErrors) {
    const ZipEntry& entry = Find(mEntries, "data/sub/deep.bin");
    // Cut the archive in the middle of the member's data.
    const long long keep = entry.dataOffset + 1000;
    ASSERT_EQ(Shell("head -c " + std::to_string(keep) + " '" + (folder / "test.zip") + "' > '" + (folder / "cut.zip") + "'"), 0);
    CFileHandleZip* member = MemberHandle(folder / "m/x", nullptr, PosixHandle(folder / "cut.zip"), entry);
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    std::string buffer(5000, '\0');
    long long count = 5000;
    EXPECT_EQ(member->ReadFileFork(buffer.data(), &count, 0, kCFilePosFromStart), kFileIOErr);
    EXPECT_EQ(count, 1000);
    EXPECT_EQ(buffer.substr(0, 1000), ReadFile(folder / "orig/data/sub/deep.bin").substr(0, 1000));
    member->CloseFileFork(kCFileDataFork);
    member->Release();

    // A member said to start beyond the archive's end reads nothing, with an error.
    ZipEntry wild = entry;
    wild.dataOffset = 1LL << 40;
    member = MemberHandle(folder / "m/y", nullptr, PosixHandle(folder / "test.zip"), wild);
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    count = 10;
    EXPECT_NE(member->ReadFileFork(buffer.data(), &count, 0, kCFilePosFromStart), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(member->MapFilePage(0, 0, 10, kCFileMapReadOnly), nullptr);
    member->CloseFileFork(kCFileDataFork);
    member->Release();
}

// ---- split handles ----

class SplitHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 100 bytes in parts of 30 by split(1): xaa 30, xab 30, xac 30, xad 10.
        ASSERT_EQ(Shell("cd '" + folder.Path() + "' && python3 -c \"import random,sys; r=random.Random(3); "
                        "sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(100)))\" > whole && "
                        "split -b 30 whole x"), 0);
        mWhole = ReadFile(folder / "whole");
        ASSERT_EQ(mWhole.size(), 100u);
    }
    // xaa + (xab + (xac + xad)): a first part of 30 bytes and a second of 70.
    CFileHandleSplit* Joined() {
        auto* tail = new CFileHandleSplit(PosixHandle(folder / "xac"), PosixHandle(folder / "xad"));
        auto* middle = new CFileHandleSplit(PosixHandle(folder / "xab"), tail);
        return new CFileHandleSplit(PosixHandle(folder / "xaa"), middle);
    }
    TempFolder folder;
    std::string mWhole;
};

TEST_F(SplitHandleTest, ReadsAcrossPartBoundariesMatchTheWhole) {
    CFileHandleSplit* joined = Joined();
    ASSERT_NE(joined->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    EXPECT_EQ(joined->GetFileForkSize(kCFileDataFork, true), 100);
    EXPECT_EQ(joined->GetFileName(), CString("xaa"));
    for (long long offset = 0; offset <= 100; ++offset)
        for (long long count = 0; count <= 100 - offset; count += 7) ExpectRead(joined, mWhole, offset, count);

    char buffer[50];
    long long count = 50;
    EXPECT_EQ(joined->ReadFileFork(buffer, &count, 20, kCFilePosFromStart), 0);
    EXPECT_EQ(count, 50);
    EXPECT_EQ(std::string(buffer, 50), mWhole.substr(20, 50));
    count = 50;
    EXPECT_EQ(joined->ReadFileFork(buffer, &count, 80, kCFilePosFromStart), kFileEOFErr);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(joined->GetFileForkPos(kCFileDataFork), 100);
    // Past the end: nothing, and the mark stays.
    count = 5;
    EXPECT_EQ(joined->ReadFileFork(buffer, &count, 10, kCFilePosFromMark), kFileEOFErr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(joined->GetFileForkPos(kCFileDataFork), 110);

    // Pages across the boundary; none past the end.
    unsigned char* page = joined->MapFilePage(-1, 25, 40, kCFileMapReadOnly);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page), 40), mWhole.substr(25, 40));
    joined->UnmapFilePage(-1, page, 40, kCFileMapReadOnly);
    EXPECT_EQ(joined->MapFilePage(-1, 90, 20, kCFileMapReadOnly), nullptr);

    EXPECT_EQ(joined->DeleteFile(), kFilePermErr);
    count = 1;
    EXPECT_EQ(joined->WriteFileFork("x", &count, 0, kCFilePosFromStart, false), kFilePermErr);
    // A copy reads the same on its own parts.
    CFileHandle* copy = joined->Duplicate();
    ASSERT_NE(copy->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    ExpectRead(copy, mWhole, 0, 100);
    copy->CloseFileFork(kCFileDataFork);
    copy->Release();
    EXPECT_EQ(joined->CloseFileFork(kCFileDataFork), 0);
    joined->Release();
}

TEST_F(SplitHandleTest, AsynchronousReadSpanningBothPartsCompletesOnce) {
    CFileHandleSplit* joined = Joined();
    ASSERT_NE(joined->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    struct Wait {
        std::mutex lock;
        std::condition_variable done;
        int calls = 0;
        short status = 1;
        long long count = -1;
    };
    const CFileAsyncCompletion completion = [](short status, long long count, void* context) {
        auto* w = static_cast<Wait*>(context);
        std::lock_guard<std::mutex> guard(w->lock);
        ++w->calls;
        w->status = status;
        w->count = count;
        w->done.notify_all();
    };
    const long long cases[][3] = {{5, 90, 0}, {20, 50, 0}, {0, 30, 0}, {60, 60, kFileEOFErr}, {100, 10, kFileEOFErr}};
    for (const auto& c : cases) {
        Wait wait;
        std::string buffer(static_cast<size_t>(c[1]), '\0');
        ASSERT_EQ(joined->ReadFileForkAsync(&wait, completion, buffer.data(), c[1], c[0], kCFilePosFromStart), c[2]);
        std::unique_lock<std::mutex> guard(wait.lock);
        wait.done.wait(guard, [&] { return wait.calls > 0; });
        const long long expected = std::min(c[1], 100 - c[0]);
        EXPECT_EQ(wait.count, expected) << c[0];
        // Parts report 0; a read with nothing to do reports its -39 itself.
        EXPECT_EQ(wait.status, expected == 0 ? c[2] : 0) << c[0];
        EXPECT_EQ(buffer.substr(0, static_cast<size_t>(expected)), mWhole.substr(static_cast<size_t>(c[0]), static_cast<size_t>(expected)));
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(wait.calls, 1);
    }
    joined->CloseFileFork(kCFileDataFork);
    joined->Release();
}

TEST_F(SplitHandleTest, AMissingPartLeavesNothingOpen) {
    CFileHandle* first = PosixHandle(folder / "xaa");
    auto* joined = new CFileHandleSplit(first, PosixHandle(folder / "xzz"));
    EXPECT_FALSE(joined->Exists());
    EXPECT_EQ(joined->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    EXPECT_EQ(first->GetFileForkRef(kCFileDataFork), -1);
    EXPECT_EQ(joined->OpenFileMap(kCFileMapReadOnly), -1);
    char buffer[10];
    long long count = 10;
    // The count moves by the planned amount; the status tells it is not there.
    EXPECT_EQ(joined->ReadFileFork(buffer, &count, 0, kCFilePosFromStart), kFileIOErr);
    joined->Release();
}

TEST_F(ArchiveHandleTest, ZipMemberRunningIntoTheNextVolume) {
    const ZipEntry& entry = Find(mEntries, "data/file.txt");
    // Cut the archive 10 bytes into the member's data: the member's bytes
    // start 10 bytes before the end of the first volume.
    const long long cut = entry.dataOffset + 10;
    ASSERT_EQ(Shell("cd '" + folder.Path() + "' && split -b " + std::to_string(cut) + " test.zip vol."), 0);
    ASSERT_EQ(ReadFile(folder / "vol.aa").size(), static_cast<size_t>(cut));
    // Every volume after the first, joined in order, as the second part.
    ASSERT_EQ(Shell("cd '" + folder.Path() + "' && ls vol.* > volumes.txt"), 0);
    std::vector<std::string> parts;
    std::istringstream list(ReadFile(folder / "volumes.txt"));
    for (std::string name; list >> name;) parts.push_back(name);
    ASSERT_GE(parts.size(), 3u);
    CFileHandle* rest = PosixHandle(folder / parts.back());
    for (size_t i = parts.size() - 1; i-- > 1;) rest = new CFileHandleSplit(PosixHandle(folder / parts[i]), rest);
    CFileHandle* volumes = new CFileHandleSplit(PosixHandle(folder / parts[0]), rest);
    CFileHandleZip* member = MemberHandle(folder / "m/f", nullptr, volumes, entry);
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    const std::string original = ReadFile(folder / "orig/data/file.txt");
    const long long cases[][2] = {{0, 5000}, {0, 10}, {5, 10}, {9, 2}, {10, 100}, {4990, 20}};
    for (const auto& c : cases) ExpectRead(member, original, c[0], c[1]);
    member->CloseFileFork(kCFileDataFork);
    member->Release();
}

// ---- the archive file system through the file server ----

TEST_F(ArchiveHandleTest, MountedArchiveAnswersUnderItsFolder) {
    const std::string mount = folder / "mnt";
    Shell("mkdir -p '" + mount + "' && echo disk > '" + mount + "/ondisk.txt'");
    MountAt(mount, folder / "test.zip", mEntries);

    Handle root(mount, true);
    ASSERT_NE(root.get(), nullptr);
    EXPECT_TRUE(root->DirectoryExists());
    EXPECT_TRUE(root->GetFileSystem()->IsArchive());
    Handle rootNoSlash(mount);
    ASSERT_NE(rootNoSlash.get(), nullptr);
    EXPECT_TRUE(rootNoSlash->DirectoryExists());

    // Case does not matter in look-ups; the disk underneath is hidden.
    Handle file(mount + "/Data/File.TXT");
    ASSERT_NE(file.get(), nullptr);
    ASSERT_NE(file->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    ExpectRead(file.get(), ReadFile(folder / "orig/data/file.txt"), 0, 6000);
    file->CloseFileFork(kCFileDataFork);
    EXPECT_EQ(Handle(mount + "/ondisk.txt").get(), nullptr);
    EXPECT_EQ(Handle(mount + "/data/missing").get(), nullptr);
    Handle beside(mount + "x/a");
    ASSERT_NE(beside.get(), nullptr);
    EXPECT_FALSE(beside->GetFileSystem()->IsArchive());

    // Folder listing: children in order, files and folders told apart.
    Handle data(mount + "/data", true);
    ASSERT_NE(data.get(), nullptr);
    CFileSystemIterator* iterator = data->CreateFileIterator();
    ASSERT_NE(iterator, nullptr);
    std::vector<std::string> names;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) {
        names.push_back(std::string(entry->GetFileName().GetUTF8()) + (isFolder ? "/" : ""));
        entry->Release();
    }
    delete iterator;
    EXPECT_EQ(names, (std::vector<std::string>{"file.txt", "packed.bin", "sub/"}));
    CFileSystemIterator* none = file->CreateFileIterator();
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->Next(entry, isFolder));
    delete none;

    // Parent and child go back through the file system.
    Handle parent(file->GetFileParent());
    ASSERT_NE(parent.get(), nullptr);
    EXPECT_TRUE(parent->DirectoryExists());
    Handle child(data->GetDirectoryChild(CString("packed.bin")));
    ASSERT_NE(child.get(), nullptr);
    EXPECT_TRUE(child->IsCompressed());

    // Copying a stored member out to the disk gives the original bytes.
    Handle target(folder / "copied.txt");
    EXPECT_EQ(CFileServer::GetFileServer()->CopyFile(file.get(), target.get()), 0);
    EXPECT_EQ(ReadFile(folder / "copied.txt"), ReadFile(folder / "orig/data/file.txt"));
    // Deleting a member is refused and it is still listed.
    EXPECT_EQ(file->DeleteFile(), kFilePermErr);
    EXPECT_NE(Handle(mount + "/data/file.txt").get(), nullptr);
}

TEST_F(ArchiveHandleTest, TheLongestAndNewestMountWinsAndUnmountRestoresTheDisk) {
    // A second archive holding only "other.txt".
    ASSERT_EQ(Shell("cd '" + folder.Path() + "' && python3 -c \"import zipfile; "
                    "z=zipfile.ZipFile('two.zip','w'); z.writestr('other.txt', b'second archive'); z.close()\""), 0);
    ASSERT_EQ(Shell("cd '" + folder.Path() + "' && python3 -c \"import zipfile,struct; z=zipfile.ZipFile('two.zip'); "
                    "i=z.getinfo('other.txt'); r=open('two.zip','rb').read(); h=i.header_offset; "
                    "n,e=struct.unpack('<HH', r[h+26:h+30]); print('other.txt', h+30+n+e, i.compress_size, i.file_size, i.compress_type)\" > two.txt"), 0);
    std::vector<ZipEntry> two;
    std::istringstream line(ReadFile(folder / "two.txt"));
    ZipEntry e;
    while (line >> e.name >> e.dataOffset >> e.storedSize >> e.size >> e.method) two.push_back(e);
    ASSERT_EQ(two.size(), 1u);

    const std::string mount = folder / "a";
    MountAt(mount, folder / "test.zip", mEntries);
    MountAt(mount + "/data", folder / "two.zip", two);
    EXPECT_NE(Handle(mount + "/ten.txt").get(), nullptr);
    EXPECT_EQ(Handle(mount + "/data/file.txt").get(), nullptr);  // the deeper mount answers alone
    Handle other(mount + "/data/other.txt");
    ASSERT_NE(other.get(), nullptr);
    ASSERT_NE(other->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    ExpectRead(other.get(), "second archive", 0, 100);
    other->CloseFileFork(kCFileDataFork);

    // A later archive at the same path answers for it.
    MountAt(mount, folder / "two.zip", two);
    EXPECT_EQ(Handle(mount + "/ten.txt").get(), nullptr);
    EXPECT_NE(Handle(mount + "/other.txt").get(), nullptr);

    // Handles outlive the unmount; the path goes back to the disk.
    Handle kept(mount + "/other.txt");
    for (int i = 0; i < 3; ++i) {
        CFURLRef url = URLFor(i == 0 ? mount + "/data" : mount, true);
        CFileServer::GetFileServer()->Unmount(url);
        CFRelease(url);
    }
    mMounted.clear();
    Handle ondisk(mount + "/ten.txt");
    ASSERT_NE(ondisk.get(), nullptr);
    EXPECT_FALSE(ondisk->GetFileSystem()->IsArchive());
    ASSERT_NE(kept->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    ExpectRead(kept.get(), "second archive", 0, 14);
    kept->CloseFileFork(kCFileDataFork);
}

TEST_F(ArchiveHandleTest, ManyThreadsResolveAndReadMembersAtOnce) {
    const std::string mount = folder / "mt";
    MountAt(mount, folder / "test.zip", mEntries);
    const std::string deep = ReadFile(folder / "orig/data/sub/deep.bin");
    const std::string file = ReadFile(folder / "orig/data/file.txt");
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                const bool useDeep = (i + t) % 2 == 0;
                Handle member(mount + (useDeep ? "/data/sub/DEEP.bin" : "/data/file.txt"));
                const std::string& expected = useDeep ? deep : file;
                if (!member.get() || member->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1) {
                    ++failures;
                    continue;
                }
                const long long offset = (t * 997 + i * 131) % static_cast<long long>(expected.size());
                std::string buffer(300, '\0');
                long long count = 300;
                member->ReadFileFork(buffer.data(), &count, offset, kCFilePosFromStart);
                const long long want = std::min(300LL, static_cast<long long>(expected.size()) - offset);
                if (count != want || buffer.compare(0, static_cast<size_t>(want), expected, static_cast<size_t>(offset),
                                                    static_cast<size_t>(want)) != 0)
                    ++failures;
                member->CloseFileFork(kCFileDataFork);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

namespace {
// Members added by hand: the table's own rules, without a zip behind them.
class HandMadeArchive : public CFileSystemArchive {
public:
    explicit HandMadeArchive(CFURLRef mountURL) : CFileSystemArchive(nullptr, mountURL, nullptr) {}
    bool Mount() override { return true; }
    void Unmount() override { RemoveAllMembers(); }
    using CFileSystemArchive::AddMember;
    using CFileSystemArchive::SetRoot;
};
}  // namespace

TEST(CFileSystemArchiveTest, MembersDifferingInCaseShareTheFirstEntry) {
    CFURLRef mountURL = URLFor("/nowhere/m", true);
    HandMadeArchive archive(mountURL);
    EXPECT_TRUE(archive.IsArchive());
    EXPECT_FALSE(archive.MovesFolders());
    EXPECT_FALSE(archive.CopiesFolders());
    // Not mounted yet: no root, no handles.
    EXPECT_EQ(archive.CreateFileHandle(mountURL), nullptr);

    auto member = [&](const char* path, unsigned long long size) {
        CFURLRef url = URLFor(std::string("/nowhere/m/") + path);
        auto* handle = new CFileHandleZip(url, &archive, nullptr, CString(path));
        CFRelease(url);
        handle->SetFilePhysicalSize(kCFileDataFork, size);
        return handle;
    };
    archive.SetRoot(member("", 0));
    EXPECT_TRUE(archive.AddMember(CString("data/file.txt"), member("data/file.txt", 1)));
    EXPECT_FALSE(archive.AddMember(CString("DATA/FILE.TXT"), member("DATA/FILE.TXT", 2)));
    const CFileHandleArchive* found = archive.FindMember(CString("Data/File.Txt"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetFilePhysicalSize(kCFileDataFork), 1u);

    const struct {
        const char* path;
        bool folder;
        bool found;
    } cases[] = {{"/nowhere/m", true, true},          {"/nowhere/m/", true, true},
                 {"/nowhere/m/DATA/file.TXT", false, true}, {"/nowhere/m/data/file.txt/", true, true},
                 {"/nowhere/m/data/other", false, false},   {"/nowhere/mx/data/file.txt", false, false},
                 {"/nowhere", true, false}};
    for (const auto& c : cases) {
        CFURLRef url = URLFor(c.path, c.folder);
        CFileHandle* handle = archive.CreateFileHandle(url);
        CFRelease(url);
        EXPECT_EQ(handle != nullptr, c.found) << c.path;
        if (handle) handle->Release();
    }
    CFRelease(mountURL);
}

TEST_F(ArchiveHandleTest, FoldersCopyOutOfTheArchiveAndMovesOutAreRefusedAtTheDelete) {
    const std::string mount = folder / "cp";
    MountAt(mount, folder / "test.zip", mEntries);
    Handle sub(mount + "/data/sub", true);
    ASSERT_NE(sub.get(), nullptr);
    Handle target(folder / "out", true);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyTo(sub.get(), target.get()), 0);
    EXPECT_EQ(ReadFile(folder / "out/deep.bin"), ReadFile(folder / "orig/data/sub/deep.bin"));

    // A move is a copy and then a delete of the source, which a member refuses.
    Handle moved(folder / "moved", true);
    EXPECT_EQ(CFileServer::GetFileServer()->MoveTo(sub.get(), moved.get()), kFilePermErr);
    EXPECT_EQ(ReadFile(folder / "moved/deep.bin"), ReadFile(folder / "orig/data/sub/deep.bin"));
    EXPECT_NE(Handle(mount + "/data/sub/deep.bin").get(), nullptr);
}
