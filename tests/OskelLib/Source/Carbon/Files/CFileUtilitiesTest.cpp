// File utilities on real files in a temporary folder.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <fstream>
#include <vector>
#include <sys/wait.h>
#include <fcntl.h>
#include <ctime>
#include <set>
#include <string>

#include "CFileTestFolder.h"
#include "Carbon/Files/CFileList.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/System/CMemBuffer.h"

namespace {

CString S(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }
std::string U(const CString& text) { return text.GetUTF8() ? text.GetUTF8() : ""; }

class CFileUtilitiesTest : public CFileTestFolder {
protected:
    void Write(const std::string& relative, const std::string& bytes) {
        std::ofstream(Path(relative), std::ios::binary) << bytes;
    }
    // Sets a modification time `offset` seconds after a fixed moment.
    void Age(const std::string& relative, long offset) {
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = 1600000000 + offset;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << relative;
    }
    std::set<std::string> Names(const std::string& relative) {
        std::set<std::string> names;
        CFile folder = At(relative);
        CFileList list(folder, false);
        for (const CFile& f : list) names.insert(U(f.GetFileName()));
        return names;
    }
};

// ---- path texts -------------------------------------------------------------------------

TEST(CFileUtilitiesPaths, SeparatorsAndTrailingSeparators) {
    EXPECT_EQ(CFileUtilities::PathSeparatorForPathStyle(kCFURLPOSIXPathStyle), '/');
    EXPECT_EQ(CFileUtilities::PathSeparatorForPathStyle(kCFURLHFSPathStyle), ':');
    EXPECT_EQ(CFileUtilities::PathSeparatorForPathStyle(kCFURLWindowsPathStyle), '\\');
    EXPECT_EQ(CFileUtilities::PathSeparatorForPathStyle(static_cast<CFURLPathStyle>(7)), '/');
    EXPECT_EQ(&CFileUtilities::PathSeparatorStringForPathStyle(kCFURLHFSPathStyle),
              &CFileUtilities::PathSeparatorStringForPathStyle(kCFURLHFSPathStyle));
    EXPECT_TRUE(CFileUtilities::PathSeparatorStringForPathStyle(kCFURLWindowsPathStyle) == S("\\"));

    struct Case {
        const char* in;
        CFURLPathStyle style;
        const char* stripped;
        const char* added;
    } cases[] = {
        {"", kCFURLPOSIXPathStyle, "", "/"},
        {"/", kCFURLPOSIXPathStyle, "", "/"},
        {"a/b/", kCFURLPOSIXPathStyle, "a/b", "a/b/"},
        {"a/b//", kCFURLPOSIXPathStyle, "a/b/", "a/b//"},
        {"Disk:Folder", kCFURLHFSPathStyle, "Disk:Folder", "Disk:Folder:"},
        {"C:\\dir\\", kCFURLWindowsPathStyle, "C:\\dir", "C:\\dir\\"},
        {"C:\\dir/", kCFURLWindowsPathStyle, "C:\\dir/", "C:\\dir/\\"},
    };
    for (const Case& c : cases) {
        CString stripped = S(c.in), added = S(c.in);
        CFileUtilities::StripTrailingSeparator(stripped, c.style);
        CFileUtilities::AddTrailingSeparator(added, c.style);
        EXPECT_EQ(U(stripped), c.stripped) << c.in;
        EXPECT_EQ(U(added), c.added) << c.in;
    }
}

TEST(CFileUtilitiesPaths, PosixPathsLoseAFoldersTrailingSeparator) {
    EXPECT_EQ(CFileUtilities::PosixPathOf(CFile(S("/tmp"), kCFURLPOSIXPathStyle)), "/tmp");  // an existing folder
    EXPECT_EQ(CFileUtilities::PosixPathOf(CFile(S("/"), kCFURLPOSIXPathStyle)), "/");
    EXPECT_EQ(CFileUtilities::PosixPathOf(CFile(S("/no/such/file.txt"), kCFURLPOSIXPathStyle)), "/no/such/file.txt");
    EXPECT_EQ(CFileUtilities::PosixPathOf(CFile()), "");
}

TEST(CFileUtilitiesPaths, NamesAndExtensions) {
    struct NameCase {
        const char* path;
        CFURLPathStyle style;
        bool found;
        const char* name;
    } names[] = {
        {"/a/b/file.txt", kCFURLPOSIXPathStyle, true, "file.txt"},
        {"/a/b/folder/", kCFURLPOSIXPathStyle, true, "folder"},
        {"plain", kCFURLPOSIXPathStyle, true, "plain"},
        {"a/", kCFURLPOSIXPathStyle, false, ""},  // two characters, separator second
        {"/", kCFURLPOSIXPathStyle, false, ""},
        {"", kCFURLPOSIXPathStyle, false, ""},
        {"Disk:Folder:Save.dat", kCFURLHFSPathStyle, true, "Save.dat"},
        {"C:\\Games\\x.ini", kCFURLWindowsPathStyle, true, "x.ini"},
    };
    for (const NameCase& c : names) {
        CString name = S("stale");
        EXPECT_EQ(CFileUtilities::GetFileNameFromPath(S(c.path), name, c.style), c.found) << c.path;
        EXPECT_EQ(U(name), c.name) << c.path;
    }

    CString extension = S("stale");
    EXPECT_TRUE(CFileUtilities::GetExtensionFromPath(S("dir.d/file"), extension, kCFURLPOSIXPathStyle));
    EXPECT_EQ(U(extension), "d/file");
    EXPECT_TRUE(CFileUtilities::GetExtensionFromPath(S("a/b.tar.gz"), extension, kCFURLPOSIXPathStyle));
    EXPECT_EQ(U(extension), "gz");
    EXPECT_FALSE(CFileUtilities::GetExtensionFromPath(S("a/README"), extension, kCFURLPOSIXPathStyle));
    EXPECT_TRUE(extension.IsEmpty());

    struct ExtensionCase {
        const char* path;
        const char* extension;
        CFURLPathStyle style;
        const char* result;
    } cases[] = {
        {"a/b.tar.gz", "zip", kCFURLPOSIXPathStyle, "a/b.zip"},
        {"a/b.tar.gz", ".zip", kCFURLPOSIXPathStyle, "a/b.zip"},
        {"a/b.tar.gz", "", kCFURLPOSIXPathStyle, "a/b"},
        {"a.d/b", "txt", kCFURLPOSIXPathStyle, "a.d/b.txt"},
        {"Disk:a.d:b.x", "y", kCFURLHFSPathStyle, "Disk:a.d:b.y"},
        {"C:\\a.d\\b", "ini", kCFURLWindowsPathStyle, "C:\\a.d\\b.ini"},
    };
    for (const ExtensionCase& c : cases) {
        CString path = S(c.path);
        CFileUtilities::SetPathExtension(path, S(c.extension), c.style);
        EXPECT_EQ(U(path), c.result) << c.path << " + " << c.extension;
    }
}

TEST(CFileUtilitiesPaths, LastURLPathComponentLosesEveryEscape) {
    const char* names[] = {"plain.txt", "with space.txt", "100%.txt", "what?.txt", "hash#tag", "Caf\u00e9 \u4e16.dat"};
    for (const char* name : names) {
        std::string path = std::string("/tmp/some dir/") + name;
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, S(path.c_str()).GetCFString(), kCFURLPOSIXPathStyle,
                                                     false);
        ASSERT_NE(url, nullptr) << name;
        EXPECT_EQ(U(CFileUtilities::CopyLastURLPathComponent(url)), name);
        CFRelease(url);
    }
    CFURLRef folder = CFURLCreateWithFileSystemPath(nullptr, CFSTR("/tmp/a folder"), kCFURLPOSIXPathStyle, true);
    EXPECT_EQ(U(CFileUtilities::CopyLastURLPathComponent(folder)), "a folder");
    CFRelease(folder);
    EXPECT_TRUE(CFileUtilities::CopyLastURLPathComponent(nullptr).IsEmpty());
}

