#pragma once
// A temporary tree for the file-system devices, reached as a real run
// reaches its data: through the virtual file system, C:\Game mapped onto a
// folder and names below it lowered. The tree is C:\Game\tree. Python and find, run on the same
// folder, give the expected bytes, listings and trees.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <set>
#include <new>
#include <string>
#include <vector>

#include "Carbon/Text/CString.h"
#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "VFS/COskelVFS.h"
#include "core/kernel/VoBuffer.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageOp.h"

namespace fsdevice_test {

using namespace vorn;

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
// Markers in the sparse 5 GiB file, all past 4 GiB but one that straddles it.
constexpr std::uint64_t kBigSize = 5 * kGiB;
constexpr std::uint64_t kStraddle = 4 * kGiB - 3;
constexpr std::uint64_t kMarker = 4 * kGiB + 100;
constexpr std::uint64_t kTail = kBigSize - 8;

// The emulation reports every failed CreateFile as ERROR_INVALID_HANDLE:
// the plain device translates it, the asynchronous one reports VO_EIO.
constexpr VOerrno kOpenFailedPlain = VO_ENOATTR;
constexpr VOerrno kOpenFailedAsync = VO_EIO;

class FileSystemDeviceTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        mVFS->Get().SetLoweredSubpaths(CFile(CString(mFolder.c_str(), -2, kCFStringEncodingUTF8),
                                             kCFURLPOSIXPathStyle),
                                       true, true);
        // One level down: a search of C:\\Game itself fails in the
        // emulation, whose ".." there is a ghost drive without a disc folder.
        ASSERT_EQ(mkdir((mFolder + "/tree").c_str(), 0755), 0);
        Shell("mkdir -p nested/deeper 'empty folder' 'with blanks' trash/one/two trash/three"
              " && head -c 100000 /dev/urandom > nested/deeper/deepest.bin"
              " && for f in a.xml b.xml ab.xml c.txt x.xml.bak; do head -c 777 /dev/urandom > nested/$f; done"
              " && head -c 300 /dev/urandom > small.bin && head -c 60 /dev/urandom > sixty.bin"
              " && printf 0123456789 > ten.bin"
              " && printf 'read me' > readonly.txt && chmod 444 readonly.txt"
              " && printf 'blank' > 'with blanks/my file.txt'"
              " && touch trash/top.txt trash/one/x.txt trash/one/two/y.txt trash/three/z.txt"
              " && truncate -s 5G big.bin"
              " && printf STRADDLE | dd of=big.bin bs=1 seek=" + std::to_string(kStraddle) +
              " conv=notrunc status=none"
              " && printf MARKER-PAST-4GIB | dd of=big.bin bs=1 seek=" + std::to_string(kMarker) +
              " conv=notrunc status=none"
              " && printf LASTBYTE | dd of=big.bin bs=1 seek=" + std::to_string(kTail) +
              " conv=notrunc status=none");
    }

    static constexpr const char* kRoot = "C:\\Game\\tree";

    // Runs in the tree's folder; fails the test when the command fails.
    std::string Shell(const std::string& command) {
        bool ok = false;
        const std::string out = testsupport::RunCommand("cd '" + mFolder + "/tree' && " + command, &ok);
        EXPECT_TRUE(ok) << command;
        return out;
    }
    // A Python script run with the tree's folder current and the arguments
    // quoted for the shell.
    std::string Python(const std::string& script, const std::vector<std::string>& arguments = {}) {
        char name[] = "/tmp/fsdevice_scriptXXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd < 0) return "";
        EXPECT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
        ::close(fd);
        std::string command = std::string("python3 ") + name;
        for (const std::string& argument : arguments) command += " '" + argument + "'";
        const std::string out = Shell(command);
        unlink(name);
        return out;
    }
    // The bytes Python reads, as hexadecimal.
    std::string PythonRead(const std::string& name, std::uint64_t offset, std::uint64_t count) {
        return Python("import sys\nf = open(sys.argv[1], 'rb')\nf.seek(int(sys.argv[2]))\n"
                      "sys.stdout.write(f.read(int(sys.argv[3])).hex())\n",
                      {name, std::to_string(offset), std::to_string(count)});
    }
    // Every path below the folder, relative and sorted.
    std::vector<std::string> Find() {
        std::vector<std::string> paths;
        const std::string out = Shell("find . -mindepth 1 | LC_ALL=C sort");
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            paths.push_back(out.substr(start + 2, end - start - 2));
            start = end + 1;
        }
        return paths;
    }

    VoStorageOpRef NewOp() {
        void* memory = pool.allocate(sizeof(VoStorageOp), 8);
        return VoStorageOpRef(new (memory) VoStorageOp(nullptr, &pool, ~0u));
    }

    static std::string Hex(const VoBuffer& buffer, std::uint64_t count) {
        return testsupport::Hex(buffer.data, static_cast<std::size_t>(count));
    }
    static std::vector<std::string> Names(const VoStorageDirectory::NameList& list) {
        std::vector<std::string> names;
        for (const auto& name : list) names.push_back(name.c_str());
        return names;
    }

    using Lister = std::function<VOerrno(const char* path, VoStorageDirectory& directory)>;
    using Remover = std::function<VOerrno(const char* path)>;
    // A table of patterns listed by the device and by os.scandir; the
    // device's separators are "/" or "/\\".
    void CheckListings(const char* separators, const Lister& list);
    // A table of removals, the tree afterwards compared with find's.
    void CheckRemovals(const char* separators, const Remover& remove);

    // Locked: the system pool's own accounting loses updates when several
    // threads allocate at once, and then refuses to free.
    VoMemoryShared<VoMemorySystem> pool{VoAllocInitialiser(0, "fs_device_test", nullptr)};
};

