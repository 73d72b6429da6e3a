#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../Files/TovrashFilesTestSupport.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileSystem.h"
#include "Runtime/TovrashFile.h"
#include "Targets/Mac/Files/CFileHandlePosix.h"
#include "Tovrash/Stdio.h"

using namespace Tovrash;
using tovrash_test::GameFolderTest;

namespace {

class StdioTest : public GameFolderTest {
protected:
    TovrashFile* Open(const std::string& name, const char* mode) {
        return tovrash_fopen(("C:\\Game\\" + name).c_str(), mode);
    }
};

// ---- the host stream route ------------------------------------------------------------

TEST_F(StdioTest, PlainFilesGetConsecutiveNumbersAndTheirLength) {
    Put("a.txt", "0123456789");
    Put("b.txt", "xy");
    TovrashFile* a = Open("a.txt", "rb");
    ASSERT_NE(a, nullptr);
    TovrashFile* b = tovrash_wfopen(u"c:/GAME/b.txt", u"r");  // mapped folders match in any case
    ASSERT_NE(b, nullptr);
    const int number = tovrash_fileno(a);
    EXPECT_GE(number, 3) << "0 to 2 are the standard streams";
    EXPECT_EQ(tovrash_fileno(b), number + 1);
    EXPECT_EQ(_filelength(number), 10);
    EXPECT_EQ(_filelengthi64(number + 1), 2);

    char bytes[16] = {};
    EXPECT_EQ(tovrash_fread(bytes, 1, sizeof bytes, a), 10u);
    EXPECT_EQ(std::string(bytes, 10), "0123456789");

    EXPECT_EQ(tovrash_fclose(a), 0);
    errno = 0;
    EXPECT_EQ(_filelength(number), 0) << "a closed file is no longer found";
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(tovrash_fclose(b), 0);
    TovrashFile* c = Open("a.txt", "r");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(tovrash_fileno(c), number + 2) << "numbers are never reused";
    EXPECT_EQ(tovrash_fclose(c), 0);
}

// Each mode on a file holding "0123456789" (or none), followed by the same
// steps: write "AB", seek to 2, read 3 bytes, seek to the end, write "Z".
TEST_F(StdioTest, ModesOnRealFiles) {
    struct Case {
        const char* mode;
        bool existing;
        int openError;       // 0: the open succeeds
        size_t firstWrite;   // items of "AB" written
        const char* read;    // what the read at 2 returns
        const char* content; // the file afterwards
    } cases[] = {
        {"r", true, 0, 0, "234", "0123456789"},
        {"rb", true, 0, 0, "234", "0123456789"},
        {"rt", true, 0, 0, "234", "0123456789"},
        {"r+", true, 0, 2, "234", "AB23456789Z"},
        {"rb+", true, 0, 2, "234", "AB23456789Z"},
        {"w", true, 0, 2, "", "ABZ"},
        {"wb", false, 0, 2, "", "ABZ"},
        {"w+", true, 0, 2, "", "ABZ"},
        {"a", true, 0, 2, "", "0123456789ABZ"},
        {"a+", false, 0, 2, "", "ABZ"},
        {"ab+", true, 0, 2, "234", "0123456789ABZ"},
        {"wx", false, 0, 2, "", "ABZ"},
        {"wx", true, EEXIST, 0, "", "0123456789"},
        {"r", false, ENOENT, 0, "", nullptr},
        {"r+", false, ENOENT, 0, "", nullptr},
        {"q", true, EINVAL, 0, "", "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.existing ? " existing" : " new"));
        std::remove(Native("m.bin").c_str());
        if (c.existing) Put("m.bin", "0123456789");
        errno = 0;
        TovrashFile* file = Open("m.bin", c.mode);
        if (c.openError) {
            EXPECT_EQ(file, nullptr);
            EXPECT_EQ(errno, c.openError);
        } else {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(tovrash_fwrite("AB", 1, 2, file), c.firstWrite);
            EXPECT_EQ(tovrash_fseek(file, 2, SEEK_SET), 0);
            char read[4] = {};
            const size_t got = tovrash_fread(read, 1, 3, file);
            EXPECT_EQ(std::string(read, got), c.read);
            EXPECT_EQ(tovrash_fseek(file, 0, SEEK_END), 0);
            tovrash_fwrite("Z", 1, 1, file);
            EXPECT_EQ(tovrash_fclose(file), 0);
        }
        if (c.content)
            EXPECT_EQ(Get("m.bin"), c.content);
        else
            EXPECT_FALSE(NativeExists("m.bin"));
    }
}

TEST_F(StdioTest, PositionsAndPrintingMatchTheRealFile) {
    TovrashFile* file = Open("p.txt", "w+");
    ASSERT_NE(file, nullptr);
    // Windows conversions: a 64-bit value through "I64", a two-byte text through "%S".
    EXPECT_EQ(tovrash_fprintf(file, "%I64d|%S|%s|%3d", 1234567890123LL, u"wide", "narrow", 7), 29);
    EXPECT_EQ(tovrash_ftell(file), 29);
    EXPECT_EQ(tovrash_fseek(file, -5, SEEK_CUR), 0);
    EXPECT_EQ(tovrash_ftell(file), 24);
    EXPECT_EQ(tovrash_fflush(file), 0);
    EXPECT_EQ(_filelength(tovrash_fileno(file)), 29);
    EXPECT_EQ(tovrash_fclose(file), 0);
    EXPECT_EQ(Get("p.txt"), "1234567890123|wide|narrow|  7");
}

TEST_F(StdioTest, RelativePathsFollowTheCurrentDirectory) {
    ASSERT_EQ(mkdir(Native("sub").c_str(), 0755), 0);
    Put("sub/r.txt", "relative");
    ASSERT_TRUE(CTovrashDrive::ChangeDirectory(CString(u"C:\\Game\\sub")));
    TovrashFile* file = tovrash_fopen("r.txt", "r");
    ASSERT_NE(file, nullptr);
    char text[9] = {};
    EXPECT_EQ(tovrash_fread(text, 4, 2, file), 2u);
    EXPECT_STREQ(text, "relative");
    tovrash_fclose(file);
    errno = 0;
    EXPECT_EQ(tovrash_fopen("D:\\unmapped.txt", "r"), nullptr) << "outside every mapping";
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(StdioTest, ThreadsOpeningAtOnceGetNumbersOfTheirOwn) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    for (int t = 0; t < kThreads; ++t) Put("t" + std::to_string(t) + ".bin", std::string(t + 1, 'x'));
    std::vector<std::vector<int>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t, &numbers] {
            for (int round = 0; round < kRounds; ++round) {
                TovrashFile* file = Open("t" + std::to_string(t) + ".bin", "rb");
                if (!file) return;
                const int number = tovrash_fileno(file);
                numbers[t].push_back(number);
                // Its own file, found by its number while the others come and go.
                if (_filelength(number) != t + 1) numbers[t].push_back(-1);
                tovrash_fclose(file);
            }
        });
    for (auto& thread : threads) thread.join();
    std::set<int> all;
    for (const auto& list : numbers) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kRounds));
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.count(-1), 0u);
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds)) << "no number handed out twice";
}

