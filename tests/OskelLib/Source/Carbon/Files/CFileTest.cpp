#include "Carbon/Files/CFile.h"

#include <atomic>
#include <climits>
#include <map>
#include <semaphore.h>
#include <thread>
#include <vector>

#include "CFileTestFolder.h"
#include "CoreFoundation/CFURL.h"

namespace {

CString U8(const std::string& text) {
    return CString(text.c_str(), -2, kCFStringEncodingUTF8);
}
std::string Std(const CString& text) {
    return text.GetUTF8();
}

class CFileTest : public CFileTestFolder {};

TEST_F(CFileTest, EmptyPathLeavesTheReferenceUnspecified) {
    CFile file(CString(""), kCFURLPOSIXPathStyle);
    EXPECT_FALSE(file.IsSpecified());
    EXPECT_EQ(file.SetFullPath(CString(""), kCFURLPOSIXPathStyle), -43);
    EXPECT_TRUE(file.GetFullPath(kCFURLPOSIXPathStyle).IsEmpty());
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(file.IsVisible());
    EXPECT_EQ(file.CopyCFURL(), nullptr);
    EXPECT_EQ(file.GetFileIterator(), nullptr);
    EXPECT_EQ(file.GetVolRefNum(), -1);
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Open(1, true), -1);
    EXPECT_EQ(file.OpenMap(0), -1);
    EXPECT_EQ(file.MapPage(0, 0, 10, 0), nullptr);
    EXPECT_EQ(file.CreateNewFile(), -43);
    EXPECT_EQ(file.Delete(true), -43);
    EXPECT_TRUE(file == file);   // the same object, even unspecified
    EXPECT_FALSE(file == CFile());
}

// URL syntax characters, blanks and non-ASCII letters are part of the name.
TEST_F(CFileTest, PathCharactersNameExactlyThatFile) {
    const char* names[] = {"a?b.txt", "c#d", "e%20f", "g h&$;=@,+.txt", "colon:name", "caf\xc3\xa9 \xe6\x96\x87.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Shell(std::string("printf x > '") + name + "'"), 0);
        CFile file = At(name);
        EXPECT_TRUE(file.FileExists());
        EXPECT_EQ(Std(file.GetFileName()), name);
        EXPECT_EQ(Std(file.GetFullPath(kCFURLPOSIXPathStyle)), Path(name));
        EXPECT_EQ(file.GetSize(), 1);
    }
    // A name that only looks escaped must not find the unescaped file.
    ASSERT_EQ(Shell("printf x > 'e f'"), 0);
    EXPECT_FALSE(At("e%20g").Exists());
}

TEST_F(CFileTest, ThreeStylesNameTheSameLocation) {
    ASSERT_EQ(Shell("mkdir -p dir && printf hello > dir/x.txt && ln -s dir link"), 0);
    CFile file = At("dir/x.txt");
    const CString& hfs = file.GetFullPath(kCFURLHFSPathStyle);
    const CString& windows = file.GetFullPath(kCFURLWindowsPathStyle);
    CFStringRef volume = CFURLCopyBootVolumeName();
    EXPECT_TRUE(hfs.StartsWith(CString(volume) + CString(":")));
    CFRelease(volume);
    EXPECT_TRUE(hfs.EndsWith(CString(":dir:x.txt")));
    EXPECT_TRUE(windows.EndsWith(CString("\\dir\\x.txt")));
    for (CFURLPathStyle style : {kCFURLHFSPathStyle, kCFURLWindowsPathStyle}) {
        SCOPED_TRACE(style);
        CFile again(file.GetFullPath(style), style);
        EXPECT_TRUE(again.FileExists());
        EXPECT_EQ(Std(again.GetFullPath(kCFURLPOSIXPathStyle)), Path("dir/x.txt"));
        EXPECT_TRUE(again == file);
    }

    // Existing folders carry the style's separator; a link to a folder does
    // not in POSIX style.
    CFile dir = At("dir");
    EXPECT_EQ(Std(dir.GetFullPath(kCFURLPOSIXPathStyle)), Path("dir/"));
    EXPECT_TRUE(dir.GetFullPath(kCFURLHFSPathStyle).EndsWith(CString(":dir:")));
    EXPECT_TRUE(dir.GetFullPath(kCFURLWindowsPathStyle).EndsWith(CString("\\dir\\")));
    EXPECT_EQ(Std(dir.GetFullPath(kCFURLPOSIXPathStyle)), Path("dir/"));   // asked twice: one separator
    CFile link = At("link");
    EXPECT_TRUE(link.IsSymbolicLink());
    EXPECT_TRUE(link.DirectoryExists());
    EXPECT_EQ(Std(link.GetFullPath(kCFURLPOSIXPathStyle)), Path("link"));
    EXPECT_TRUE(link.GetFullPath(kCFURLHFSPathStyle).EndsWith(CString(":link:")));
    // A path given with its trailing separator names the same folder.
    EXPECT_TRUE(CFile(U8(Path("dir/")), kCFURLPOSIXPathStyle) == dir);
}

