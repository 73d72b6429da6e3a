#include "Main/COskelMain.h"

#include <cstdio>

#include "Carbon/Files/CFileUtilities.h"
#include "Files/CTovrashDrive.h"
#include "Main/CStartupConfiguration.h"
#include "Text/COskelStrings.h"
#include "VFS/COskelVFS.h"
#include "core/locale/VoLanguageString.h"
#include "VFS/COskelVFSStartup.h"

int COskelMain::sResults[kGameResultCount] = {0, 0, 0};

namespace {
std::vector<std::string>& Arguments() {
    static std::vector<std::string> args;
    return args;
}
}  // namespace

void COskelMain::InitialiseApp(int argc, const char* const* argv) {
    auto& args = Arguments();
    args.clear();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
}

const std::vector<std::string>& COskelMain::GetArguments() { return Arguments(); }

int COskelMain::GetResultCode(FGameResult result) {
    if (result < 0 || result >= kGameResultCount) return 0;
    return sResults[result];
}

void COskelMain::SetResultCode(FGameResult result, int status) {
    if (result < 0 || result >= kGameResultCount) return;
    sResults[result] = status;
}

const char* COskelMain::StartupEndLine() {
    return "tzk4: start-up ends after the memory maps and the worker map: "
           "the game object's other start-up steps are not built yet";
}

namespace {

// The virtual file system from the bundle's "vfs-config.xml"; the game's
// default data are the bundle's resources.
int BuildVirtualFileSystem() {
    VFSStartupFolders folders;
    folders.resources = CFileUtilities::GetBundleResourcesFolder();
    folders.description = folders.resources.GetChild(CString::CreateFromStringLiteral("vfs-config.xml"));
    folders.dataRoot = folders.resources;
    folders.preferences = CFileUtilities::GetPreferencesFolder().GetChild(CString::CreateFromStringLiteral("tzk4"));
    CFileUtilities::CreateFullPath(folders.preferences);
    return COskelVFSStartup::InitialiseVFS(folders);
}

// The porting layer's string tables may override any game string.
const char* GameStringOverride(const char* identifier) {
    return identifier ? COskelStrings::Get()->GetGameStringPtrUTF8(identifier) : nullptr;
}

}  // namespace

int COskelMain::RunApp() {
    vorn::voLanguageStringOverrideSet(&GameStringOverride);
    const int vfs = BuildVirtualFileSystem();
    if (vfs == 0 && COskelVFS::Get()) {
        std::printf("tzk4: virtual file system built from vfs-config.xml; current directory %s\n",
                    Tovrash::CTovrashDrive::GetCurrentDir().GetUTF8());
    } else {
        std::printf("tzk4: no virtual file system (status %d)\n", vfs);
        std::fflush(stdout);
        return GetResultCode(kGameResultFailed);
    }
    // The game object's first steps: its named memory pools, then its
    // threads, worker sets and job chains, from the bundle's data.
    CStartupConfiguration::Build(CFileUtilities::GetBundleResourcesFolder(), stdout);
    std::puts(StartupEndLine());
    std::fflush(stdout);
    CStartupConfiguration::Shutdown();
    COskelVFSStartup::ShutdownVFS();
    vorn::voLanguageStringOverrideSet(nullptr);
    return GetResultCode(kGameResultDidNotStart);
}

int oskel_main(int argc, const char* const* argv) {
    COskelMain::InitialiseApp(argc, argv);
    return COskelMain::RunApp();
}
