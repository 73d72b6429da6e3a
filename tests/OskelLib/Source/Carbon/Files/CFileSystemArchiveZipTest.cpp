// Zip archives written by Python's zipfile (stored, deflated, bzip2, lzma,
// force_zip64, a ZIP64 end record, a two-volume split) mounted through the
// file server; members read byte for byte against the originals.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileHandleCompressed.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystemArchiveZip.h"
#include "../../Targets/Mac/Files/FileHandleTestSupport.h"

using namespace fstest;

namespace {

const char* const kMakeZips = R"PY(
import os, random, struct, sys, zipfile
root = sys.argv[1]
rng = random.Random(11)
def orig(name, data):
    path = os.path.join(root, "orig", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "wb").write(data)
text = b"".join(b"line %06d of a member that compresses well %d\n" % (i, i % 7) for i in range(6000))
noise = bytes(rng.randrange(256) for _ in range(90000))

# main.zip: the usual member kinds, a long comment.
with zipfile.ZipFile(os.path.join(root, "main.zip"), "w") as z:
    info = zipfile.ZipInfo("a.txt", date_time=(2017, 1, 1, 12, 0, 0))
    z.writestr(info, b"stored bytes\n")
    z.writestr("dir/deflated.txt", text, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr("dir/bzip.txt", text + noise, compress_type=zipfile.ZIP_BZIP2)
    z.writestr("lzma.bin", text[:5000], compress_type=zipfile.ZIP_LZMA)
    z.writestr("empty.txt", b"", compress_type=zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo("folder/"), b"")
    z.writestr("implicit/file.bin", noise)
    z.writestr("Readme", b"first")
    z.writestr("README", b"second")
    z.comment = b"c" * 40000
orig("deflated.txt", text); orig("bzip.txt", text + noise); orig("noise.bin", noise)
with zipfile.ZipFile(os.path.join(root, "main.zip")) as z:
    i = z.getinfo("lzma.bin")
    raw = open(os.path.join(root, "main.zip"), "rb").read()
    h = i.header_offset
    n, e = struct.unpack("<HH", raw[h + 26:h + 30])
    orig("lzma.raw", raw[h + 30 + n + e:h + 30 + n + e + i.compress_size])

# zip64.zip: ZIP64 local headers, then a ZIP64 end record and locator.
path = os.path.join(root, "zip64.zip")
with zipfile.ZipFile(path, "w") as z:
    for name, method in (("z/deflated.txt", zipfile.ZIP_DEFLATED), ("z/stored.bin", zipfile.ZIP_STORED)):
        with z.open(zipfile.ZipInfo(name), "w", force_zip64=True) as w:
            pass
    # replace the empty members by real ones written with force_zip64
with zipfile.ZipFile(path, "w") as z:
    i = zipfile.ZipInfo("z/deflated.txt"); i.compress_type = zipfile.ZIP_DEFLATED
    with z.open(i, "w", force_zip64=True) as w: w.write(text)
    i = zipfile.ZipInfo("z/stored.bin"); i.compress_type = zipfile.ZIP_STORED
    with z.open(i, "w", force_zip64=True) as w: w.write(noise)
# The central headers say 0xFFFFFFFF and carry the values in a ZIP64 field
# (an unrelated field first); zip64short.zip's ZIP64 field is too short.
def zip64(path, out, short):
    raw = bytearray(open(path, "rb").read())
    end = raw.rfind(b"PK\x05\x06")
    disk, cddisk, ondisk, total, cdsize, cdoff, clen = struct.unpack("<HHHHIIH", raw[end + 4:end + 22])
    cd = b""
    p = cdoff
    while p < end:
        n, e, c = struct.unpack("<HHH", raw[p + 28:p + 34])
        cs, us = struct.unpack("<II", raw[p + 20:p + 28])
        off, = struct.unpack("<I", raw[p + 42:p + 46])
        values = struct.pack("<QQQ", us, cs, off)[:8 if short else 24]
        extra = struct.pack("<HH", 0xCAFE, 3) + b"abc" + struct.pack("<HH", 1, len(values)) + values
        head = bytearray(raw[p:p + 46])
        head[20:28] = struct.pack("<II", 0xFFFFFFFF, 0xFFFFFFFF)
        head[30:32] = struct.pack("<H", len(extra))
        head[42:46] = struct.pack("<I", 0xFFFFFFFF)
        cd += bytes(head) + raw[p + 46:p + 46 + n] + extra + raw[p + 46 + n + e:p + 46 + n + e + c]
        p += 46 + n + e + c
    rec = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, total, total, len(cd), cdoff)
    loc = struct.pack("<IIQI", 0x07064B50, 0, cdoff + len(cd), 1)
    eocd = struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    open(out, "wb").write(bytes(raw[:cdoff]) + cd + rec + loc + eocd)
open(os.path.join(root, "forced.zip"), "wb").write(open(path, "rb").read())
zip64(path, os.path.join(root, "zip64short.zip"), True)
zip64(path, path, False)

# empty.zip: the end record only.
zipfile.ZipFile(os.path.join(root, "empty.zip"), "w").close()
open(os.path.join(root, "notzip.zip"), "wb").write(noise[:3000])

# damaged.zip: a deflated member whose stream starts with an invalid block.
path = os.path.join(root, "damaged.zip")
with zipfile.ZipFile(path, "w") as z:
    z.writestr("bad.txt", text, compress_type=zipfile.ZIP_DEFLATED)
raw = bytearray(open(path, "rb").read())
n, e = struct.unpack("<HH", raw[26:30])
raw[30 + n + e:30 + n + e + 16] = b"\xff" * 16
open(path, "wb").write(raw)

# badcd.zip: main.zip with the first central header's signature broken.
raw = bytearray(open(os.path.join(root, "main.zip"), "rb").read())
cd = raw.find(b"PK\x01\x02")
raw[cd] = 0
open(os.path.join(root, "badcd.zip"), "wb").write(raw)
# truncated.zip: main.zip cut in its central directory (no end record left).
open(os.path.join(root, "truncated.zip"), "wb").write(bytes(raw[:cd + 30]))

# split: data.z01 + data.zip, the cut inside span.bin's data.
path = os.path.join(root, "whole.zip")
parts = [("first.bin", noise[:3000]), ("span.bin", noise[3000:9000]), ("last.bin", noise[9000:12000])]
with zipfile.ZipFile(path, "w") as z:
    for name, data in parts:
        z.writestr(name, data)
for name, data in parts: orig("split/" + name, data)
raw = bytearray(open(path, "rb").read())
with zipfile.ZipFile(path) as z:
    span = z.getinfo("span.bin")
h = span.header_offset
n, e = struct.unpack("<HH", raw[h + 26:h + 30])
cut = h + 30 + n + e + 1000
end = raw.rfind(b"PK\x05\x06")
disk, cddisk, ondisk, total, cdsize, cdoff, clen = struct.unpack("<HHHHIIH", raw[end + 4:end + 22])
p = cdoff
while p < end:
    n, e, c, d = struct.unpack("<HHHH", raw[p + 28:p + 36])
    off, = struct.unpack("<I", raw[p + 42:p + 46])
    if off >= cut:
        raw[p + 34:p + 36] = struct.pack("<H", 1)
        raw[p + 42:p + 46] = struct.pack("<I", off - cut)
    p += 46 + n + e + c
raw[end + 4:end + 22] = struct.pack("<HHHHIIH", 1, 1, total, total, cdsize, cdoff - cut, clen)
os.makedirs(os.path.join(root, "split"))
open(os.path.join(root, "split", "data.z01"), "wb").write(bytes(raw[:cut]))
open(os.path.join(root, "split", "data.zip"), "wb").write(bytes(raw[cut:]))
os.makedirs(os.path.join(root, "lone"))
open(os.path.join(root, "lone", "data.zip"), "wb").write(bytes(raw[cut:]))
os.makedirs(os.path.join(root, "self"))
open(os.path.join(root, "self", "inner.zip"), "wb").write(open(os.path.join(root, "main.zip"), "rb").read())
)PY";

class ZipFileSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new TempFolder();
        WriteFile(*sFolder / "make.py", kMakeZips);
        ASSERT_EQ(Shell("python3 '" + (*sFolder / "make.py") + "' '" + sFolder->Path() + "'"), 0);
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }
    void TearDown() override {
        for (CFURLRef url : mMounts) {
            CFileServer::GetFileServer()->Unmount(url);
            CFRelease(url);
        }
    }

    // Mounts `zip` (relative to the folder) at `mount`; the mount URL or null.
    CFURLRef Mount(const std::string& zip, const std::string& mount) {
        const std::string zipPath = *sFolder / zip;
        CFile archive(CString(zipPath.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
        CFURLRef url = URLFor(*sFolder / mount, true);
        CFURLRef result = CFileServer::GetFileServer()->CreateAndMountArchive(archive, url);
        if (result) mMounts.push_back(url);
        else CFRelease(url);
        return result;
    }
    static std::string Orig(const std::string& name) { return ReadFile(*sFolder / ("orig/" + name)); }
    static std::string At(const std::string& relative) { return *sFolder / relative; }

    static TempFolder* sFolder;
    std::vector<CFURLRef> mMounts;
};

TempFolder* ZipFileSystemTest::sFolder = nullptr;

// The whole member through one open, one read.
std::string ReadAll(CFileHandle* handle, int* status = nullptr) {
    if (handle->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1) return "<not opened>";
    const long long size = handle->GetFileForkSize(kCFileDataFork, true);
    std::string bytes(static_cast<size_t>(size), '\0');
    long long count = size;
    const int result = handle->ReadFileFork(bytes.data(), &count, 0, kCFilePosFromStart);
    if (status) *status = result;
    handle->CloseFileFork(kCFileDataFork);
    bytes.resize(static_cast<size_t>(std::max(0LL, count)));
    return bytes;
}

std::multiset<std::string> List(CFileHandle* folder) {
    std::multiset<std::string> names;
    CFileSystemIterator* iterator = folder->CreateFileIterator();
    if (!iterator) return names;
    CFileHandle* entry = nullptr;
    bool isFolder = false;
    while (iterator->Next(entry, isFolder)) {
        names.insert(std::string(entry->GetFileName().GetUTF8()) + (isFolder ? "/" : ""));
        entry->Release();
    }
    delete iterator;
    return names;
}

}  // namespace

