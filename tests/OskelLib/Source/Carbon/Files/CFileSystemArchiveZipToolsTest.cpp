// Zip archives written by Info-ZIP zip (stored, deflated, bzip2, ZIP64, a
// 64 KiB split, a long comment without folder entries, data descriptors from
// a pipe) and by 7-Zip, mounted through the file server: every member's
// bytes must equal what `unzip -p` gives, and its size and date what
// Python's zipfile lists.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileServer.h"
#include "Carbon/Time/CDateTime.h"
#include "../../Targets/Mac/Files/FileHandleTestSupport.h"

using namespace fstest;

namespace {

const char* const kMakeArchives = R"SH(
set -e
cd "$1"
mkdir -p src/levels/deep src/empty
printf 'stored bytes\n' > src/a.txt
python3 - <<'PY'
import random
rng = random.Random(5)
open("src/levels/noise.bin", "wb").write(bytes(rng.getrandbits(8) for _ in range(200000)))
open("src/levels/deep/text.txt", "w").write("lap time " * 4000)
open("src/zero.dat", "wb").write(b"")
PY
touch -d '2019-03-04 05:06:08' src/a.txt src/levels/noise.bin
zip -q -0 -r stored.zip src
zip -q -9 -r deflated.zip src
zip -q -Z bzip2 -r bzip2.zip src
zip -q -fz -r zip64.zip src
zip -q -s 64k -r split.zip src
python3 -c "print('C' * 3000, end='')" > comment.txt
zip -q -D -r -z comment.zip src < comment.txt
zip -q -r - src | cat > streamed.zip
7z a -tzip -bd -bso0 -bsp0 seven.zip src
zip -q -P secret encrypted.zip src/a.txt src/levels/deep/text.txt
python3 - <<'PY'
import struct, zipfile
# One data byte of a stored member flipped; the CRC of a deflated member changed.
for source, target, member, where in [("stored.zip", "flipped.zip", "src/a.txt", "data"),
                                      ("deflated.zip", "badcrc.zip", "src/levels/deep/text.txt", "crc")]:
    raw = bytearray(open(source, "rb").read())
    info = zipfile.ZipFile(source).getinfo(member)
    if where == "data":
        n, e = struct.unpack("<HH", raw[info.header_offset + 26:info.header_offset + 30])
        raw[info.header_offset + 30 + n + e] ^= 0x20
    else:
        name = member.encode()
        at = raw.find(name, raw.find(b"PK\x01\x02")) - 46
        raw[at + 16] ^= 0xFF
    open(target, "wb").write(bytes(raw))
PY
python3 - <<'PY'
import zipfile
for name in ["stored", "deflated", "bzip2", "zip64", "comment", "streamed", "seven"]:
    with zipfile.ZipFile(name + ".zip") as z, open(name + ".list", "w") as out:
        for info in z.infolist():
            if info.is_dir():
                continue
            out.write("%s\t%d\t%04d-%02d-%02d %02d:%02d:%02d\n" % ((info.filename, info.file_size) + info.date_time))
PY
)SH";

class ZipToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sFolder = new TempFolder();
        WriteFile(*sFolder / "make.sh", kMakeArchives);
        sMade = Shell("sh '" + (*sFolder / "make.sh") + "' '" + sFolder->Path() + "' >/dev/null 2>&1") == 0;
    }
    static void TearDownTestSuite() {
        delete sFolder;
        sFolder = nullptr;
    }
    void SetUp() override {
        if (!sMade) GTEST_SKIP() << "zip, 7z or python3 missing";
    }

    struct Member {
        std::string name;
        long long size;
        std::string date;
    };
    static std::vector<Member> Listed(const std::string& list) {
        std::vector<Member> members;
        std::istringstream in(ReadFile(*sFolder / list));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Member m;
            std::string size;
            std::getline(fields, m.name, '\t');
            std::getline(fields, size, '\t');
            std::getline(fields, m.date);
            m.size = std::stoll(size);
            members.push_back(m);
        }
        return members;
    }
    // `unzip -p`, or 7-Zip for split archives, which unzip cannot read (and
    // which zip -s 0 does not always join into a sound archive).
    static std::string Unzip(const std::string& archive, const std::string& member) {
        std::string out;
        const std::string path = *sFolder / archive;
        const std::string command = archive == "split.zip" ? "7z x -so '" + path + "' '" + member + "' 2>/dev/null"
                                                           : "unzip -p '" + path + "' '" + member + "'";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        pclose(pipe);
        return out;
    }
    static std::string ReadMember(const std::string& path, int& status) {
        Handle member(path);
        status = -1;
        if (!member.get()) return "<missing>";
        if (member->OpenFileFork(kCFileDataFork, kCFilePermRead, false) == -1) return "<not opened>";
        std::string bytes(static_cast<std::size_t>(member->GetFileForkSize(kCFileDataFork, true)), '\0');
        long long count = static_cast<long long>(bytes.size());
        status = bytes.empty() ? 0 : member->ReadFileFork(bytes.data(), &count, 0, kCFilePosFromStart);
        member->CloseFileFork(kCFileDataFork);
        bytes.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
        return bytes;
    }
    static std::string DateOf(const std::string& path) {
        Handle member(path);
        if (!member.get()) return "";
        const CDateTime date = member->GetModificationDate();
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(),
                      date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
        return text;
    }

    static TempFolder* sFolder;
    static bool sMade;
};