// ---- whole files ----------------------------------------------------------------------------

TEST_F(CFileUtilitiesTest, WriteTextReplacesEverythingAndPythonReadsIt) {
    CFile file = At("text.txt");
    CString text(u"Gr\u00fc\u00dfe \u4e16\u754c \U0001F600\n");
    ASSERT_EQ(CFileUtilities::WriteText(file, text, kCFStringEncodingUTF8), 0);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(CFileUtilities::WriteText(file, text + text, kCFStringEncodingUTF8), 0);
    EXPECT_EQ(Shell("python3 -c \"import sys; t=open('text.txt',encoding='utf-8').read(); "
                    "sys.exit(0 if t == 2*'Gr\\u00fc\\u00dfe \\u4e16\\u754c \\U0001F600\\n' else 1)\""),
              0);
    // A shorter text leaves no old bytes behind.
    ASSERT_EQ(CFileUtilities::WriteText(file, S("short"), kCFStringEncodingUTF8), 0);
    EXPECT_EQ(ReadAll(Path("text.txt")), "short");
    EXPECT_TRUE(CFileUtilities::ReadText(file, kCFStringEncodingUTF8) == S("short"));
    ASSERT_EQ(CFileUtilities::WriteData(file, NData()), 0);
    EXPECT_EQ(ReadAll(Path("text.txt")), "");

    // Python writes UTF-16LE and Latin 1; we read them back.
    ASSERT_EQ(Shell("python3 -c \"open('le.txt','wb').write('\\u00e9t\\u00e9 \\u4e16'.encode('utf-16-le')); "
                    "open('latin.txt','wb').write('na\\u00efve'.encode('latin-1'))\""),
              0);
    CFile le = At("le.txt"), latin = At("latin.txt");
    EXPECT_TRUE(CFileUtilities::ReadText(le, kCFStringEncodingUTF16LE) == CString(u"\u00e9t\u00e9 \u4e16"));
    EXPECT_TRUE(CFileUtilities::ReadText(latin, kCFStringEncodingISOLatin1) == CString(u"na\u00efve"));
}

