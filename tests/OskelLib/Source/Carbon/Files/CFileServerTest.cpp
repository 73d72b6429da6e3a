#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Targets/Mac/Files/CFileHandlePosix.h"
#include "Targets/Mac/Files/CFileSystemPosix.h"
#include "../../Targets/Mac/Files/FileHandleTestSupport.h"

using namespace fstest;

namespace {

std::atomic<int> gFakesAlive{0};

// An archive-like file system for the server's tests: members are the files
// of a backing folder, served by POSIX handles that belong to this file system.
class FakeArchive : public CFileSystem {
public:
    FakeArchive(const std::string& mountPath, const std::string& backing, bool mounts = true)
        : CFileSystem(Own(URLFor(mountPath, true)), nullptr), mMountPath(mountPath), mBacking(backing), mMounts(mounts) {
        mArchiveFlag = true;
        ++gFakesAlive;
    }
    ~FakeArchive() override { --gFakesAlive; }

    CFileHandle* CreateFileHandle(CFURLRef url) const override {
        char buffer[2048];
        if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
            return nullptr;
        std::string path = buffer;
        const std::string& mount = mMountPath;  // CString buffers are not for sharing between threads
        if (path.compare(0, mBacking.size(), mBacking) != 0) {
            if (path.compare(0, mount.size(), mount) != 0) return nullptr;
            path = mBacking + path.substr(mount.size());
        }
        struct stat info;
        if (stat(path.c_str(), &info) != 0) return nullptr;  // no such member
        CFURLRef member = URLFor(path, S_ISDIR(info.st_mode));
        CFileHandle* handle = new CFileHandlePosix(member, this);
        CFRelease(member);
        return handle;
    }
    CFileHandle* CreateFileHandle(const FSRef&, const CString*) const override { return nullptr; }
    bool Mount() override { return mMounts; }
    void Unmount() override {}

private:
    // Keeps the URL alive for the base constructor, then lets it go.
    struct Own {
        CFURLRef url;
        explicit Own(CFURLRef u) : url(u) {}
        ~Own() { CFRelease(url); }
        operator CFURLRef() const { return url; }
    };
    std::string mMountPath;
    std::string mBacking;
    bool mMounts;
};

class FileServerTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (CFURLRef url : mMounted) CFileServer::GetFileServer()->Unmount(url);
        for (CFURLRef url : mMountURLs) CFRelease(url);
    }

    FakeArchive* Mount(const std::string& mountPath, const std::string& backing) {
        auto* archive = new FakeArchive(mountPath, backing);
        CFURLRef url = CFileServer::GetFileServer()->MountFileSystem(archive);
        EXPECT_NE(url, nullptr);
        CFURLRef copy = URLFor(mountPath, true);
        mMountURLs.push_back(copy);
        mMounted.push_back(copy);
        return archive;
    }

    void Unmount(const std::string& mountPath) {
        CFURLRef url = URLFor(mountPath, true);
        CFileServer::GetFileServer()->Unmount(url);
        CFRelease(url);
    }

    TempFolder folder;
    std::vector<CFURLRef> mMountURLs;
    std::vector<CFURLRef> mMounted;
};

const CFileSystem* SystemOf(const std::string& path) {
    Handle h(path);
    return h.get() ? h->GetFileSystem() : nullptr;
}

