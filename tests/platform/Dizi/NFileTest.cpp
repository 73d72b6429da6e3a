#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Dizi/NFile.h"

namespace {

// A fresh folder per test, filled by shell tools.
class NFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/nfile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        chmod(mRoot.c_str(), 0755);
    }
    void TearDown() override {
        if (!mRoot.empty()) Shell("chmod -R u+rwx '" + mRoot + "' 2>/dev/null; rm -rf '" + mRoot + "'");
    }

    std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }
    NFile At(const std::string& relative) const { return NFile(NString(Path(relative))); }

    int Shell(const std::string& command) const {
        std::string line = "cd '" + mRoot + "' && " + command;
        int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The first line a shell command prints.
    std::string Output(const std::string& command) const {
        std::string line = "cd '" + mRoot + "' && " + command;
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe) return std::string();
        std::string text;
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    static bool PathExists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    std::string mRoot;
};

std::string Std(const NString& text) {
    return text.GetString();
}

}  // namespace

TEST(NFilePathTest, PathsAreAbsoluteAndTidy) {
    struct Case {
        const char* input;
        const char* path;
        const char* name;
        const char* parent;  // "" for an invalid parent
    };
    const Case cases[] = {
        {"/", "/", "/", ""},
        {"//", "/", "/", ""},
        {"/a", "/a", "a", "/"},
        {"/a/", "/a", "a", "/"},
        {"/a//b///", "/a/b", "b", "/a"},
        {"/a b/c%20d:e?#f", "/a b/c%20d:e?#f", "c%20d:e?#f", "/a b"},
        {"/été/日本.txt", "/été/日本.txt", "日本.txt", "/été"},
        {"/a/../b", "/a/../b", "b", "/a/.."},   // ".." is left for the system
        {"/.hidden", "/.hidden", ".hidden", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        NFile file{NString(c.input)};
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(Std(file.GetPath()), c.path);
        EXPECT_EQ(Std(file.GetName()), c.name);
        EXPECT_EQ(Std(file.GetDisplayName()), c.name);
        EXPECT_EQ(Std(file.GetParent().GetPath()), c.parent);
        EXPECT_EQ(file.GetParent().IsValid(), c.parent[0] != 0);
    }
}

TEST(NFilePathTest, InvalidAndRelativePaths) {
    for (const NString& bad : {NString(), NString(""), NString(std::string("/a\0b", 4))}) {
        NFile file(bad);
        EXPECT_FALSE(file.IsValid());
        EXPECT_EQ(Std(file.GetPath()), "");
        EXPECT_EQ(Std(file.GetName()), "");
        EXPECT_FALSE(file.GetParent().IsValid());
        EXPECT_FALSE(file.GetChild(NString("x")).IsValid());
        EXPECT_TRUE(file.GetChildren().empty());
        EXPECT_FALSE(file.Exists());
        EXPECT_FALSE(file.IsDirectory());
        EXPECT_FALSE(file.IsWriteable());
        EXPECT_EQ(file.GetModificationTime(), 0.0);
        EXPECT_EQ(file.CreateFile(), -50);
        EXPECT_EQ(file.CreateDirectory(), -50);
        EXPECT_EQ(file.Delete(true), -50);
        EXPECT_EQ(file.DeleteContents(), -50);
        EXPECT_EQ(file, NFile());
    }
    NFile valid{NString("/tmp")};
    valid.Clear();
    EXPECT_FALSE(valid.IsValid());

    // A relative path is fixed against the current folder when it is made.
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    NFile relative{NString("data/./x.txt")};
    EXPECT_EQ(Std(relative.GetPath()), std::string(folder) + "/data/./x.txt");
    EXPECT_FALSE(NFile(NString("/a")).GetChild(NString("")).IsValid());
    EXPECT_EQ(Std(NFile(NString("/a")).GetChild(NString("b/c/")).GetPath()), "/a/b/c");
}

TEST(NFilePathTest, CompareOrdersByPath) {
    NFile none, a{NString("/a")}, a2{NString("/a/")}, ab{NString("/a/b")}, b{NString("/b")}, upper{NString("/B")};
    EXPECT_EQ(a.Compare(a2), 0);
    EXPECT_TRUE(a == a2);
    EXPECT_EQ(a.Compare(ab), -1);
    EXPECT_EQ(ab.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_NE(b.Compare(upper), 0);  // case matters
    EXPECT_EQ(none.Compare(a), -1);
    EXPECT_EQ(a.Compare(none), 1);
    EXPECT_EQ(none.Compare(NFile()), 0);
    std::set<NFile> ordered{b, ab, a, a2};
    EXPECT_EQ(ordered.size(), 3u);
    EXPECT_EQ(*ordered.begin(), a);
}

TEST_F(NFileTest, KindsOfRealEntries) {
    ASSERT_EQ(Shell("mkdir dir && printf abc > file && ln -s dir dirlink && ln -s file filelink && "
                    "ln -s nowhere dangling && mkfifo fifo"),
              0);
    struct Case {
        const char* name;
        bool exists, isFile, isDirectory, isLink;
    };
    const Case cases[] = {
        {"dir", true, false, true, false},     {"file", true, true, false, false},
        {"dirlink", true, false, true, true},  {"filelink", true, true, false, true},
        {"dangling", false, false, false, true}, {"fifo", true, false, false, false},
        {"missing", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NFile file = At(c.name);
        EXPECT_EQ(file.Exists(), c.exists);
        EXPECT_EQ(file.IsFile(), c.isFile);
        EXPECT_EQ(file.IsDirectory(), c.isDirectory);
        EXPECT_EQ(file.IsLink(), c.isLink);
    }
    EXPECT_EQ(At("file").GetParent(), NFile(NString(mRoot)));
    EXPECT_EQ(NFile(NString(mRoot)).GetChild(NString("dir")).GetPath(), At("dir").GetPath());
}

TEST_F(NFileTest, ChildrenInTheDiskOrder) {
    ASSERT_EQ(Shell("mkdir sub && touch 'a b' '%41' 'x:y' .hidden 'été' sub/inner"), 0);
    std::string names;
    for (const NFile& child : NFile(NString(mRoot)).GetChildren()) {
        EXPECT_EQ(child.GetParent(), NFile(NString(mRoot)));
        names += Std(child.GetName()) + "\n";
    }
    if (!names.empty()) names.pop_back();
    // Python lists a folder with readdir too, so the order must match.
    EXPECT_EQ(names, Output("python3 -c 'import os; print(\"\\n\".join(os.listdir(\".\")))'"));
    EXPECT_TRUE(At("file-not-there").GetChildren().empty());
    ASSERT_EQ(Shell("touch plain"), 0);
    EXPECT_TRUE(At("plain").GetChildren().empty());
}

TEST_F(NFileTest, CreatesFilesAndFoldersWithTheirParents) {
    NFile deep = At("one/two three/file.txt");
    EXPECT_EQ(deep.CreateFile(), 0);
    EXPECT_TRUE(deep.IsFile());
    EXPECT_TRUE(At("one/two three").IsDirectory());

    // An existing file keeps its data.
    ASSERT_EQ(Shell("printf data > 'one/two three/file.txt'"), 0);
    EXPECT_EQ(deep.CreateFile(), 0);
    EXPECT_EQ(Output("cat 'one/two three/file.txt'"), "data");

    NFile folder = At("a/b/c");
    EXPECT_EQ(folder.CreateDirectory(), 0);
    EXPECT_TRUE(folder.IsDirectory());
    EXPECT_EQ(folder.CreateDirectory(), 0);

    // The other kind in the way.
    EXPECT_EQ(At("a/b").CreateFile(), -48);
    EXPECT_EQ(deep.CreateDirectory(), -48);
    // A plain file where a parent folder should be.
    EXPECT_EQ(At("one/two three/file.txt/x").CreateFile(), -1407);
    EXPECT_EQ(At("one/two three/file.txt/x/y").CreateDirectory(), -1407);
    // Never through a dangling link.
    ASSERT_EQ(Shell("ln -s target dangling"), 0);
    EXPECT_EQ(At("dangling").CreateFile(), -48);
    EXPECT_FALSE(PathExists(Path("target")));
}

TEST_F(NFileTest, DeletesWithoutFollowingLinks) {
    ASSERT_EQ(Shell("mkdir -p keep/inner tree/a/b && touch keep/inner/f tree/a/b/f tree/top && "
                    "ln -s ../keep tree/a/link && touch single"),
              0);
    EXPECT_EQ(At("single").Delete(), 0);
    EXPECT_FALSE(PathExists(Path("single")));
    EXPECT_EQ(At("single").Delete(), -43);

    EXPECT_EQ(At("tree").Delete(), -47);  // not empty
    EXPECT_TRUE(PathExists(Path("tree/top")));
    EXPECT_EQ(At("tree/top").DeleteContents(), -1407);
    EXPECT_EQ(At("missing").DeleteContents(), -43);

    EXPECT_EQ(At("tree/a").DeleteContents(), 0);
    EXPECT_TRUE(PathExists(Path("tree/a")));
    EXPECT_TRUE(At("tree/a").GetChildren().empty());
    EXPECT_TRUE(PathExists(Path("keep/inner/f")));  // the link's target stays

    ASSERT_EQ(Shell("ln -s ../keep tree/link2"), 0);
    EXPECT_EQ(At("tree").Delete(true), 0);
    EXPECT_FALSE(PathExists(Path("tree")));
    EXPECT_TRUE(PathExists(Path("keep/inner/f")));
}

TEST_F(NFileTest, TimesComeFromTheFile) {
    ASSERT_EQ(Shell("touch -m -d '2020-01-02 03:04:05.25 UTC' f && touch -a -d '2019-05-06 07:08:09 UTC' f"), 0);
    NFile file = At("f");
    // 2020-01-02 03:04:05.25 UTC is 1577934245.25 s after 1970.
    EXPECT_DOUBLE_EQ(file.GetModificationTime(), 1577934245.25 - kNEpochTimeSince1970);
    EXPECT_DOUBLE_EQ(file.GetAccessTime(), 1557126489.0 - kNEpochTimeSince1970);
    // GNU stat prints 0 when the file system keeps no birth time.
    long long birth = std::atoll(Output("stat -c %W f").c_str());
    if (birth > 0)
        EXPECT_EQ(std::floor(file.GetCreationTime() + kNEpochTimeSince1970), static_cast<double>(birth));
    else
        EXPECT_DOUBLE_EQ(file.GetCreationTime(), file.GetModificationTime());
    EXPECT_EQ(At("missing").GetCreationTime(), 0.0);
}

TEST_F(NFileTest, WriteableFollowsThePermissions) {
    ASSERT_EQ(Shell("touch open locked && chmod 444 locked && mkdir shut && chmod 555 shut"), 0);
    EXPECT_TRUE(At("open").IsWriteable());
    EXPECT_FALSE(At("missing").IsWriteable());
    // Root may write anything, so ask as an unprivileged user.
    pid_t child = fork();
    if (child == 0) {
        if (getuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        if (At("locked").IsWriteable()) _exit(1);
        if (At("shut").IsWriteable()) _exit(2);
        if (At("shut/x").CreateFile() != -54) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
