// Start-up inputs damaged one at a time: the memory map, worker map and boot
// data (in the packed disc archive, which overlays the loose files), the disc
// volume, the VFS description, the registry file and the product information.
// Each start must end by itself, name the problem on the porting log or the
// game log, exit with the status the damage deserves, and leave the damaged
// file as it found it (a damaged registry is set aside, not lost).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "TestSupport/Tools.h"
#include "TestSupport/Tzk4Bundle.h"

namespace {

// Finds the deflated copy of a data-root file in the disc volume (the stream
// that inflates to the loose file) and makes it unreadable (zeros: a stored
// block whose length check fails) or malformed (a same-sized text that is no
// XML document, deflated into the same room).
const char* const kPatchVolume = R"PY(
import sys, zlib
root, rel, mode = sys.argv[1:4]
volume = bytearray(open(root + '/disc_000.vol', 'rb').read())
wanted = open(root + '/' + rel, 'rb').read()
for at in range(len(volume)):
    stream = zlib.decompressobj(-15)
    window = bytes(volume[at:at + 262144])
    try:
        if stream.decompress(window) == wanted and stream.eof:
            size = len(window) - len(stream.unused_data)
            break
    except zlib.error:
        pass
else:
    sys.exit('no deflated copy of ' + rel)
if mode == 'unreadable':
    volume[at:at + size] = bytes(size)
else:
    bad = (b'<broken attribute="' + b'x' * len(wanted))[:len(wanted)]
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(bad) + packer.flush()
    assert len(packed) <= size
    volume[at:at + size] = packed + bytes(size - len(packed))
open(root + '/disc_000.vol', 'wb').write(volume)
)PY";

struct Case {
    const char* name;
    bool firstRunBefore;  // a clean start first, so that the registry exists
    // Shell lines run with B (the bundle), R (the data root), H (home), P
    // (the registry file) and PATCH (the volume patcher) set.
    const char* damage;
    int status;
    const char* message;  // on the porting log or the game log
    const char* kept;     // a file whose bytes after the damage...
    const char* keptAs;   // ...this file holds after the run
};