TEST_F(CFileTest, RelativePathsNameFilesBesideTheApplication) {
    char exe[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", exe, PATH_MAX);
    ASSERT_GT(length, 0);
    std::string folder(exe, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));
    CFile posix(CString("data/x.txt"), kCFURLPOSIXPathStyle);
    CFile hfs(CString(":data:x.txt"), kCFURLHFSPathStyle);
    EXPECT_EQ(Std(posix.GetFullPath(kCFURLPOSIXPathStyle)), folder + "/data/x.txt");
    EXPECT_EQ(Std(hfs.GetFullPath(kCFURLPOSIXPathStyle)), folder + "/data/x.txt");
    EXPECT_EQ(Std(posix.GetFileName()), "x.txt");
    // Each further ':' climbs one folder; a '/' in an HFS name is ':' on disk.
    std::string up = folder.substr(0, folder.rfind('/'));
    EXPECT_EQ(Std(CFile(CString("::x:a/b"), kCFURLHFSPathStyle).GetFullPath(kCFURLPOSIXPathStyle)),
              up + "/x/a:b");
}

TEST_F(CFileTest, NamesExtensionsParentAndChild) {
    ASSERT_EQ(Shell("mkdir -p dir.d && printf a > dir.d/archive.tar.gz && printf b > dir.d/plain"), 0);
    CFile folder = At("dir.d");
    CFile archive = folder.GetChild(CString("archive.tar.gz"));
    EXPECT_TRUE(archive.FileExists());
    EXPECT_EQ(Std(archive.GetExtension()), "gz");
    EXPECT_EQ(Std(folder.GetChild(CString("plain")).GetExtension()), "");
    EXPECT_TRUE(archive.GetParent() == folder);
    EXPECT_EQ(Std(folder.GetAppendedExtension(CString(".bak")).GetFullPath(kCFURLPOSIXPathStyle)),
              Path("dir.d.bak"));
    EXPECT_EQ(Std(archive.GetAppendedExtension(CString("~")).GetFileName()), "archive.tar.gz~");
    EXPECT_FALSE(CFile().GetAppendedExtension(CString(".bak")).IsSpecified());
    CFile missingChild = folder.GetChild(CString("nothing"));
    EXPECT_TRUE(missingChild.IsSpecified());
    EXPECT_FALSE(missingChild.Exists());
}

TEST_F(CFileTest, EqualityFollowsTheFileNotTheName) {
    ASSERT_EQ(Shell("printf a > one && ln one hard && printf a > other"), 0);
    CFile one = At("one");
    EXPECT_TRUE(one == At("hard"));
    EXPECT_FALSE(one == At("other"));
    EXPECT_FALSE(one == At("missing"));
    EXPECT_FALSE(At("missing") == At("missing"));
}

TEST_F(CFileTest, CopiesShareTheHandleUntilTheyOpen) {
    ASSERT_EQ(Shell("printf 0123456789 > data"), 0);
    CFile original = At("data");
    CFile copy = original;
    EXPECT_TRUE(copy == original);
    ASSERT_NE(copy.Open(1, false), -1);
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_FALSE(original.IsOpen());
    ASSERT_NE(original.Open(1, false), -1);

    char a[4] = {}, b[4] = {};
    long long count = 3;
    EXPECT_EQ(copy.ReadData(a, &count, 2, 1), 0);
    count = 3;
    EXPECT_EQ(original.ReadData(b, &count, 5, 1), 0);
    EXPECT_STREQ(a, "234");
    EXPECT_STREQ(b, "567");
    EXPECT_EQ(copy.GetPosition(), 5);
    EXPECT_EQ(original.GetPosition(), 8);
    EXPECT_EQ(copy.Close(), 0);
    EXPECT_TRUE(original.IsOpen());

    // A copy made of open data does not read through the other's descriptor.
    CFile late = original;
    count = 3;
    EXPECT_EQ(late.ReadData(a, &count, 0, 1), -38);
    EXPECT_TRUE(original.IsOpen());
    EXPECT_EQ(original.Close(), 0);
}

