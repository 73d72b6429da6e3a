// Unpacking zip archives made at test time by Info-ZIP zip and Python's
// zipfile: whole archives and named members land beside the archive byte
// for byte; hostile member names, encrypted members, unknown methods, local
// headers that disagree with the directory, damaged data and links that
// lead out of the folder are refused without writing anything outside.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CZipCatalog.h"
#include "CFileTestFolder.h"

namespace {

const char* const kHostile = R"PY(
import os, sys, zipfile
root = sys.argv[1]
def make(folder, members):
    os.makedirs(os.path.join(root, folder))
    with zipfile.ZipFile(os.path.join(root, folder, "x.zip"), "w") as z:
        for name, data, method in members:
            info = zipfile.ZipInfo(name)
            info.compress_type = method
            z.writestr(info, data)
S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
make("dotdot", [("fine.txt", b"ok", S), ("../evil.txt", b"evil", S)])
make("nested", [("a/../../evil.txt", b"evil", D)])
make("absolute", [("/tmp/evil-abs.txt", b"evil", S)])
make("backslash", [("..\\evil.txt", b"evil", S)])
make("drive", [("C:/evil.txt", b"evil", S)])
make("dot", [("./x/./y.txt", b"evil", S)])
make("lzma", [("fine.txt", b"ok", S), ("packed.txt", b"p" * 1000, zipfile.ZIP_LZMA)])
# the directory says "abcdef", the local header (what the data reader sees) "../xyz"
make("mismatch", [("abcdef", b"evil", S)])
path = os.path.join(root, "mismatch", "x.zip")
raw = bytearray(open(path, "rb").read())
at = raw.find(b"abcdef")
raw[at:at + 6] = b"../xyz"
open(path, "wb").write(raw)
# a stored member with one byte changed: CRC-32 no longer matches
make("crc", [("good.txt", b"good data\n", S), ("bad.bin", bytes(range(256)) * 40, S)])
path = os.path.join(root, "crc", "x.zip")
raw = bytearray(open(path, "rb").read())
at = raw.find(bytes(range(256)))
raw[at + 1000] ^= 0xFF
open(path, "wb").write(raw)
)PY";

class CFileUnArchive : public CFileTestFolder {
protected:
    // Everything under the test folder except the given folder's contents.
    std::string ListingOutside() {
        return Run("find . -path ./keep -prune -o -print | sort");
    }
    std::string Run(const std::string& command) {
        std::string output;
        const std::string line = "cd '" + mRoot + "' && " + command;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }
};

TEST_F(CFileUnArchive, InfoZipArchiveUnpacksBesideItself) {
    // a.zip holds the folder a: it lands as a, beside the archive.
    ASSERT_EQ(Shell("mkdir -p src/a/inner src/a/empty && head -c 200000 /dev/urandom > src/a/inner/noise.bin"
                    " && seq 1 40000 > src/a/numbers.txt && echo b > src/b.txt && printf '' > src/a/zero"
                    " && cd src && zip -qr ../a.zip a b.txt && zip -q -Z bzip2 ../a.zip a/numbers.txt"
                    " && zip -q -0 ../a.zip b.txt"),
              0);
    CFile archive = At("a.zip");
    EXPECT_TRUE(CFileUtilities::UnArchiveZip(archive));
    EXPECT_EQ(Shell("diff -r src/a a && cmp src/b.txt b.txt"), 0);
    EXPECT_FALSE(PathExists(Path("a.zip.temp")));
    EXPECT_EQ(Run("ls -A | sort | tr '\\n' ' '"), "a a.zip b.txt src ");

    // Again: the items are there now, nothing is overwritten.
    ASSERT_EQ(Shell("echo mine > b.txt"), 0);
    EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
    EXPECT_EQ(ReadAll(Path("b.txt")), "mine\n");
    EXPECT_FALSE(PathExists(Path("a.zip.temp")));
}