TEST_F(FileServerTest, TheLongestMountPathAnswers) {
    ASSERT_EQ(mkdir((folder / "backing").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "backing2").c_str(), 0755), 0);
    WriteFile(folder / "backing/x", "member");
    WriteFile(folder / "backing2/x", "inner");
    const CFileSystem* posix = CFileServer::GetFileServer()->GetPosixFileSystem();
    EXPECT_EQ(SystemOf(folder / "a/b/x"), posix);

    FakeArchive* outer = Mount(folder / "a", folder / "backing");
    FakeArchive* inner = Mount(folder / "a/b", folder / "backing2");
    EXPECT_EQ(SystemOf(folder / "a/b"), inner);
    EXPECT_EQ(SystemOf(folder / "a/b/x"), inner);
    EXPECT_EQ(SystemOf(folder / "a/x"), outer);
    EXPECT_EQ(SystemOf(folder / "a/bc"), nullptr);  // under /a: the outer archive lacks "bc"
    EXPECT_EQ(SystemOf(folder / "ab"), posix);
    // A file on disk under a mount that the archive lacks is not found.
    ASSERT_EQ(mkdir((folder / "a").c_str(), 0755), 0);
    WriteFile(folder / "a/ondisk", "disk");
    EXPECT_EQ(SystemOf(folder / "a/ondisk"), nullptr);

    // The later of two mounts at one path answers.
    FakeArchive* later = Mount(folder / "a", folder / "backing2");
    EXPECT_EQ(SystemOf(folder / "a/x"), later);
    Unmount(folder / "a");
    EXPECT_EQ(SystemOf(folder / "a/x"), outer);
    Unmount(folder / "a/b");
    Unmount(folder / "a");
    EXPECT_EQ(SystemOf(folder / "a/ondisk"), posix);
    Unmount(folder / "never-mounted");  // nothing happens
}

TEST_F(FileServerTest, AFailedMountIsDestroyed) {
    const int alive = gFakesAlive.load();
    EXPECT_EQ(CFileServer::GetFileServer()->MountFileSystem(new FakeArchive(folder / "m", folder.Path(), false)),
              nullptr);
    EXPECT_EQ(gFakesAlive.load(), alive);
    EXPECT_EQ(SystemOf(folder / "m/x"), CFileServer::GetFileServer()->GetPosixFileSystem());
}

TEST_F(FileServerTest, ResolvingWhileMountingAndUnmounting) {
    ASSERT_EQ(mkdir((folder / "backing").c_str(), 0755), 0);
    WriteFile(folder / "backing/x", "member");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> members{0};
    const CFileSystem* posix = CFileServer::GetFileServer()->GetPosixFileSystem();
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                Handle outside(folder / "elsewhere");
                if (!outside.get() || outside->GetFileSystem() != posix) ++wrong;
                // A member while mounted, the POSIX file system otherwise.
                Handle inside(folder / "mnt/x");
                if (inside.get() && inside->GetFileSystem() != posix) ++members;
            }
        });
    for (int i = 0; i < 200 || (members.load() == 0 && i < 100000); ++i) {
        CFileServer::GetFileServer()->MountFileSystem(new FakeArchive(folder / "mnt", folder / "backing"));
        std::this_thread::yield();
        Unmount(folder / "mnt");
    }
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(members.load(), 0);
}

TEST_F(FileServerTest, CopyBetweenFileSystemsCopiesEveryChunk) {
    ASSERT_EQ(mkdir((folder / "backing").c_str(), 0755), 0);
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    WriteFile(folder / "backing/big", big);
    WriteFile(folder / "backing/empty", "");
    Mount(folder / "arc", folder / "backing");
    WriteFile(folder / "dest-big", "old content that is longer");
    WriteFile(folder / "dest-empty", "old content");
    Handle from(folder / "arc/big");
    Handle to(folder / "dest-big");
    ASSERT_NE(from.get(), nullptr);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyFile(from.get(), to.get()), 0);
    EXPECT_EQ(ReadFile(folder / "dest-big"), big);
    // An empty source leaves an empty destination, not the old bytes.
    Handle empty(folder / "arc/empty");
    Handle toEmpty(folder / "dest-empty");
    EXPECT_EQ(CFileServer::GetFileServer()->CopyFile(empty.get(), toEmpty.get()), 0);
    EXPECT_EQ(ReadFile(folder / "dest-empty"), "");
    // Not a regular file.
    Handle root(folder / "arc", true);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyFile(root.get(), toEmpty.get()), -36);
}