const Case kCases[] = {
    {"memory map missing", false,
     "python3 \"$PATCH\" \"$R\" system/applicationmemorymap64.xml unreadable && "
     "rm \"$R/system/applicationmemorymap64.xml\"",
     1, "[APP] ASSERT: Failed to set up memory maps", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"memory map malformed", false, "python3 \"$PATCH\" \"$R\" system/applicationmemorymap64.xml malformed", 1,
     "[APP] ASSERT: Failed to set up memory maps", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"worker map missing", false,
     "python3 \"$PATCH\" \"$R\" system/workermap.xml unreadable && rm \"$R/system/workermap.xml\"", 1,
     "[APP] ASSERT: Failed to initialise the workers", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"worker map malformed", false, "python3 \"$PATCH\" \"$R\" system/workermap.xml malformed", 1,
     "[APP] ASSERT: Failed to initialise the workers", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"boot data missing", false,
     "python3 \"$PATCH\" \"$R\" system/boot_data.xml unreadable && rm \"$R/system/boot_data.xml\"", 1,
     "[APP] ASSERT: Failed to load the boot data, error was", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"boot data malformed", false, "python3 \"$PATCH\" \"$R\" system/boot_data.xml malformed", 1,
     "[APP] ASSERT: Failed to load the boot data, error was", "$R/disc_000.vol", "$R/disc_000.vol"},
    {"disc volume missing", false, "rm \"$R/disc_000.vol\"", 1,
     "[APP] ASSERT: Failed to initialise the storage system, result was VO_ENOENT: volume \"disc_000.vol\" cannot be "
     "opened",
     nullptr, nullptr},
    {"VFS description missing", false, "rm \"$B/Contents/Resources/vfs-config.xml\"", 1,
     "virtual file system: no vfs-config.xml in the bundle", nullptr, nullptr},
    // The bundle's files are hard links to the build's: replaced, never written.
    {"VFS description malformed", false,
     "rm \"$B/Contents/Resources/vfs-config.xml\" && printf '<vfs><group' > \"$B/Contents/Resources/vfs-config.xml\"", 1,
     "vfs-config.xml does not load", "$B/Contents/Resources/vfs-config.xml", "$B/Contents/Resources/vfs-config.xml"},
    // No registry is a first start: defaults, and a new file at the end.
    {"registry missing", true, "rm \"$P\"", 0, "frames: first frame", nullptr, nullptr},
    {"registry malformed", true, "printf '<?xml version=\"1.0\"?>\\n<registry><key name=\"HKEY_CURRENT_USER\"><value' > \"$P\"",
     0, "does not read: started empty, the file kept as", "$P", "$P.bak"},
    {"product information missing", false, "rm \"$B/Contents/Resources/OskelInfo.json\"", 0,
     "OskelInfo.json does not read: the older sources are read", nullptr, nullptr},
    {"product information malformed", false,
     "rm \"$B/Contents/Resources/OskelInfo.json\" && printf '{\"BuildTag\": [1,' > \"$B/Contents/Resources/OskelInfo.json\"",
     0, "OskelInfo.json is not a JSON object: the older sources are read", "$B/Contents/Resources/OskelInfo.json",
     "$B/Contents/Resources/OskelInfo.json"},
};

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(Tzk4DamagedStart, EachDamagedInputIsNamedAndLosesNothing) {
    const std::string bundle = testsupport::PrivateTzk4Bundle();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char pattern[4096];
        std::snprintf(pattern, sizeof pattern, "%s/tzk4-damaged-XXXXXX", TZ_BUILD_DIR);
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        // Removed on every way out, a failed assertion's included.
        const std::unique_ptr<const std::string, void (*)(const std::string*)> removal(
            &folder, [](const std::string* path) { std::system(("rm -rf '" + *path + "'").c_str()); });
        std::ofstream(folder + "/patch.py") << kPatchVolume;
        // The data root is a real copy: the volume is patched in place.
        const std::string variables =
            "B=" + Quoted(folder + "/tzk4.app") + " R=" + Quoted(folder + "/runtime/StrevantaData") +
            " H=" + Quoted(folder + "/home") + " P=" + Quoted(folder + "/home/.local/share/Oskel/Strevanta/Preferences Data") +
            " PATCH=" + Quoted(folder + "/patch.py") + "\nexport B R H P PATCH\n";
        ASSERT_EQ(std::system(("cp -al " + Quoted(bundle) + " " + Quoted(folder + "/tzk4.app") + " && rm -rf " +
                               Quoted(folder + "/tzk4.app/Contents/Resources/Data") + " && mkdir -p " +
                               Quoted(folder + "/runtime") + " " + Quoted(folder + "/home") + " && cp -r " +
                               Quoted(bundle + "/Contents/Resources/Data") + " " +
                               Quoted(folder + "/runtime/StrevantaData"))
                                  .c_str()),
                  0);
        // Ends by itself after a few frames; a hang is killed after two minutes.
        std::ofstream(folder + "/start.sh")
            << variables << "env OSKEL_RUNTIME_DATA_FOLDER=\"" << folder
            << "/runtime\" HOME=\"$H\" XDG_CONFIG_HOME=\"$H/.config\" XDG_DATA_HOME=\"$H/.local/share\" "
               "TZK4_QUIT_AFTER_FRAMES=30 timeout -k 5 120 \"$B/Contents/MacOS/tzk4\" -noavx -logging -novramcheck "
               "2>&1\necho \"status=$?\"\n";
        std::ofstream(folder + "/damage.sh") << variables << "set -e\n"
                                             << c.damage << "\n"
                                             << (c.kept ? "cp \"" + std::string(c.kept) + "\" \"" + folder + "/kept\"\n"
                                                        : std::string());
        std::ofstream(folder + "/compare.sh") << variables << "cmp \"" << folder << "/kept\" \""
                                              << (c.keptAs ? c.keptAs : "") << "\"\n";
        const std::string logs = folder + "/home/.local/share/Oskel/Strevanta/VFS/Storage/logs";
        bool ok = false;
        if (c.firstRunBefore) {
            const std::string first = testsupport::RunCommand("sh " + Quoted(folder + "/start.sh"));
            ASSERT_NE(first.find("status=0\n"), std::string::npos) << first;
            std::system(("rm -rf " + Quoted(logs)).c_str());
        }
        const std::string damaged = testsupport::RunCommand("sh " + Quoted(folder + "/damage.sh") + " 2>&1", &ok);
        ASSERT_TRUE(ok) << damaged;

        const std::string out = testsupport::RunCommand("sh " + Quoted(folder + "/start.sh"));
        const std::string log = testsupport::RunCommand("cat " + Quoted(logs) + "/Strevanta_* 2>/dev/null");
        EXPECT_NE(out.find("status=" + std::to_string(c.status) + "\n"), std::string::npos) << out << log;
        EXPECT_TRUE(out.find(c.message) != std::string::npos || log.find(c.message) != std::string::npos)
            << c.message << "\n" << out << log;
        if (c.status != 0) EXPECT_EQ(log.find("Finished constructor."), std::string::npos) << log;
        if (c.kept) {
            const std::string same = testsupport::RunCommand("sh " + Quoted(folder + "/compare.sh") + " 2>&1", &ok);
            EXPECT_TRUE(ok) << c.keptAs << ": " << same;
        }
        // A start that went on writes the registry again at its end.
        if (c.status == 0)
            EXPECT_EQ(std::system(("test -s " + Quoted(folder + "/home/.local/share/Oskel/Strevanta/Preferences Data"))
                                      .c_str()),
                      0);
    }
}

}  // namespace