TEST(StdioDeathTest, TheFirstFileOpenedIsNumberThree) {
    // A fresh process, where nothing has been opened yet; the folder's name
    // is the same in the child, which runs this body again.
    const std::string folder = std::string(TZ_BUILD_DIR) + "/stdio-first-number";
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/a.txt") << "12345";
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tovrash_test::GameVFS vfs(folder);
            TovrashFile* file = tovrash_fopen("C:\\Game\\a.txt", "rb");
            bool ok = file && tovrash_fileno(file) == 3 && _filelength(3) == 5;
            ok = tovrash_fclose(file) == 0 && ok && _filelength(3) == 0;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    std::remove((folder + "/a.txt").c_str());
    rmdir(folder.c_str());
}

TEST(Stdio, NullArgumentsAreRefused) {
    char byte = 0;
    struct {
        const char* what;
        long result;
        long expected;
    } cases[] = {
        {"fopen path", (errno = 0, tovrash_fopen(nullptr, "r") != nullptr), 0},
        {"fopen mode", (errno = 0, tovrash_fopen("C:\\x", nullptr) != nullptr), 0},
        {"wfopen", (errno = 0, tovrash_wfopen(nullptr, u"r") != nullptr), 0},
        {"fclose", (errno = 0, tovrash_fclose(nullptr)), -1},
        {"fflush", (errno = 0, tovrash_fflush(nullptr)), 0},
        {"fread", (errno = 0, static_cast<long>(tovrash_fread(&byte, 1, 1, nullptr))), 0},
        {"fread buffer", (errno = 0, static_cast<long>(tovrash_fread(nullptr, 1, 1, tovrash_stdin))), 0},
        {"fwrite", (errno = 0, static_cast<long>(tovrash_fwrite(&byte, 1, 1, nullptr))), 0},
        {"fprintf", (errno = 0, tovrash_fprintf(nullptr, "x")), 22},
        {"fprintf format", (errno = 0, tovrash_fprintf(tovrash_stdout, nullptr)), 22},
        {"fseek", (errno = 0, tovrash_fseek(nullptr, 0, 0)), -1},
        {"ftell", (errno = 0, tovrash_ftell(nullptr)), -1},
        {"fileno", (errno = 0, tovrash_fileno(nullptr)), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    // errno is read right after each call.
    errno = 0;
    tovrash_fseek(nullptr, 0, 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    tovrash_fprintf(nullptr, "x");
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_filelengthi64(-7), 0);
    EXPECT_EQ(errno, EINVAL);
}

TEST(Stdio, StandardStreamsStayOpen) {
    ASSERT_NE(tovrash_stdout, nullptr);
    EXPECT_EQ(tovrash_fileno(tovrash_stdout), 0);
    EXPECT_EQ(tovrash_fileno(tovrash_stdin), 1);
    EXPECT_EQ(tovrash_fileno(tovrash_stderr), 2);
    EXPECT_EQ(tovrash_stdout, TovrashFile::GetCStdOut());
    EXPECT_EQ(tovrash_fclose(tovrash_stdout), 0);
    EXPECT_EQ(tovrash_fclose(tovrash_stderr), 0);
    EXPECT_EQ(tovrash_fprintf(tovrash_stdout, "%s", ""), 0);
    EXPECT_EQ(tovrash_fflush(tovrash_stdout), 0) << "still open";
    TovrashFileSetLock lock;
    EXPECT_EQ(lock.Find(0), tovrash_stdout);
    EXPECT_EQ(lock.Find(1), tovrash_stdin);
    EXPECT_EQ(lock.Find(2), tovrash_stderr);
}

// ---- the file reference route -------------------------------------------------------------

// A file system mounted over a folder whose members report themselves
// archived (or stored compressed) while their bytes live in a plain folder
// elsewhere, as a mounted archive's members do.
class PackedHandle : public CFileHandlePosix {
public:
    PackedHandle(CFURLRef url, const CFileSystem* fileSystem, bool compressed)
        : CFileHandlePosix(url, fileSystem), mCompressed(compressed) {}
    PackedHandle(const PackedHandle& other) = default;
    bool IsArchived() const override { return !mCompressed; }
    bool IsCompressed() const override { return mCompressed; }
    CFileHandle* Duplicate() const override { return new PackedHandle(*this); }

private:
    bool mCompressed;
};

class PackFileSystem : public CFileSystem {
public:
    PackFileSystem(CFURLRef mount, const std::string& store, bool compressed)
        : CFileSystem(mount, nullptr), mStore(store), mCompressed(compressed) {
        mArchiveFlag = true;
    }
    CFileHandle* CreateFileHandle(CFURLRef url) const override {
        CString relative(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle), true);
        const std::string path = relative.GetUTF8();
        const std::string mount = GetPath().GetUTF8();
        std::string rest = path.size() > mount.size() ? path.substr(mount.size()) : "";
        CFURLRef stored = CFURLCreateWithFileSystemPath(nullptr, CString((mStore + rest).c_str()).GetCFString(),
                                                        kCFURLPOSIXPathStyle, false);
        auto* handle = new PackedHandle(stored, this, mCompressed);
        CFRelease(stored);
        return handle;
    }
    CFileHandle* CreateFileHandle(const FSRef&, const CString*) const override { return nullptr; }
    bool Mount() override { return true; }
    void Unmount() override {}

private:
    std::string mStore;
    bool mCompressed;
};

class PackedStdioTest : public StdioTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        StdioTest::SetUp();
        ASSERT_EQ(mkdir(Native("store").c_str(), 0755), 0);
        CFURLRef mount = CFURLCreateWithFileSystemPath(nullptr, CString(Native("Pack").c_str()).GetCFString(),
                                                       kCFURLPOSIXPathStyle, true);
        mMount = CFileServer::GetFileServer()->MountFileSystem(
            new PackFileSystem(mount, Native("store"), GetParam()));
        CFRelease(mount);
        ASSERT_NE(mMount, nullptr);
    }
    void TearDown() override {
        CFileServer::GetFileServer()->Unmount(mMount);
        StdioTest::TearDown();
    }
    CFURLRef mMount = nullptr;
};

