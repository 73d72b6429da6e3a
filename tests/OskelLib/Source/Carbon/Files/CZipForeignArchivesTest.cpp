// Zip archives as other programs leave them, read by both zip readers (the
// mounted archive file system and the unpacker's catalog): member names in
// the DOS code page without the UTF-8 flag, and end records followed by
// stray bytes or carrying a comment length that disagrees. Python's zipfile
// writes the archives at test time and extracts the reference copies.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CZipCatalog.h"
#include "../../Targets/Mac/Files/FileHandleTestSupport.h"

using namespace fstest;

namespace {

const char* const kMakeArchives = R"PY(
import os, struct, sys, zipfile
os.chdir(sys.argv[1])

# Names in code page 437 with the UTF-8 flag clear, as DOS and Windows tools write them.
utf8 = zipfile.ZipInfo._encodeFilenameFlags
zipfile.ZipInfo._encodeFilenameFlags = lambda self: (self.filename.encode("cp437"), self.flag_bits & ~0x800)
os.makedirs("cp437")
with zipfile.ZipFile("cp437/x.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("\u00c4.txt", b"umlaut\n")
    z.writestr("\u00f1/\u00fc.dat", bytes(range(200)))
    z.writestr("\u00e9\u2591.txt", b"e" * 3000)
    z.writestr("plain.txt", b"ascii\n")
zipfile.ZipInfo._encodeFilenameFlags = utf8
raw = open("cp437/x.zip", "rb").read()
assert b"\x8e.txt" in raw and b"\xa4/\x81.dat" in raw and b"\x82\xb0.txt" in raw

# One archive with a comment, then the end record's surroundings changed.
with zipfile.ZipFile("base.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.txt", b"first\n")
    z.writestr("d/b.bin", bytes(range(256)) * 8)
    z.comment = b"hello world"
base = open("base.zip", "rb").read()
end = base.rfind(b"PK\x05\x06")
def variant(name, data):
    os.makedirs(name)
    open(name + "/x.zip", "wb").write(data)
variant("trailing", base + b"\0" * 37 + b"stray")
variant("longer", base[:end + 20] + struct.pack("<H", 200) + base[end + 22:])
variant("shorter", base[:end + 20] + struct.pack("<H", 3) + base[end + 22:])
# A comment holding an end-record signature whose fields point nowhere.
variant("signature", base[:end + 20] + struct.pack("<H", 30) + b"PK\x05\x06" + b"\x07" * 18 + b"tail....")

for name in ["cp437", "trailing", "longer", "shorter"]:
    with zipfile.ZipFile(name + "/x.zip") as z:
        z.extractall("ref/" + name)
        with open("ref/" + name + ".names", "w", encoding="utf-8") as out:
            out.write("".join(n + "\n" for n in z.namelist()))
)PY";

class ZipForeignArchives : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new TempFolder();
        WriteFile(*sFolder / "make.py", kMakeArchives);
        sMade = Shell("python3 '" + (*sFolder / "make.py") + "' '" + sFolder->Path() + "'") == 0;
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sMade); }

    static std::set<std::string> ReferenceNames(const std::string& name) {
        std::set<std::string> names;
        const std::string text = ReadFile(*sFolder / ("ref/" + name + ".names"));
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            names.insert(text.substr(start, end - start));
        return names;
    }

    // Every file member the mount lists, by walking its folders, with its bytes.
    static void Walk(CFileHandle* folder, const std::string& prefix, std::map<std::string, std::string>& out) {
        CFileSystemIterator* iterator = folder->CreateFileIterator();
        if (!iterator) return;
        CFileHandle* entry = nullptr;
        bool isFolder = false;
        while (iterator->Next(entry, isFolder)) {
            const std::string path = prefix + entry->GetFileName().GetUTF8();
            if (isFolder) {
                Walk(entry, path + "/", out);
            } else if (entry->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1) {
                out[path] = "<not opened>";
            } else {
                std::string bytes(static_cast<size_t>(entry->GetFileForkSize(kCFileDataFork, true)), '\0');
                long long count = static_cast<long long>(bytes.size());
                if (!bytes.empty() && entry->ReadFileFork(bytes.data(), &count, 0, kCFilePosFromStart) != 0)
                    bytes = "<not read>";
                entry->CloseFileFork(kCFileDataFork);
                out[path] = bytes;
            }
            entry->Release();
        }
        delete iterator;
    }

    static std::map<std::string, std::string> Mounted(const std::string& name) {
        std::map<std::string, std::string> members;
        const std::string mountPath = *sFolder / ("mnt-" + name);
        CFile archive(CString((*sFolder / (name + "/x.zip")).c_str(), -2, kCFStringEncodingUTF8),
                      kCFURLPOSIXPathStyle);
        CFURLRef mount = URLFor(mountPath, true);
        if (CFileServer::GetFileServer()->CreateAndMountArchive(archive, mount)) {
            Handle root(mountPath, true);
            if (root.get()) Walk(root.get(), "", members);
            CFileServer::GetFileServer()->Unmount(mount);
        }
        CFRelease(mount);
        return members;
    }

    static TempFolder* sFolder;
    static bool sMade;
};