TEST_F(CFileUtilitiesTest, UnencodableTextAndMissingFilesLoseNothing) {
    Write("keep.txt", "precious");
    CFile keep = At("keep.txt");
    EXPECT_EQ(CFileUtilities::WriteText(keep, CString(u"\u4e16"), kCFStringEncodingISOLatin1), -50);
    EXPECT_EQ(ReadAll(Path("keep.txt")), "precious");

    CFile missing = At("missing.txt");
    NData data(3, "xyz");
    EXPECT_EQ(CFileUtilities::ReadData(missing, data), -43);
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_FALSE(PathExists(Path("missing.txt")));
    EXPECT_TRUE(CFileUtilities::ReadText(missing, kCFStringEncodingUTF8).IsEmpty());
    CFile folder = At("");
    EXPECT_NE(CFileUtilities::ReadData(folder, data), 0);

    Write("empty", "");
    CFile empty = At("empty");
    EXPECT_EQ(CFileUtilities::ReadData(empty, data), 0);
    EXPECT_TRUE(data.IsEmpty());

    // WriteData creates a missing file; binary bytes survive.
    CFile made = At("made.bin");
    std::string bytes("\0\1\2\xff", 4);
    ASSERT_EQ(CFileUtilities::WriteData(made, NData(bytes.size(), bytes.data())), 0);
    EXPECT_EQ(ReadAll(Path("made.bin")), bytes);
    ASSERT_EQ(CFileUtilities::ReadData(made, data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize()), bytes);
}

TEST_F(CFileUtilitiesTest, DataAndSignature) {
    Write("signed.bin", "payload-SIGN");
    CFile file = At("signed.bin");
    CMemBuffer data, signature;
    EXPECT_EQ(CFileUtilities::ReadDataAndSignature(file, data, signature, 4), -1);  // not open
    ASSERT_NE(file.Open(kCFilePermRead, false), -1);
    ASSERT_EQ(CFileUtilities::ReadDataAndSignature(file, data, signature, 4), 0);
    ASSERT_EQ(data.GetBufferSize(), 8u);
    ASSERT_EQ(signature.GetBufferSize(), 4u);
    EXPECT_EQ(std::string(static_cast<char*>(data.GetBufferData()), 8), "payload-");
    EXPECT_EQ(std::string(static_cast<char*>(signature.GetBufferData()), 4), "SIGN");
    EXPECT_TRUE(file.IsOpen());
    // A signature longer than the file is refused, not read out of bounds.
    ASSERT_EQ(file.SetPosition(0, kCFilePosFromStart), 0);
    CMemBuffer d2, s2;
    EXPECT_EQ(CFileUtilities::ReadDataAndSignature(file, d2, s2, 100), -50);
    EXPECT_EQ(d2.GetBufferSize() + s2.GetBufferSize(), 0u);
    file.Close();
}