// A Python model of the engine's wildcard match ('*' any run, '?' zero or
// one character, '!' exactly one, '\' escapes), case-sensitive, and of the
// folder split of a device path; "." is the root folder.
inline const char* kPythonWildcard = R"(
import os, re, sys
def rx(p):
    out = ''; i = 0
    while i < len(p):
        c = p[i]
        if c == '*': out += '.*'
        elif c == '?': out += '.?'
        elif c == '!': out += '.'
        elif c == '\\' and i + 1 < len(p): i += 1; out += re.escape(p[i])
        else: out += re.escape(c)
        i += 1
    return re.compile(out, re.S)
# The separators of a device path: "/" alone, or "/" and "\\" (argument 2).
SEP = sys.argv[2] if len(sys.argv) > 2 else '/'
def split(path):
    cut = max(path.rfind(c) for c in SEP)
    folder, pattern = (path[:cut], path[cut + 1:]) if cut >= 0 else ('', path)
    return folder or '.', pattern or '*'
def matching(path):
    folder, pattern = split(path)
    if not os.path.isdir(folder): return None
    names = [e for e in os.scandir(folder) if e.name != '.DS_Store' and rx(pattern).fullmatch(e.name)]
    return folder, names
)";

inline void FileSystemDeviceTest::CheckListings(const char* separators, const Lister& list) {
    const char* patterns[] = {
        "nested/*", "nested/*.xml", "nested/?.xml", "nested/a?.xml", "nested/!.xml", "nested/*.XML",
        "nested/", "nested", "*", "", "*.bin", "?????.bin", "with blanks/*", "with blanks/my file.txt",
        "empty folder/*", "empty folder", "missing/*", "nested/deeper", "nested/*.xml*", "nested/\\a*",
        "sixty.bin", "nested/deeper/",
    };
    const std::string model = std::string(kPythonWildcard) + R"(
found = matching(sys.argv[1])
if found is None:
    print('CODE 2')
else:
    folder, names = found
    for e in sorted(names, key=lambda e: e.name.encode()):
        print(('D ' if e.is_dir() else 'F ') + e.name)
    print('CODE ' + ('0' if names else '2'))
)";
    for (const char* pattern : patterns) {
        SCOPED_TRACE(pattern);
        VoStorageDirectory directory(pool, 4);
        const VOerrno code = list(pattern, directory);
        std::string folders, files;
        for (const std::string& name : Names(directory.m_directories)) folders += "D " + name + "\n";
        for (const std::string& name : Names(directory.m_files)) files += "F " + name + "\n";
        // Python prints both kinds merged in name order; compare per kind.
        const std::string expected = Python(model, {pattern, separators});
        std::string expectedFolders, expectedFiles, expectedCode;
        for (std::size_t start = 0; start < expected.size();) {
            const std::size_t end = expected.find('\n', start);
            const std::string line = expected.substr(start, end - start + 1);
            (line[0] == 'D' ? expectedFolders : line[0] == 'F' ? expectedFiles : expectedCode) += line;
            start = end + 1;
        }
        EXPECT_EQ(folders, expectedFolders);
        EXPECT_EQ(files, expectedFiles);
        EXPECT_EQ("CODE " + std::to_string(code) + "\n", expectedCode);
    }
    // Names already in the directory count: an empty match then succeeds.
    VoStorageDirectory held(pool, 4);
    held.addPath(held.m_files, "held");
    EXPECT_EQ(list("empty folder/*", held), VO_EOK);
    // A directory that may not grow: the add's error.
    VoStorageDirectory full(pool, 1, 1);
    EXPECT_EQ(list("nested/*.xml", full), VO_ENOMEM);
    EXPECT_EQ(Names(full.m_files), std::vector<std::string>{"a.xml"});
}

inline void FileSystemDeviceTest::CheckRemovals(const char* separators, const Remover& remove) {
    const std::string model = std::string(kPythonWildcard) + R"(
found = matching(sys.argv[1])
if found is None: sys.exit(0)
folder, names = found
for e in names:
    top = os.path.normpath(os.path.join(folder, e.name))
    print(top)
    if e.is_dir():
        for root, dirs, files in os.walk(top):
            for n in dirs + files: print(os.path.join(root, n))
)";
    struct Case {
        const char* path;
        VOerrno code;
        bool removes;
    };
    const Case cases[] = {
        {"nested/*.xml", VO_EOK, true},   {"nested/none*", VO_EOK, false},
        {"trash", VO_EOK, true},          {"with blanks/my file.txt", VO_EOK, true},
        {"missing/x", VO_ENOENT, false},  {"empty folder", VO_EOK, true},
        {"nested/deeper/*", VO_EOK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<std::string> before = Find();
        const std::string removedText = Python(model, {c.path, separators});
        std::set<std::string> removed;
        for (std::size_t start = 0; start < removedText.size();) {
            const std::size_t end = removedText.find('\n', start);
            removed.insert(removedText.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_EQ(!removed.empty(), c.removes);
        std::vector<std::string> expected;
        for (const std::string& path : before)
            if (!removed.count(path)) expected.push_back(path);
        EXPECT_EQ(remove(c.path), c.code);
        EXPECT_EQ(Find(), expected);
    }
}

}  // namespace fsdevice_test