TempFolder* ZipToolsTest::sFolder = nullptr;
bool ZipToolsTest::sMade = false;

TEST_F(ZipToolsTest, EveryMemberMatchesUnzipAndZipfile) {
    const struct {
        const char* archive;  // mounted, and read by unzip -p (7z for the split one)
        const char* list;     // its members as zipfile lists them
    } cases[] = {{"stored.zip", "stored"},   {"deflated.zip", "deflated"}, {"bzip2.zip", "bzip2"},
                 {"zip64.zip", "zip64"},     {"split.zip", "stored"},      {"comment.zip", "comment"},
                 {"streamed.zip", "streamed"}, {"seven.zip", "seven"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string mountPath = *sFolder / (std::string("mnt-") + c.archive);
        CFile archive(CString((*sFolder / c.archive).c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
        CFURLRef mount = URLFor(mountPath, true);
        ASSERT_NE(CFileServer::GetFileServer()->CreateAndMountArchive(archive, mount), nullptr);
        const std::vector<Member> members = Listed(std::string(c.list) + ".list");
        EXPECT_EQ(members.size(), 4u);
        for (const Member& m : members) {
            int status = 0;
            const std::string bytes = ReadMember(mountPath + "/" + m.name, status);
            EXPECT_EQ(status, 0) << m.name;
            EXPECT_EQ(static_cast<long long>(bytes.size()), m.size) << m.name;
            const std::string expected = Unzip(c.archive, m.name);
            std::size_t differ = 0;
            while (differ < bytes.size() && differ < expected.size() && bytes[differ] == expected[differ]) ++differ;
            EXPECT_TRUE(bytes == expected) << m.name << ": the first difference at byte " << differ;
            EXPECT_EQ(DateOf(mountPath + "/" + m.name), m.date) << m.name;
        }
        CFileServer::GetFileServer()->Unmount(mount);
        CFRelease(mount);
    }
}

TEST_F(ZipToolsTest, EncryptedAndDamagedMembersAreNotSuccesses) {
    struct Mount {
        explicit Mount(const std::string& archive, const std::string& at) : url(URLFor(at, true)) {
            CFile file(CString(archive.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
            mounted = CFileServer::GetFileServer()->CreateAndMountArchive(file, url) != nullptr;
        }
        ~Mount() {
            CFileServer::GetFileServer()->Unmount(url);
            CFRelease(url);
        }
        CFURLRef url;
        bool mounted;
    };
    {
        // zip -P: listed, never opened (its bytes would be cipher text).
        Mount mount(*sFolder / "encrypted.zip", *sFolder / "mnt-encrypted");
        ASSERT_TRUE(mount.mounted);
        Handle member(*sFolder / "mnt-encrypted/src/a.txt");
        ASSERT_NE(member.get(), nullptr);
        EXPECT_EQ(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
        Handle folder(*sFolder / "mnt-encrypted/src", true);
        EXPECT_NE(folder.get(), nullptr);
    }
    const struct {
        const char* archive;
        const char* member;
    } damaged[] = {{"flipped.zip", "src/a.txt"}, {"badcrc.zip", "src/levels/deep/text.txt"}};
    for (const auto& c : damaged) {
        Mount mount(*sFolder / c.archive, *sFolder / (std::string("mnt-") + c.archive));
        ASSERT_TRUE(mount.mounted) << c.archive;
        int status = 0;
        const std::string bytes = ReadMember(*sFolder / (std::string("mnt-") + c.archive + "/" + c.member), status);
        EXPECT_EQ(status, -36) << c.archive;  // the read that completes the member reports the damage
        EXPECT_FALSE(bytes.empty()) << c.archive;
    }
    // Reading a sound member in pieces, and again from the start, passes the check.
    Mount mount(*sFolder / "stored.zip", *sFolder / "mnt-pieces");
    Handle member(*sFolder / "mnt-pieces/src/levels/noise.bin");
    ASSERT_NE(member.get(), nullptr);
    ASSERT_NE(member->OpenFileFork(kCFileDataFork, kCFilePermRead, false), -1);
    for (int pass = 0; pass < 2; ++pass) {
        std::string piece(7000, '\0');
        long long offset = 0;
        int status = 0;
        for (;;) {
            long long count = static_cast<long long>(piece.size());
            status = member->ReadFileFork(piece.data(), &count, offset, kCFilePosFromStart);
            offset += count;
            if (status != 0 || count == 0 || offset >= 200000) break;
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(offset, 200000);
    }
    member->CloseFileFork(kCFileDataFork);
}

}  // namespace