// ---- names and folders ------------------------------------------------------------------------

TEST_F(CFileUtilitiesTest, UniqueNames) {
    CFile root = At("");
    Write("x", "");
    Write("x 1", "");
    EXPECT_EQ(U(CFileUtilities::GenerateUniqueName(root, S("x"), false, false).GetFileName()), "x 2");
    EXPECT_EQ(U(CFileUtilities::GenerateUniqueName(root, S("y"), false, false).GetFileName()), "y");
    EXPECT_EQ(U(CFileUtilities::GenerateUniqueName(root, S("y"), false, true).GetFileName()), "y 1");
    Write("Save.dat", "");
    EXPECT_EQ(U(CFileUtilities::GenerateUniqueName(root, S("Save.dat"), true, false).GetFileName()), "Save 1.dat");
    EXPECT_EQ(U(CFileUtilities::GenerateUniqueName(root, S("Save.dat"), false, false).GetFileName()), "Save.dat 1");
    CFile nowhere = At("nowhere");
    EXPECT_FALSE(CFileUtilities::GenerateUniqueName(nowhere, S("x"), false, false).IsSpecified());
    CFile file = At("x");
    EXPECT_FALSE(CFileUtilities::GenerateUniqueName(file, S("x"), false, false).IsSpecified());
}

TEST_F(CFileUtilitiesTest, TemporaryFilesAreNewAndNeverFollowAPlantedLink) {
    Write("near.txt", "");
    CFile near = At("near.txt"), first, second, folder;
    ASSERT_TRUE(CFileUtilities::CreateTemporaryFile(first, false, near));
    EXPECT_EQ(U(first.GetFileName()), "ZL_tmp");
    EXPECT_TRUE(first.FileExists());
    // A link planted under the next name is passed over and its target never made.
    ASSERT_EQ(symlink(Path("victim").c_str(), Path("ZL_tmp 1").c_str()), 0);
    ASSERT_TRUE(CFileUtilities::CreateTemporaryFile(second, false, At("")));
    EXPECT_EQ(U(second.GetFileName()), "ZL_tmp 2");
    EXPECT_FALSE(PathExists(Path("victim")));
    ASSERT_TRUE(CFileUtilities::CreateTemporaryFile(folder, true, At("not-yet.txt")));
    EXPECT_TRUE(folder.DirectoryExists());
    EXPECT_EQ(U(folder.GetFileName()), "ZL_tmp 3");
    CFile none;
    EXPECT_FALSE(CFileUtilities::CreateTemporaryFile(none, false, At("missing/deeper/child")));

    CFile inTmp;
    ASSERT_TRUE(CFileUtilities::CreateTemporaryFile(inTmp, false));
    EXPECT_EQ(U(inTmp.GetParent().GetFullPath(kCFURLPOSIXPathStyle)), "/tmp/");
    EXPECT_EQ(U(inTmp.GetFileName()).rfind("ZL_tmp", 0), 0u);
    EXPECT_EQ(inTmp.Delete(false), 0);
}