TEST_F(CFileUnArchive, DataDescriptorsZip64AndSplitArchives) {
    // Info-ZIP's -fd and zipfile writing to a pipe (it cannot seek back) put
    // data descriptors after the data; the split archive's first member runs
    // over several volumes.
    ASSERT_EQ(Shell("mkdir src && head -c 300000 /dev/urandom > src/r.bin && seq 1 20000 > src/s.txt"
                    " && mkdir z64 split stream dd && cd src"
                    " && zip -q -fz ../z64/x.zip r.bin s.txt && zip -q -s 64k ../split/x.zip r.bin s.txt"
                    " && zip -q -fd ../dd/x.zip r.bin s.txt"
                    " && python3 -c 'import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.stdout.buffer, \"w\", zipfile.ZIP_DEFLATED) as z:\n"
                    "    z.write(\"r.bin\"); z.write(\"s.txt\")' | cat > ../stream/x.zip"),
              0);
    ASSERT_TRUE(PathExists(Path("split/x.z01")));
    ASSERT_EQ(Shell("python3 -c 'import zipfile; assert all(i.flag_bits & 8 for i in "
                    "zipfile.ZipFile(\"stream/x.zip\").infolist())'"),
              0);
    ASSERT_TRUE(PathExists(Path("split/x.z04")));
    for (const char* folder : {"z64", "split", "stream", "dd"}) {
        SCOPED_TRACE(folder);
        CFile archive = At(std::string(folder) + "/x.zip");
        EXPECT_TRUE(CFileUtilities::UnArchiveZip(archive));
        EXPECT_EQ(Shell(std::string("cmp src/r.bin ") + folder + "/r.bin && cmp src/s.txt " + folder + "/s.txt"), 0);
    }
}