// Copies handed to other threads take their own handles when they open.
TEST_F(CFileTest, CopiesOpenOnSeveralThreads) {
    ASSERT_EQ(Shell("head -c 4096 /dev/urandom > data"), 0);
    const std::string bytes = ReadAll(Path("data"));
    CFile original = At("data");
    std::vector<CFile> copies(8, original);
    std::vector<std::string> read(copies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); ++i) {
        threads.emplace_back([&, i] {
            if (copies[i].Open(1, false) == -1) return;
            std::string buffer(bytes.size(), '\0');
            long long count = static_cast<long long>(buffer.size());
            if (copies[i].ReadData(buffer.data(), &count, 0, 1) == 0) read[i] = buffer.substr(0, count);
            copies[i].Close();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::string& text : read) EXPECT_EQ(text, bytes);
    EXPECT_FALSE(original.IsOpen());
    EXPECT_TRUE(copies.front() == original);
}

// When the reference that owned the handle is gone, copies on several
// threads race to claim it: one does, the others take handles of their own,
// so no two of them share an open fork.
TEST_F(CFileTest, CopiesClaimAnUnownedHandleOneAtATime) {
    ASSERT_EQ(Shell("head -c 65536 /dev/urandom > data"), 0);
    const std::string bytes = ReadAll(Path("data"));
    for (int round = 0; round < 20; ++round) {
        auto* first = new CFile(At("data"));
        std::vector<CFile> copies(8, *first);
        delete first;
        std::vector<std::string> read(copies.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < copies.size(); ++i) {
            threads.emplace_back([&, i] {
                if (copies[i].Open(1, false) == -1) return;
                std::string whole;
                for (long long offset = 0; offset < static_cast<long long>(bytes.size());) {
                    std::string buffer(4096, '\0');
                    long long count = static_cast<long long>(buffer.size());
                    if (copies[i].ReadData(buffer.data(), &count, offset, 1) != 0 || count <= 0) break;
                    whole.append(buffer.data(), static_cast<size_t>(count));
                    offset += count;
                }
                read[i] = whole;
                copies[i].Close();
            });
        }
        for (std::thread& thread : threads) thread.join();
        for (const std::string& text : read) ASSERT_EQ(text, bytes) << "round " << round;
    }
}

TEST_F(CFileTest, DataCallsWithoutOpenData) {
    ASSERT_EQ(Shell("printf abc > data"), 0);
    CFile file = At("data");
    char buffer[4];
    long long count = 3;
    EXPECT_EQ(file.ReadData(buffer, &count, 0, 1), -38);
    EXPECT_EQ(file.WriteData(buffer, &count, 0, 1, false), -38);
    EXPECT_EQ(file.Close(), -43);
    EXPECT_EQ(file.Flush(), -43);
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.SetPosition(0, 1), -43);
    EXPECT_EQ(ReadAll(Path("data")), "abc");
}

TEST_F(CFileTest, WritesReadsAndResizes) {
    CFile file = At("new");
    ASSERT_NE(file.Open(3, true), -1);
    long long count = 11;
    EXPECT_EQ(file.WriteData("hello world", &count, 0, 1, false), 0);
    EXPECT_EQ(count, 11);
    count = 3;
    EXPECT_EQ(file.WriteData("HEL", &count, 0, 1, true), 0);
    EXPECT_EQ(file.Flush(), 0);
    EXPECT_EQ(ReadAll(Path("new")), "HEL");
    EXPECT_EQ(file.SetPosition(-2, 2), 0);
    char buffer[8] = {};
    count = 8;
    EXPECT_EQ(file.ReadData(buffer, &count, 0, 3), 0);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(buffer, "EL");
    count = 8;
    EXPECT_EQ(file.ReadData(buffer, &count, 0, 3), -39);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(file.SetSize(10, 1), 0);
    EXPECT_EQ(file.GetSize(), 10);
}