TempFolder* ZipForeignArchives::sFolder = nullptr;
bool ZipForeignArchives::sMade = false;

TEST_F(ZipForeignArchives, BothReadersAgreeWithZipfile) {
    const struct {
        const char* archive;
        const char* reference;  // zipfile's reading; it cannot read the signature case
    } cases[] = {{"cp437", "cp437"},     {"trailing", "trailing"},  {"longer", "longer"},
                 {"shorter", "shorter"}, {"signature", "shorter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::set<std::string> names = ReferenceNames(c.reference);
        ASSERT_FALSE(names.empty());

        CZipCatalog catalog;
        ASSERT_EQ(catalog.Read(*sFolder / (std::string(c.archive) + "/x.zip")), 0) << catalog.GetProblem();
        std::set<std::string> listed;
        for (const CZipCatalogMember& member : catalog.GetMembers()) listed.insert(member.path);
        EXPECT_EQ(listed, names);

        const std::map<std::string, std::string> mounted = Mounted(c.archive);
        ASSERT_EQ(mounted.size(), names.size());
        for (const auto& [path, bytes] : mounted) {
            EXPECT_EQ(names.count(path), 1u) << path;
            EXPECT_TRUE(bytes == ReadFile(*sFolder / ("ref/" + std::string(c.reference) + "/" + path))) << path;
        }

        CFile archive(CString((*sFolder / (std::string(c.archive) + "/x.zip")).c_str(), -2, kCFStringEncodingUTF8),
                      kCFURLPOSIXPathStyle);
        EXPECT_TRUE(CFileUtilities::UnArchiveZip(archive));
        EXPECT_EQ(Shell("diff -r -x x.zip '" + (*sFolder / c.archive) + "' '" + (*sFolder / "ref/") + c.reference +
                        "'"),
                  0);
    }
}

TEST(CZipCatalogNames, StoredNamesAsUTF8) {
    const struct {
        const char* stored;
        const char* utf8;
    } cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"\xC3\x84.txt", "\xC3\x84.txt"},              // UTF-8 already, flag or not
        {"\x8E.txt", "\xC3\x84.txt"},                  // code page 437: 0x8E is Ä
        {"\xA4/\x81.dat", "\xC3\xB1/\xC3\xBC.dat"},    // ñ/ü.dat
        {"\xC3", "\xE2\x94\x9C"},                      // a cut UTF-8 sequence is 437's ├
        {"\xFF\xE0", "\xC2\xA0\xCE\xB1"},              // no-break space, α
    };
    for (const auto& c : cases) EXPECT_EQ(CZipCatalog::NameAsUTF8(c.stored), c.utf8) << c.stored;
    // A NUL stays in the name, where the safety check refuses it.
    const std::string withNul("\x8E\0../x", 7);
    const std::string decoded = CZipCatalog::NameAsUTF8(withNul);
    EXPECT_EQ(decoded, std::string("\xC3\x84\0../x", 8));
    EXPECT_FALSE(CZipCatalog::IsSafeName(decoded));
}

TEST(CZipCatalogEndRecord, SearchFromTheEnd) {
    // An end record for a directory of `size` bytes at `offset`, one volume.
    auto record = [](uint32_t size, uint32_t offset, uint16_t comment) {
        std::string r("PK\x05\x06", 4);
        r += std::string(8, '\0');
        for (uint32_t v : {size, offset})
            for (int i = 0; i < 4; ++i) r += static_cast<char>((v >> (8 * i)) & 0xFF);
        r += static_cast<char>(comment & 0xFF);
        r += static_cast<char>(comment >> 8);
        return r;
    };
    auto find = [](const std::string& tail, uint64_t tailOffset = 100) {
        return CZipCatalog::FindEndRecord(reinterpret_cast<const unsigned char*>(tail.data()), tail.size(),
                                          tailOffset);
    };
    const std::string real = record(40, 60, 0);  // the directory ends at 100, where the record starts
    EXPECT_EQ(find(real), 0);
    EXPECT_EQ(find(real + "stray"), 0);                    // bytes after the record
    EXPECT_EQ(find(record(40, 60, 9) + "abc"), 0);         // a comment length longer than what follows
    EXPECT_EQ(find(record(40, 60, 1) + "abc"), 0);         // and shorter
    EXPECT_EQ(find(record(40, 61, 0)), -1);                // its directory would run into it
    // A signature inside the comment: the record whose comment ends the
    // archive wins over it, and one pointing past itself never counts.
    const std::string fake = record(0, 0, 7);
    EXPECT_EQ(find(record(40, 60, 22 + 3) + fake + "xyz"), 0);
    EXPECT_EQ(find(record(40, 60, 0) + "..." + record(90, 90, 0)), 0);
    EXPECT_EQ(find("no record here at all, not even a short one"), -1);
    EXPECT_EQ(find(real.substr(0, 21)), -1);
    EXPECT_EQ(CZipCatalog::FindEndRecord(nullptr, 0, 0), -1);
}

}  // namespace