TEST_P(PackedStdioTest, ReadsGoThroughTheFileReference) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
    Put("store/data.bin", hundred);
    TovrashFile* file = Open("Pack\\data.bin", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(_filelength(tovrash_fileno(file)), 100);

    EXPECT_EQ(tovrash_fseek(file, 60, SEEK_SET), 0);
    char buffer[100] = {};
    EXPECT_EQ(tovrash_fread(buffer, 1, 100, file), 40u) << "only 40 bytes were left";
    EXPECT_EQ(std::string(buffer, 40), hundred.substr(60));
    EXPECT_EQ(tovrash_fread(buffer, 1, 1, file), 0u) << "at the end";

    EXPECT_EQ(tovrash_fseek(file, 55, SEEK_SET), 0);
    EXPECT_EQ(tovrash_fread(buffer, 10, 10, file), 4u) << "whole items only";
    EXPECT_EQ(tovrash_fseek(file, -10, SEEK_END), 0);
    EXPECT_EQ(tovrash_ftell(file), 90);
    EXPECT_EQ(tovrash_fseek(file, -5, SEEK_CUR), 0);
    EXPECT_EQ(tovrash_ftell(file), 85);
    errno = 0;
    EXPECT_EQ(tovrash_fseek(file, 0, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(tovrash_fwrite("x", 1, 1, file), 0u) << "opened for reading";
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(tovrash_fflush(file), 0);
    EXPECT_EQ(tovrash_fclose(file), 0);
    EXPECT_EQ(Get("store/data.bin"), hundred);
}

TEST_P(PackedStdioTest, OpeningForWriting) {
    Put("store/old.txt", "0123456789");
    errno = 0;
    EXPECT_EQ(Open("Pack\\old.txt", "wx"), nullptr) << "exclusive and the file exists";
    EXPECT_EQ(errno, EIO);
    errno = 0;
    EXPECT_EQ(Open("Pack\\old.txt", "q"), nullptr);
    EXPECT_EQ(errno, EINVAL);

    TovrashFile* file = Open("Pack\\old.txt", "a");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tovrash_fprintf(file, "%I64u", 12ULL), 2);
    EXPECT_EQ(tovrash_fclose(file), 0);
    EXPECT_EQ(Get("store/old.txt"), "012345678912");

    file = Open("Pack\\old.txt", "r+");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(tovrash_fseek(file, 4, SEEK_SET), 0);
    EXPECT_EQ(tovrash_fwrite("AB", 2, 1, file), 1u);
    char rest[4] = {};
    EXPECT_EQ(tovrash_fread(rest, 1, 4, file), 0u) << "the file ends after what was written";
    EXPECT_EQ(tovrash_fclose(file), 0);
    EXPECT_EQ(Get("store/old.txt"), "0123AB");

    file = Open("Pack\\old.txt", "w");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tovrash_fwrite("new", 1, 3, file), 3u);
    EXPECT_EQ(tovrash_fclose(file), 0);
    EXPECT_EQ(Get("store/old.txt"), "new") << "truncated first";

    file = Open("Pack\\old.txt", "rb+");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tovrash_fread(rest, 1, 3, file), 3u);
    errno = 0;
    EXPECT_EQ(tovrash_fwrite("x", 1, 1, file), 0u) << "a '+' after the 'b' does not count";
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(tovrash_fclose(file), 0);
}

INSTANTIATE_TEST_SUITE_P(ArchivedOrCompressed, PackedStdioTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Compressed" : "Archived";
                         });

}  // namespace