struct AsyncResult {
    sem_t done;
    short status = 1;
    long long count = -1;
};

TEST_F(CFileTest, AsynchronousReadCompletes) {
    ASSERT_EQ(Shell("head -c 120 /dev/urandom > data"), 0);
    CFile file = At("data");
    ASSERT_NE(file.Open(1, false), -1);
    AsyncResult result;
    sem_init(&result.done, 0, 0);
    char buffer[100];
    file.ReadDataAsync(&result, [](short status, long long count, void* context) {
        auto* r = static_cast<AsyncResult*>(context);
        r->status = status;
        r->count = count;
        sem_post(&r->done);
    }, buffer, 100, 50, 1);
    EXPECT_EQ(file.GetPosition(), 120);
    sem_wait(&result.done);
    sem_destroy(&result.done);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.count, 70);
    EXPECT_EQ(std::string(buffer, 70), ReadAll(Path("data")).substr(50));
}

TEST_F(CFileTest, SetCFURLOfAMissingFileStaysSpecified) {
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(Path("later.txt").c_str()),
        static_cast<CFIndex>(Path("later.txt").size()), false);
    CFile file;
    EXPECT_EQ(file.SetCFURL(url, true), -43);
    EXPECT_TRUE(file.IsSpecified());
    EXPECT_EQ(file.CreateNewFile(), 0);
    EXPECT_TRUE(PathExists(Path("later.txt")));
    EXPECT_EQ(file.CreateNewFile(), -48);
    CFURLRef copy = file.CopyCFURL();
    ASSERT_NE(copy, nullptr);
    CFile again;
    EXPECT_EQ(again.SetCFURL(copy, true), 0);
    EXPECT_TRUE(again == file);
}

TEST_F(CFileTest, CopiesFilesAndTrees) {
    ASSERT_EQ(Shell("head -c 100000 /dev/urandom > blob && mkdir -p tree/sub && head -c 5000 /dev/urandom > "
                    "tree/sub/a && printf b > tree/b"),
              0);
    EXPECT_EQ(At("blob").CopyTo(At("blob2")), 0);
    EXPECT_EQ(Shell("cmp -s blob blob2"), 0);
    EXPECT_EQ(At("tree").CopyTo(At("tree2")), 0);
    EXPECT_EQ(Shell("diff -r tree tree2"), 0);
    EXPECT_EQ(At("blob").CopyTo(CFile()), -43);
    EXPECT_EQ(CFile().CopyTo(At("blob3")), -43);
    EXPECT_FALSE(PathExists(Path("blob3")));
}

TEST_F(CFileTest, MovesAndRenames) {
    ASSERT_EQ(Shell("printf one > one && printf two > two && mkdir dir && printf in > dir/in"), 0);
    CFile one = At("one");
    // Onto an existing item: refused, nothing changes.
    EXPECT_EQ(one.MoveTo(At("two")), -48);
    EXPECT_EQ(ReadAll(Path("two")), "two");
    EXPECT_EQ(one.MoveTo(CFile()), -43);
    // The reference follows the moved file.
    EXPECT_EQ(one.MoveTo(At("dir/moved")), 0);
    EXPECT_FALSE(PathExists(Path("one")));
    EXPECT_EQ(Std(one.GetFullPath(kCFURLPOSIXPathStyle)), Path("dir/moved"));
    EXPECT_EQ(ReadAll(Path("dir/moved")), "one");
    // A folder moves in one step with its contents.
    CFile dir = At("dir");
    EXPECT_EQ(dir.MoveTo(At("dir2")), 0);
    EXPECT_EQ(ReadAll(Path("dir2/in")), "in");

    CFile two = At("two");
    ASSERT_EQ(Shell("printf three > three"), 0);
    EXPECT_EQ(two.Rename(CString("three"), false), -48);
    EXPECT_EQ(ReadAll(Path("three")), "three");
    EXPECT_EQ(two.Rename(CString("three"), true), 0);
    EXPECT_EQ(ReadAll(Path("three")), "two");
    EXPECT_FALSE(PathExists(Path("two")));
    EXPECT_EQ(Std(two.GetFileName()), "three");
}