TEST_F(ZipFileSystemTest, MembersOfEveryKindReadAsTheirOriginals) {
    ASSERT_NE(Mount("main.zip", "m"), nullptr);
    {
        Handle stored(At("m/A.TXT"));
        ASSERT_NE(stored.get(), nullptr);
        EXPECT_FALSE(stored->IsCompressed());
        EXPECT_EQ(ReadAll(stored.get()), "stored bytes\n");
        EXPECT_EQ(stored->GetModificationDate().GetYear(), 2017);
    }
    struct Case {
        const char* member;
        const char* original;
    } cases[] = {{"m/dir/deflated.txt", "deflated.txt"}, {"m/dir/bzip.txt", "bzip.txt"},
                 {"m/implicit/file.bin", "noise.bin"}};
    for (const Case& c : cases) {
        Handle member(At(c.member));
        ASSERT_NE(member.get(), nullptr) << c.member;
        const std::string expected = Orig(c.original);
        EXPECT_EQ(member->GetFileForkSize(kCFileDataFork, true), static_cast<long long>(expected.size())) << c.member;
        int status = 1;
        EXPECT_EQ(ReadAll(member.get(), &status), expected) << c.member;
        EXPECT_EQ(status, 0) << c.member;
    }
    // Lzma has no decoder here: the member is listed but cannot be opened,
    // rather than reading as its compressed bytes.
    Handle lzma(At("m/lzma.bin"));
    ASSERT_NE(lzma.get(), nullptr);
    EXPECT_EQ(lzma->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    // An empty deflated member reads nothing, successfully.
    Handle empty(At("m/empty.txt"));
    ASSERT_NE(empty.get(), nullptr);
    int status = 1;
    EXPECT_EQ(ReadAll(empty.get(), &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Handle(At("m/missing.txt")).get(), nullptr);
}

TEST_F(ZipFileSystemTest, FolderTreeAndCaseInsensitiveNames) {
    ASSERT_NE(Mount("main.zip", "m"), nullptr);
    Handle root(At("m"), true);
    ASSERT_NE(root.get(), nullptr);
    // README is listed, and answers with the first member of that name.
    EXPECT_EQ(List(root.get()), (std::multiset<std::string>{"a.txt", "dir/", "empty.txt", "folder/", "implicit/",
                                                             "lzma.bin", "Readme", "Readme"}));
    Handle dir(At("m/dir"), true);
    ASSERT_NE(dir.get(), nullptr);
    EXPECT_TRUE(dir->DirectoryExists());
    EXPECT_EQ(List(dir.get()), (std::multiset<std::string>{"bzip.txt", "deflated.txt"}));
    Handle folder(At("m/folder"), true);
    ASSERT_NE(folder.get(), nullptr);
    EXPECT_TRUE(folder->DirectoryExists());
    EXPECT_TRUE(List(folder.get()).empty());
    // The first of Readme and README answers to both names.
    EXPECT_EQ(ReadAll(Handle(At("m/README")).get()), "first");
    EXPECT_EQ(ReadAll(Handle(At("m/readme")).get()), "first");
}

TEST_F(ZipFileSystemTest, DosDateIsLocalTime) {
    ASSERT_NE(Mount("main.zip", "m"), nullptr);
    Handle stored(At("m/a.txt"));
    ASSERT_NE(stored.get(), nullptr);
    EXPECT_TRUE(stored->GetModificationDate() == CDateTime(2017, 1, 1, 12, 0, 0));
}

TEST_F(ZipFileSystemTest, CompressedMembersSeekAndReadInPieces) {
    ASSERT_NE(Mount("main.zip", "m"), nullptr);
    for (const char* name : {"m/dir/deflated.txt", "m/dir/bzip.txt"}) {
        SCOPED_TRACE(name);
        const std::string expected = Orig(std::string(name).substr(6));
        Handle member(At(name));
        ASSERT_NE(member.get(), nullptr);
        ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
        std::string pieces;
        char buffer[1000];
        for (;;) {
            long long count = sizeof buffer;
            ASSERT_EQ(member->ReadFileFork(buffer, &count, 0, kCFilePosFromMark), 0);
            if (count == 0) break;
            pieces.append(buffer, static_cast<size_t>(count));
        }
        EXPECT_EQ(pieces, expected);
        // Forward, backward (restart), from the end, beyond the end.
        const long long size = static_cast<long long>(expected.size());
        for (long long at : {5000LL, 100LL, 0LL, 200000LL, size - 50, size + 100, 7LL}) {
            ASSERT_EQ(member->SetFileForkPos(kCFileDataFork, at, kCFilePosFromStart), 0) << at;
            long long count = 100;
            ASSERT_EQ(member->ReadFileFork(buffer, &count, 0, kCFilePosFromMark), 0) << at;
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), expected.substr(std::min<size_t>(at, expected.size()), 100)) << at;
        }
        EXPECT_EQ(member->SetFileForkPos(kCFileDataFork, 0, 7), kFileNotFoundErr);
        long long count = 10;
        EXPECT_EQ(member->WriteFileFork("xxxxxxxxxx", &count, 0, kCFilePosFromStart, false), kFilePermErr);
        EXPECT_EQ(member->SetFileForkSize(kCFileDataFork, 3, kCFilePosFromStart), kFilePermErr);
        member->CloseFileFork(kCFileDataFork);
    }
}