TEST_F(CFileUtilitiesTest, FolderTrees) {
    CFile deep = At("a/b/c");
    ASSERT_EQ(CFileUtilities::CreateFullPath(deep), 0);
    EXPECT_TRUE(deep.DirectoryExists());
    EXPECT_EQ(CFileUtilities::CreateFullPath(deep), 0);
    CFile unspecified;
    EXPECT_EQ(CFileUtilities::CreateFullPath(unspecified), -43);
    Write("file", "");
    CFile underFile = At("file/sub");
    EXPECT_NE(CFileUtilities::CreateFullPath(underFile), 0);

    CFile base = At(""), out;
    bool existed = true;
    ASSERT_EQ(CFileUtilities::CreateNewDirectoryFromPath(base, S("p/q/r/"), out, &existed, kCFURLPOSIXPathStyle), 0);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(PathExists(Path("p/q/r")));
    EXPECT_EQ(U(out.GetFileName()), "r");
    ASSERT_EQ(CFileUtilities::CreateNewDirectoryFromPath(base, S("p\\q"), out, &existed, kCFURLWindowsPathStyle), 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(U(out.GetFileName()), "q");
    ASSERT_EQ(CFileUtilities::CreateNewDirectoryFromPath(base, S(""), out, nullptr, kCFURLPOSIXPathStyle), 0);
    EXPECT_TRUE(out == base);
}

TEST_F(CFileUtilitiesTest, ProcessFolders) {
    CFile preferences = At("prefs"), support = At("support");
    CFileUtilities::RemapUserFolders(preferences, support);
    EXPECT_TRUE(CFileUtilities::GetPreferencesFolder() == preferences);
    EXPECT_TRUE(CFileUtilities::GetApplicationSupportFolder() == support);
    CFileUtilities::RemapUserFolders(CFile(), CFile());
    EXPECT_TRUE(CFileUtilities::GetApplicationSupportFolder().DirectoryExists());
    EXPECT_FALSE(CFileUtilities::GetApplicationSupportFolder() == support);

    CFileUtilities::SetDataRoot(At("data"));
    CFileUtilities::SetDataSubpath(S("Game/Data"));
    EXPECT_EQ(U(CFileUtilities::GetDataRoot().GetFullPath(kCFURLPOSIXPathStyle)), Path("data"));
    EXPECT_EQ(U(CFileUtilities::GetDataSubpath()), "Game/Data");
    CFileUtilities::SetDataRoot(CFile());
    CFileUtilities::SetDataSubpath(CString());
    EXPECT_TRUE(CFileUtilities::GetApplicationResourcesFolder().DirectoryExists());
}

// ---- links, permissions, standard I/O ----------------------------------------------------------

TEST_F(CFileUtilitiesTest, LinksAndSelectiveCopies) {
    Write("src/small.txt", "");
    ASSERT_EQ(Shell("mkdir -p src/nested && printf 'tiny' > src/small.txt && head -c 5000 /dev/urandom > src/big.bin "
                    "&& printf 'ok' > src/nested/little && head -c 3000 /dev/urandom > src/nested/large"),
              0);
    CFile source = At("src"), destination = At("out/copy");
    EXPECT_EQ(CFileUtilities::SelectivelyCopyAndLink(source, destination, 1000), 0);
    struct stat st;
    ASSERT_EQ(lstat(Path("out/copy/small.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadAll(Path("out/copy/nested/little")), "ok");
    ASSERT_EQ(lstat(Path("out/copy/big.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    CFile link = At("out/copy/nested/large");
    EXPECT_EQ(U(CFileUtilities::ReadLink(link)), Path("src/nested/large"));
    EXPECT_EQ(ReadAll(Path("out/copy/big.bin")), ReadAll(Path("src/big.bin")));

    CFile plain = At("src/small.txt");
    EXPECT_TRUE(CFileUtilities::ReadLink(plain).IsEmpty());
    CFile missing = At("nothing"), newLink = At("newlink");
    EXPECT_EQ(CFileUtilities::CreateLink(missing, newLink), -1);
    EXPECT_FALSE(PathExists(Path("newlink")));
    EXPECT_EQ(CFileUtilities::CreateLink(S("dangling/target"), newLink), 0);
    EXPECT_EQ(U(CFileUtilities::ReadLink(newLink)), "dangling/target");
    EXPECT_EQ(CFileUtilities::CreateLink(S("again"), newLink), -1);  // already there
}

TEST_F(CFileUtilitiesTest, Permissions) {
    Write("f", "");
    ASSERT_EQ(chmod(Path("f").c_str(), 0644), 0);
    CFile file = At("f");
    AccessClass same{0, 0, 0};
    EXPECT_TRUE(CFileUtilities::SetPermissionsOfFile(file, same, same, same));
    struct stat st;
    ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_TRUE(CFileUtilities::SetPermissionsOfFile(file, AccessClass{1, -1, 1}, AccessClass{-1, 1, 5},
                                                     AccessClass{-1, 0, 1}));
    ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0521u);
    CFile missing = At("missing");
    EXPECT_FALSE(CFileUtilities::SetPermissionsOfFile(missing, AccessClass{1, 1, 1}, same, same));
}

TEST_F(CFileUtilitiesTest, WritableChecksAsAnUnprivilegedUser) {
    ASSERT_EQ(Shell("mkdir -p tree/sub && touch tree/a tree/sub/b && chmod -R a+rwX tree"), 0);
    CFile tree = At("tree");
    // Checked in a child that runs as "nobody".
    EXPECT_EQ(RunUnprivileged([&] {
                  if (!CFileUtilities::AreAllFilesWritable(tree)) return 1;
                  return 0;
              }),
              0);
    ASSERT_EQ(chmod(Path("tree/sub/b").c_str(), 0644), 0);  // root's, read-only for others
    EXPECT_EQ(RunUnprivileged([&] { return CFileUtilities::AreAllFilesWritable(tree) ? 1 : 0; }), 0);
}

TEST_F(CFileUtilitiesTest, ReadLine) {
    struct Case {
        std::string bytes;
        int size;
        std::vector<std::string> lines;
    } cases[] = {
        {std::string("ab\r\ncd"), 16, {"ab\r", "cd"}},
        {std::string("ab\n\rcd\n"), 16, {"ab\n", "cd\n"}},
        {std::string("a\r\rb\n\nc"), 16, {"a\r", "\r", "b\n", "\n", "c"}},
        {std::string("abcdef\nxy"), 4, {"abc", "ef\n", "xy"}},  // 'd' is dropped
        {std::string("abc\n"), 4, {"abc"}},                     // the line end itself is dropped
        {std::string(""), 16, {}},
    };
    for (const Case& c : cases) {
        Write("lines", c.bytes);
        CFile file = At("lines");
        FILE* stream = CFileUtilities::OpenStdioFile(file, "rb");
        ASSERT_NE(stream, nullptr);
        std::vector<std::string> lines;
        char buffer[16];
        while (char* line = CFileUtilities::ReadLine(buffer, c.size, stream)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        std::fclose(stream);
    }
    char buffer[4];
    EXPECT_EQ(CFileUtilities::ReadLine(buffer, 0, stdin), nullptr);
    CFile missing = At("missing");
    EXPECT_EQ(CFileUtilities::OpenStdioFile(missing, "r"), nullptr);
}

TEST(CFileUtilitiesLimits, OpenFileLimit) {
    // In a child: the limit cannot be raised again afterwards.
    pid_t child = fork();
    if (child == 0) {
        if (CFileUtilities::SetNumMaxOpenFiles(64) != 0) _exit(1);
        rlimit limit;
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur != 64 || limit.rlim_max != 64) _exit(2);
        if (CFileUtilities::SetNumMaxOpenFiles(1u << 30) != -50) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- synchronisation ------------------------------------------------------------------------------

TEST_F(CFileUtilitiesTest, SynchroniseTwoItems) {
    Write("a", "from a");
    CFile a = At("a"), b = At("b"), c = At("c"), d = At("d");
    EXPECT_EQ(CFileUtilities::SynchroniseWith(a, b, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("b")), "from a");
    EXPECT_EQ(CFileUtilities::SynchroniseWith(c, d, nullptr), -43);

    // The newer one wins in either direction; equal dates change nothing.
    Write("b", "newer b");
    Age("a", 0);
    Age("b", 100);
    EXPECT_EQ(CFileUtilities::SynchroniseWith(a, b, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("a")), "newer b");
    Write("a", "same age");
    Age("a", 100);
    EXPECT_EQ(CFileUtilities::SynchroniseWith(a, b, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("b")), "newer b");

    // A file against a folder is the wrong kind of item.
    ASSERT_EQ(Shell("mkdir folder"), 0);
    Age("folder", 500);
    CFile folder = At("folder");
    EXPECT_EQ(CFileUtilities::SynchroniseWith(folder, a, nullptr), -50);
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(folder, a, nullptr), -50);
    EXPECT_EQ(ReadAll(Path("a")), "same age");
}

TEST_F(CFileUtilitiesTest, RecursiveSynchronisationMirrorsTheNewerFolder) {
    ASSERT_EQ(Shell("mkdir -p A/sub B/gone && printf 'new A' > A/common.txt && printf 'only A' > A/onlyA.txt "
                    "&& printf 'deep' > A/sub/deep.txt && printf 'A loses' > A/newerInB.txt "
                    "&& printf 'old B' > B/common.txt && printf 'only B' > B/onlyB.txt "
                    "&& printf 'B wins' > B/newerInB.txt"),
              0);
    Age("A/common.txt", 50);
    Age("A/onlyA.txt", 0);
    Age("A/sub/deep.txt", 0);
    Age("A/sub", 10);
    Age("A/newerInB.txt", 0);
    Age("B/common.txt", 0);
    Age("B/onlyB.txt", 0);
    Age("B/newerInB.txt", 200);
    Age("B/gone", 0);
    Age("A", 100);
    Age("B", 0);

    CFile a = At("A"), b = At("B");
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(b, a, nullptr), 0);
    EXPECT_EQ(Names("B"), (std::set<std::string>{"common.txt", "onlyA.txt", "sub", "newerInB.txt"}));
    EXPECT_EQ(Names("A"), (std::set<std::string>{"common.txt", "onlyA.txt", "sub", "newerInB.txt"}));
    EXPECT_EQ(ReadAll(Path("B/common.txt")), "new A");
    EXPECT_EQ(ReadAll(Path("B/onlyA.txt")), "only A");
    EXPECT_EQ(ReadAll(Path("B/sub/deep.txt")), "deep");
    EXPECT_EQ(ReadAll(Path("A/newerInB.txt")), "B wins");
    EXPECT_EQ(ReadAll(Path("B/newerInB.txt")), "B wins");

    // Missing on both sides; a missing side is made from the other.
    CFile none1 = At("none1"), none2 = At("none2"), copy = At("copyOfA");
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(none1, none2, nullptr), -43);
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(a, copy, nullptr), 0);
    EXPECT_EQ(ReadAll(Path("copyOfA/sub/deep.txt")), "deep");
}

TEST_F(CFileUtilitiesTest, AFailedCopyLeavesTheOlderFileInPlace) {
    // As "nobody": the newer source cannot be read, the older destination may
    // be deleted. Nothing must be lost.
    ASSERT_EQ(Shell("mkdir dest && printf 'secret' > src && printf 'keep me' > dest/file && chmod 600 src "
                    "&& chmod 777 dest && chmod 666 dest/file"),
              0);
    Age("src", 100);
    Age("dest/file", 0);
    CFile source = At("src"), destination = At("dest/file");
    int child = RunUnprivileged([&] {
        if (getuid() == 0) return 0;  // cannot drop privileges here: nothing to show
        return CFileUtilities::SynchroniseWith(source, destination, nullptr) != 0 ? 0 : 1;
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(ReadAll(Path("dest/file")), "keep me");
    EXPECT_EQ(Names("dest"), (std::set<std::string>{"file"}));
}

// A resolver that only records what it is asked, to show the direction rules.
class RecordingResolver : public CSimpleFileCollisionResolver {
public:
    int OnFileDeleted(CFile& source, CFile& destination) override {
        deleted.push_back(U(destination.GetFileName()));
        (void)source;
        return 0;
    }
    std::vector<std::string> deleted;
};

TEST_F(CFileUtilitiesTest, CustomResolverIsUsedForEveryStep) {
    ASSERT_EQ(Shell("mkdir -p new/inner old/inner && printf x > old/extra && printf y > old/inner/extra2"), 0);
    Age("old/extra", 0);
    Age("old/inner/extra2", 0);
    Age("new/inner", 50);
    Age("old/inner", 0);
    Age("new", 100);
    Age("old", 0);
    RecordingResolver resolver;
    CFile newer = At("new"), older = At("old");
    EXPECT_EQ(CFileUtilities::RecursiveSynchroniseWith(newer, older, &resolver), 0);
    std::sort(resolver.deleted.begin(), resolver.deleted.end());
    EXPECT_EQ(resolver.deleted, (std::vector<std::string>{"extra", "extra2"}));
    EXPECT_TRUE(PathExists(Path("old/extra")));
}

}  // namespace

namespace {

TEST(CFileUtilitiesThreads, ProcessFoldersReadFromManyThreads) {
    CFile root(CString("/tmp/"), kCFURLPOSIXPathStyle);
    CFileUtilities::SetDataRoot(root);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (!CFileUtilities::GetApplicationSupportFolder().IsSpecified()) ++wrong;
                if (CFileUtilities::GetDataRoot().GetFileName() != CString("tmp")) ++wrong;
                if (IFileCollisionResolver::GetDefaultResolver() == nullptr) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    CFileUtilities::SetDataRoot(CFile());
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