TEST_F(CFileTest, DeletesFilesAndFolders) {
    ASSERT_EQ(Shell("mkdir -p full/sub && printf a > full/sub/a && printf b > full/b && printf c > c"), 0);
    CFile full = At("full");
    EXPECT_NE(full.Delete(false), 0);
    EXPECT_TRUE(PathExists(Path("full/b")));
    EXPECT_EQ(full.Delete(true), 0);
    EXPECT_FALSE(PathExists(Path("full")));
    EXPECT_EQ(At("c").Delete(false), 0);
    EXPECT_EQ(At("c").Delete(false), -43);

    // Deleting a link to a folder removes the link, not what it points to.
    ASSERT_EQ(Shell("mkdir target && printf keep > target/keep && ln -s target link"), 0);
    EXPECT_EQ(At("link").Delete(true), 0);
    EXPECT_FALSE(PathExists(Path("link")));
    EXPECT_EQ(ReadAll(Path("target/keep")), "keep");
}

// Links inside the folder are removed, never followed: the folder a link
// points to keeps its contents.
TEST_F(CFileTest, DeleteDirectoryContentsEmptiesBottomUpWithoutFollowingLinks) {
    ASSERT_EQ(Shell("mkdir -p outside top/a/b && printf keep > outside/keep && printf x > top/a/b/x && "
                    "printf y > top/a/y && printf z > top/z && ln -s ../outside top/a/out && ln -s .. top/up"),
              0);
    CFile top = At("top");
    EXPECT_EQ(top.DeleteDirectoryContents(), 0);
    EXPECT_TRUE(top.DirectoryExists());
    EXPECT_EQ(Shell("[ -z \"$(ls -A top)\" ]"), 0);
    EXPECT_EQ(ReadAll(Path("outside/keep")), "keep");
    EXPECT_EQ(top.DeleteDirectoryContents(), 0);   // an empty folder
    EXPECT_EQ(CFile().DeleteDirectoryContents(), -43);
}

TEST_F(CFileTest, StOpenDataFileOpensOnlyWhatItMustClose) {
    CFile created = At("created");
    {
        StOpenDataFile guard(created, 3);
        EXPECT_TRUE(guard.DidOpen());
        EXPECT_TRUE(created.IsOpen());
        long long count = 2;
        EXPECT_EQ(created.WriteData("ok", &count, 0, 1, false), 0);
    }
    EXPECT_FALSE(created.IsOpen());
    EXPECT_EQ(ReadAll(Path("created")), "ok");

    ASSERT_NE(created.Open(1, false), -1);
    {
        StOpenDataFile guard(created, 1);
        EXPECT_FALSE(guard.DidOpen());
    }
    EXPECT_TRUE(created.IsOpen());
    EXPECT_EQ(created.Close(), 0);

    // Read permission does not create a missing file.
    CFile missing = At("missing");
    {
        StOpenDataFile guard(missing, 1);
        EXPECT_FALSE(guard.DidOpen());
    }
    EXPECT_FALSE(PathExists(Path("missing")));
}

TEST_F(CFileTest, SizeOnDiskSumsTheTreeWithoutFollowingLinks) {
    ASSERT_EQ(Shell("mkdir -p t/s/deeper && head -c 1000 /dev/urandom > t/a && head -c 70000 /dev/urandom > "
                    "t/s/b && printf 12345 > t/s/deeper/c && ln -s /usr t/s/usr"),
              0);
    // Python sums the same thing: sizes of every entry that is not a folder
    // (symbolic links by their own size).
    ASSERT_EQ(Shell("python3 -c \"import os;print(sum(os.lstat(os.path.join(r,n)).st_size for r,ds,fs in "
                    "os.walk('t') for n in fs+[d for d in ds if os.path.islink(os.path.join(r,d))]))\" > expected"),
              0);
    long long expected = std::stoll(ReadAll(Path("expected")));
    EXPECT_EQ(At("t").GetSizeOnDisk(), expected);
    EXPECT_EQ(At("t/s/usr").GetSizeOnDisk(), 4);
    EXPECT_EQ(At("t/a").GetSizeOnDisk(), 1000);
    EXPECT_EQ(CFile().GetSizeOnDisk(), 0);
}