TEST_F(CFileUnArchive, NamedMembersOnly) {
    ASSERT_EQ(Shell("mkdir -p src/d/e && echo 1 > src/d/one.txt && echo 2 > src/d/e/two.txt && echo 3 > src/three.txt"
                    " && cd src && zip -qrD ../x.zip d three.txt"),  // -D: no folder entries
              0);
    CFile archive = At("x.zip");
    std::vector<CString> names{CString("d/e/two.txt"), CString("missing.txt"), CString("three.txt")};
    EXPECT_TRUE(CFileUtilities::UnArchiveSpecificFilesFromZip(archive, names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_STREQ(names[0].GetUTF8(), "missing.txt");
    EXPECT_EQ(ReadAll(Path("d/e/two.txt")), "2\n");
    EXPECT_EQ(ReadAll(Path("three.txt")), "3\n");
    EXPECT_FALSE(PathExists(Path("d/one.txt")));
    EXPECT_FALSE(PathExists(Path("x.zip.temp")));

    // A folder the archive only implies brings what is under it.
    std::vector<CString> folder{CString("d")};
    ASSERT_EQ(Shell("rm -r d"), 0);
    EXPECT_TRUE(CFileUtilities::UnArchiveSpecificFilesFromZip(archive, folder));
    EXPECT_TRUE(folder.empty());
    EXPECT_EQ(Shell("diff -r src/d d"), 0);
}

TEST_F(CFileUnArchive, HostileArchivesAreRefusedWhole) {
    ASSERT_EQ(Shell("python3 - \"$PWD\" <<'EOF'\n" + std::string(kHostile) + "\nEOF"), 0);
    const std::string before = ListingOutside();
    for (const char* folder : {"dotdot", "nested", "absolute", "backslash", "drive", "dot", "lzma", "mismatch"}) {
        SCOPED_TRACE(folder);
        CFile archive = At(std::string(folder) + "/x.zip");
        EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
        std::vector<CString> names{CString("fine.txt"), CString("../evil.txt"), CString("abcdef")};
        EXPECT_FALSE(CFileUtilities::UnArchiveSpecificFilesFromZip(archive, names));
        EXPECT_EQ(names.size(), 3u);
    }
    EXPECT_EQ(ListingOutside(), before);
    EXPECT_FALSE(PathExists("/tmp/evil-abs.txt"));
    EXPECT_FALSE(PathExists(Path("evil.txt")));
}

TEST_F(CFileUnArchive, EncryptedMembersAreRefused) {
    ASSERT_EQ(Shell("mkdir enc && echo secret > plain.txt && zip -q -P password enc/x.zip plain.txt"), 0);
    CFile archive = At("enc/x.zip");
    EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
    EXPECT_EQ(Run("ls -A enc"), "x.zip\n");
    CZipCatalog catalog;
    EXPECT_EQ(catalog.Read(Path("enc/x.zip")), -206);
    EXPECT_NE(catalog.GetProblem().find("encrypted"), std::string::npos);
}

TEST_F(CFileUnArchive, MemberWithWrongCrcIsNotPlaced) {
    ASSERT_EQ(Shell("python3 - \"$PWD\" <<'EOF'\n" + std::string(kHostile) + "\nEOF"), 0);
    CFile archive = At("crc/x.zip");
    EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
    EXPECT_EQ(ReadAll(Path("crc/good.txt")), "good data\n");
    EXPECT_FALSE(PathExists(Path("crc/bad.bin")));
    EXPECT_FALSE(PathExists(Path("crc/x.zip.temp")));
}

TEST_F(CFileUnArchive, LinksOutOfTheFolderAreNotFollowed) {
    ASSERT_EQ(Shell("mkdir -p src/data outside keep && echo x > src/data/x.txt && cd src && zip -qr ../keep/x.zip data"
                    " && cd ../keep && ln -s ../outside data"),
              0);
    CFile archive = At("keep/x.zip");
    std::vector<CString> names{CString("data/x.txt")};
    EXPECT_FALSE(CFileUtilities::UnArchiveSpecificFilesFromZip(archive, names));
    EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
    EXPECT_EQ(Run("ls -A outside"), "");
    EXPECT_FALSE(PathExists(Path("keep/x.zip.temp")));
}

TEST_F(CFileUnArchive, TruncatedArchivesFailCleanly) {
    ASSERT_EQ(Shell("mkdir t && seq 1 300 > f.txt && echo g > g.txt && zip -q whole.zip f.txt g.txt"), 0);
    const std::string whole = ReadAll(Path("whole.zip"));
    for (size_t length = 0; length < whole.size(); length += 7) {
        SCOPED_TRACE(length);
        std::ofstream(Path("t/x.zip"), std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        CFile archive = At("t/x.zip");
        EXPECT_FALSE(CFileUtilities::UnArchiveZip(archive));
        EXPECT_EQ(Run("ls -A t"), "x.zip\n");
    }
}

TEST_F(CFileUnArchive, ByteFlipsNeverWriteOutsideTheFolder) {
    ASSERT_EQ(Shell("mkdir t && seq 1 300 > f.txt && echo g > g.txt && zip -q whole.zip f.txt g.txt"), 0);
    const std::string whole = ReadAll(Path("whole.zip"));
    const std::string before = Run("ls -A | sort");
    unsigned seed = 12345;
    for (int i = 0; i < 200; ++i) {
        std::string damaged = whole;
        seed = seed * 1103515245u + 12345u;
        const size_t at = (seed >> 8) % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + ((seed >> 3) % 255)));
        std::ofstream(Path("t/x.zip"), std::ios::binary | std::ios::trunc) << damaged;
        CFile archive = At("t/x.zip");
        CFileUtilities::UnArchiveZip(archive);
        // Only members named as in the archive, with the archive's bytes
        // (their CRC-32 held), and no temporary folder.
        for (const auto& entry : std::filesystem::directory_iterator(Path("t"))) {
            const std::string name = entry.path().filename().string();
            if (name == "x.zip") continue;
            ASSERT_TRUE(name == "f.txt" || name == "g.txt") << "flip at " << at << ": " << name;
            EXPECT_EQ(ReadAll(entry.path().string()), ReadAll(Path(name))) << "flip at " << at;
            std::filesystem::remove(entry.path());
        }
    }
    EXPECT_EQ(Run("ls -A | sort"), before);
}

TEST(CZipCatalog, SafeNames) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},       {"dir/", true},      {"dir/sub/file", true}, {"..a/b..", true},
        {"../a", false},       {"a/..", false},     {"a/../b", false},      {"/etc/passwd", false},
        {"a\\b", false},       {"C:/x", false},     {"", false},            {"a//b", false},
        {"./a", false},        {"/", false},        {"..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CZipCatalog::IsSafeName(c.name), c.safe) << c.name;
}

}  // namespace