TEST_F(FileServerTest, TreeCopyFromAnotherFileSystemAndItsCleanUp) {
    ASSERT_EQ(mkdir((folder / "backing").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "backing/sub").c_str(), 0755), 0);
    WriteFile(folder / "backing/one", "1");
    WriteFile(folder / "backing/sub/two", "22");
    Mount(folder / "arc", folder / "backing");
    Handle from(folder / "arc", true);
    Handle to(folder / "out", true);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyTo(from.get(), to.get()), 0);
    EXPECT_EQ(ReadFile(folder / "out/one"), "1");
    EXPECT_EQ(ReadFile(folder / "out/sub/two"), "22");
    // A member that is neither file nor folder fails the copy: all is removed.
    ASSERT_EQ(mkfifo((folder / "backing/sub/pipe").c_str(), 0644), 0);
    Handle again(folder / "out2", true);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyTo(from.get(), again.get()), -36);
    struct stat info;
    EXPECT_NE(stat((folder / "out2").c_str(), &info), 0);
    // Moving across file systems is a copy followed by deleting the source.
    unlink((folder / "backing/sub/pipe").c_str());
    Handle moved(folder / "moved", true);
    Handle source(folder / "arc/sub", true);
    EXPECT_EQ(CFileServer::GetFileServer()->MoveTo(source.get(), moved.get()), 0);
    EXPECT_EQ(ReadFile(folder / "moved/two"), "22");
    EXPECT_NE(stat((folder / "backing/sub").c_str(), &info), 0);
}

TEST_F(FileServerTest, MovesAndCopiesWithinPosixAreOneStep) {
    ASSERT_EQ(mkdir((folder / "tree").c_str(), 0755), 0);
    WriteFile(folder / "tree/f", "f");
    struct stat before, after;
    ASSERT_EQ(stat((folder / "tree").c_str(), &before), 0);
    Handle from(folder / "tree", true);
    Handle to(folder / "renamed", true);
    EXPECT_EQ(CFileServer::GetFileServer()->MoveTo(from.get(), to.get()), 0);
    ASSERT_EQ(stat((folder / "renamed").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);  // renamed, not copied
    Handle copy(folder / "copy", true);
    EXPECT_EQ(CFileServer::GetFileServer()->CopyTo(from.get(), copy.get()), 0);
    EXPECT_EQ(ReadFile(folder / "copy/f"), "f");
    Handle missing(folder / "missing");
    EXPECT_EQ(CFileServer::GetFileServer()->MoveTo(missing.get(), to.get()), -36);
}

TEST_F(FileServerTest, DeletingFoldersStaysInsideThem) {
    const CFileSystem* posix = CFileServer::GetFileServer()->GetPosixFileSystem();
    ASSERT_EQ(mkdir((folder / "empty").c_str(), 0755), 0);
    Handle empty(folder / "empty", true);
    EXPECT_EQ(posix->DeleteDirectoryContents(empty.get()), 0);
    ASSERT_EQ(mkdir((folder / "keep").c_str(), 0755), 0);
    WriteFile(folder / "keep/precious", "p");
    ASSERT_EQ(Shell("mkdir -p '" + (folder / "doomed/a/b") + "' && echo x > '" + (folder / "doomed/a/b/c") +
                    "' && ln -s '" + (folder / "keep") + "' '" + (folder / "doomed/link") + "'"),
              0);
    Handle doomed(folder / "doomed", true);
    EXPECT_EQ(posix->Delete(doomed.get(), true), 0);
    struct stat info;
    EXPECT_NE(stat((folder / "doomed").c_str(), &info), 0);
    EXPECT_EQ(ReadFile(folder / "keep/precious"), "p");
    // A link to a folder is removed itself, even when asked to recurse.
    ASSERT_EQ(symlink((folder / "keep").c_str(), (folder / "alias").c_str()), 0);
    Handle alias(folder / "alias");
    EXPECT_EQ(posix->DeleteDirectoryContents(alias.get()), 0);
    EXPECT_EQ(posix->Delete(alias.get(), true), 0);
    EXPECT_EQ(ReadFile(folder / "keep/precious"), "p");
    Handle keep(folder / "keep", true);
    EXPECT_EQ(posix->GetFullPath(keep.get(), 0), CString((folder / "keep/").c_str()));
    EXPECT_TRUE(posix->GetFullPath(keep.get(), 1).EndsWith(CString(":keep:")));
    EXPECT_EQ(posix->GetFullPath(nullptr, 0), CString());
}

}  // namespace