TEST_F(CFileTest, ModificationDateComesFromTheFile) {
    ASSERT_EQ(Shell("printf a > dated && TZ=UTC touch -d '2001-02-03 04:05:06' dated"), 0);
    // The file system's clock against Python's view of the same file.
    ASSERT_EQ(Shell("python3 -c \"import os,time;t=time.localtime(os.stat('dated').st_mtime);"
                    "print(t.tm_year,t.tm_mon,t.tm_mday,t.tm_hour,t.tm_min,t.tm_sec)\" > parts"),
              0);
    std::istringstream parts(ReadAll(Path("parts")));
    int y, mo, d, h, mi, s;
    parts >> y >> mo >> d >> h >> mi >> s;
    EXPECT_TRUE(At("dated").GetModificationDate() == CDateTime(y, mo, d, h, mi, s));
    EXPECT_FALSE(CFile().GetModificationDate().IsValid());
    FileInfo info;
    EXPECT_EQ(CFile().GetFileInfo(info), -43);
    EXPECT_EQ(CFile().SetFileInfo(info), -43);
}

// The 16-byte Finder record goes through to the handle and back unchanged.
TEST_F(CFileTest, FinderInformationRoundTrips) {
    ASSERT_EQ(Shell("printf a > typed"), 0);
    CFile file = At("typed");
    FileInfo info{};
    info.fileType = 0x54455854;      // 'TEXT'
    info.fileCreator = 0x74747874;   // 'ttxt'
    info.location.v = 12;
    info.location.h = -7;
    ASSERT_EQ(file.SetFileInfo(info), 0);
    FileInfo back{};
    ASSERT_EQ(At("typed").GetFileInfo(back), 0);
    EXPECT_EQ(back.fileType, info.fileType);
    EXPECT_EQ(back.fileCreator, info.fileCreator);
    EXPECT_EQ(back.location.v, 12);
    EXPECT_EQ(back.location.h, -7);
}

TEST_F(CFileTest, LessOrdersByNameThenPathIgnoringCase) {
    ASSERT_EQ(Shell("mkdir -p A b && printf 1 > A/x && printf 2 > b/X && printf 3 > b/a"), 0);
    std::map<CFile, int, CFile_Less> order;
    order[At("b/X")] = 2;
    order[At("A/x")] = 1;
    order[At("b/a")] = 3;
    order[At("A/x")] = 4;   // the same key again
    ASSERT_EQ(order.size(), 3u);
    std::vector<std::string> names;
    for (auto& [file, value] : order) names.push_back(Std(file.GetFullPath(kCFURLPOSIXPathStyle)));
    EXPECT_EQ(names, (std::vector<std::string>{Path("b/a"), Path("A/x"), Path("b/X")}));
    EXPECT_EQ(order[At("A/x")], 4);
}

// Permission failures as an unprivileged user (the tests run as root).
TEST_F(CFileTest, PermissionFailuresAsUnprivilegedUser) {
    ASSERT_EQ(Shell("mkdir locked private && printf data > locked/f && chmod 0755 locked && chmod 0644 "
                    "locked/f && printf p > private/p && chmod 0700 private"),
              0);
    std::string root = mRoot;
    auto at = [&root](const char* name) {
        return CFile(CString((root + "/" + name).c_str()), kCFURLPOSIXPathStyle);
    };
    int failed = RunUnprivileged([&]() -> int {
        CFile file = at("locked/f");
        if (file.Open(2, false) != -1) return 1;
        if (file.Open(1, false) == -1) return 2;
        file.Close();
        if (at("locked/new").CreateNewFile() != -54) return 3;
        if (file.Delete(false) != -54) return 4;
        if (file.Rename(CString("g"), false) != -54) return 5;
        if (at("locked/dir").CreateNewDirectory() != -54) return 6;
        if (file.CopyTo(at("locked/copy")) == 0) return 7;
        if (at("private").GetFileIterator() != nullptr) return 8;
        if (at("locked").DeleteDirectoryContents() != -54) return 9;
        return 0;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadAll(Path("locked/f")), "data");
    EXPECT_FALSE(PathExists(Path("locked/new")));
    EXPECT_FALSE(PathExists(Path("locked/copy")));
}

}  // namespace