TEST_F(ZipFileSystemTest, AsynchronousReadsCompleteInOrderOnACopy) {
    ASSERT_NE(Mount("main.zip", "m"), nullptr);
    const std::string expected = Orig("deflated.txt");
    Handle original(At("m/dir/deflated.txt"));
    ASSERT_NE(original.get(), nullptr);
    Handle copy(original->Duplicate());
    ASSERT_NE(copy->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    struct Done {
        std::vector<int> order;
        std::vector<long long> counts;
        std::mutex lock;
    } done;
    static std::vector<std::string> buffers;
    buffers.assign(3, std::string(700, '\0'));
    struct Context {
        Done* done;
        int index;
    } contexts[3] = {{&done, 0}, {&done, 1}, {&done, 2}};
    auto completion = [](short status, long long count, void* context) {
        Context* c = static_cast<Context*>(context);
        std::lock_guard<std::mutex> lock(c->done->lock);
        c->done->order.push_back(status == 0 ? c->index : -1);
        c->done->counts.push_back(count);
    };
    EXPECT_EQ(copy->ReadFileForkAsync(&contexts[0], completion, buffers[0].data(), 700, 30000, kCFilePosFromStart), 0);
    EXPECT_EQ(copy->ReadFileForkAsync(&contexts[1], completion, buffers[1].data(), 700, 10, kCFilePosFromStart), 0);
    EXPECT_EQ(copy->ReadFileForkAsync(&contexts[2], completion, buffers[2].data(), 700, 0, kCFilePosFromMark), 0);
    // A synchronous read waits for the queued ones.
    char tail[10];
    long long count = sizeof tail;
    EXPECT_EQ(copy->ReadFileFork(tail, &count, -10, kCFilePosFromLEOF), 0);
    EXPECT_EQ(std::string(tail, 10), expected.substr(expected.size() - 10));
    std::lock_guard<std::mutex> lock(done.lock);
    EXPECT_EQ(done.order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(buffers[0], expected.substr(30000, 700));
    EXPECT_EQ(buffers[1], expected.substr(10, 700));
    EXPECT_EQ(buffers[2], expected.substr(710, 700));
    copy->CloseFileFork(kCFileDataFork);
}

TEST_F(ZipFileSystemTest, Zip64RecordsAndFields) {
    // forced.zip: ZIP64 local headers (sizes 0xFFFFFFFF) without a ZIP64 end
    // record, as zipfile's force_zip64 writes them; the central sizes stand.
    ASSERT_NE(Mount("forced.zip", "f64"), nullptr);
    EXPECT_EQ(ReadAll(Handle(At("f64/z/deflated.txt")).get()), Orig("deflated.txt"));
    EXPECT_EQ(ReadAll(Handle(At("f64/z/stored.bin")).get()), Orig("noise.bin"));
    ASSERT_NE(Mount("zip64.zip", "z64"), nullptr);
    for (auto [member, original] : {std::pair{"z64/z/deflated.txt", "deflated.txt"}, {"z64/z/stored.bin", "noise.bin"}}) {
        Handle handle(At(member));
        ASSERT_NE(handle.get(), nullptr) << member;
        EXPECT_EQ(ReadAll(handle.get()), Orig(original)) << member;
    }
}

TEST_F(ZipFileSystemTest, SplitArchiveReadsAcrossVolumes) {
    ASSERT_NE(Mount("split/data.zip", "s"), nullptr);
    for (const char* name : {"first.bin", "span.bin", "last.bin"}) {
        Handle handle(At(std::string("s/") + name));
        ASSERT_NE(handle.get(), nullptr) << name;
        EXPECT_EQ(ReadAll(handle.get()), Orig(std::string("split/") + name)) << name;
    }
}

TEST_F(ZipFileSystemTest, EmptyAndDamagedArchivesMountEmpty) {
    ASSERT_NE(Mount("empty.zip", "e"), nullptr);
    Handle root(At("e"), true);
    ASSERT_NE(root.get(), nullptr);
    EXPECT_TRUE(List(root.get()).empty());
    // No end record, a broken central header, a cut archive, a missing volume,
    // a ZIP64 field too short for the values it must hold.
    const std::pair<const char*, const char*> damaged[] = {
        {"notzip.zip", "n"}, {"badcd.zip", "b"}, {"truncated.zip", "t"}, {"lone/data.zip", "l"}, {"zip64short.zip", "zs"}};
    for (const auto& [zip, mount] : damaged) {
        ASSERT_NE(Mount(zip, mount), nullptr) << zip;
        EXPECT_EQ(Handle(At(mount), true).get(), nullptr) << zip;
        EXPECT_EQ(Handle(At(std::string(mount) + "/a.txt")).get(), nullptr) << zip;
    }
}

TEST_F(ZipFileSystemTest, DamagedDeflateStreamReadsWithAnError) {
    ASSERT_NE(Mount("damaged.zip", "d"), nullptr);
    Handle bad(At("d/bad.txt"));
    ASSERT_NE(bad.get(), nullptr);
    int status = 0;
    ReadAll(bad.get(), &status);
    EXPECT_EQ(status, kFileIOErr);
}

TEST_F(ZipFileSystemTest, LookUpsDuringTheParseWaitForIt) {
    ASSERT_NE(Mount("main.zip", "w"), nullptr);
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            Handle handle(At("w/dir/deflated.txt"));
            if (handle.get()) ++found;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(found.load(), 4);
}

TEST_F(ZipFileSystemTest, HandlesOutliveTheUnmountAndReportBothSizes) {
    CFURLRef mount = Mount("main.zip", "u");
    ASSERT_NE(mount, nullptr);
    Handle member(At("u/dir/deflated.txt"));
    ASSERT_NE(member.get(), nullptr);
    auto* compressed = dynamic_cast<CFileHandleCompressed*>(member.get());
    ASSERT_NE(compressed, nullptr);
    EXPECT_TRUE(member->IsCompressed());
    const std::string expected = Orig("deflated.txt");
    EXPECT_EQ(member->GetFileSize(), static_cast<long long>(expected.size()));
    // The source is the stored (deflated) stream, much smaller.
    EXPECT_LT(compressed->GetSource()->GetFileForkSize(kCFileDataFork, true),
              static_cast<long long>(expected.size()) / 4);
    CFileServer::GetFileServer()->Unmount(mount);
    // The path now belongs to the POSIX file system, where nothing is.
    Handle after(At("u/dir/deflated.txt"));
    EXPECT_TRUE(after.get() == nullptr || !after->Exists());
    EXPECT_EQ(ReadAll(member.get()), expected);
}

TEST_F(ZipFileSystemTest, MountOverTheArchivesOwnFolderIsRefused) {
    // Its parse would look the archive up inside the unfinished mount.
    EXPECT_EQ(Mount("self/inner.zip", "self"), nullptr);
    Handle still(At("self/inner.zip"));
    ASSERT_NE(still.get(), nullptr);
    EXPECT_TRUE(still->FileExists());
}
