#pragma once
// What the storage tests share: the emulation's install folder (the disc
// content root, "C:\oskel_installdir") and application-data folder (the
// common and personal folders, "C:\oskel_appdata") mapped onto two fresh
// folders; memory maps parsed from text; whole reads through the storage
// manager; and a child process for the tests that build the one content
// manager a process may initialise.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Files/CTovrashLocations.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "TestSupport/Tools.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"

namespace storagetest {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
    std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Runs scripts/vofs-pack; its output goes to the failure message.
inline bool Pack(const std::string& arguments) {
    bool ok = false;
    const std::string said =
        testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR "/scripts/vofs-pack' " + arguments + " 2>&1", &ok);
    if (!ok) ADD_FAILURE() << "vofs-pack " << arguments << ": " << said;
    return ok;
}

// C:\oskel_installdir and C:\oskel_appdata on <temp>/install and
// <temp>/appdata, for the life of the object.
class InstallFolders {
public:
    InstallFolders() {
        char pattern[] = "/tmp/storagetestXXXXXX";
        if (!mkdtemp(pattern)) ADD_FAILURE() << "no temporary folder";
        mRoot = pattern;
        std::system(("mkdir -p '" + install() + "' '" + appData() + "'").c_str());
        using tovrash_test::AddChildren;
        using tovrash_test::Dup;
        auto* tree = static_cast<OskelVFS_VFilesystem_t*>(std::calloc(1, sizeof(OskelVFS_VFilesystem_t)));
        tree->virtualRoot = static_cast<OskelVFS_VFile_t*>(std::calloc(1, sizeof(OskelVFS_VFile_t)));
        tree->virtualRoot->name = Dup("");
        tree->systemRoot = static_cast<OskelVFS_SFile_t*>(std::calloc(1, sizeof(OskelVFS_SFile_t)));
        tree->systemRoot->name = Dup("");
        OskelVFS_VFile_t* drive = AddChildren(tree->virtualRoot, {"C:"});
        OskelVFS_VFile_t* folders = AddChildren(drive, {"oskel_installdir", "oskel_appdata"});
        OskelVFS_SFile_t* node = tree->systemRoot;
        std::string rest = mRoot.substr(1);
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            node = AddChildren(node, {rest.substr(0, slash).c_str()});
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        OskelVFS_SFile_t* real = AddChildren(node, {"install", "appdata"});
        for (int i = 0; i < 2; ++i) {
            folders[i].systemLink = &real[i];
            real[i].virtualLink = &folders[i];
        }
        mVFS = new COskelVFS(tree);
        COskelVFS::Set(mVFS);
        // With a file system set, the shell folders come from its variables.
        Tovrash::CTovrashLocations::InitLocationsFromVFS(
            {{NString("${VrashAppInstall}"), NString("C:\\oskel_installdir")},
             {NString("${VrashAppInstallExe}"), NString("C:\\oskel_installdir\\game_tests.exe")},
             {NString("${VrashUserDataRoaming}"), NString("C:\\oskel_appdata")}},
            *mVFS);
    }
    ~InstallFolders() {
        Tovrash::CTovrashLocations::InitLocationsFromVFS({}, *mVFS);
        COskelVFS::Set(nullptr);
        delete mVFS;
        std::system(("chmod -R u+rwX '" + mRoot + "' && rm -rf '" + mRoot + "'").c_str());
    }
    InstallFolders(const InstallFolders&) = delete;
    InstallFolders& operator=(const InstallFolders&) = delete;

    std::string install() const { return mRoot + "/install"; }
    std::string appData() const { return mRoot + "/appdata"; }
    std::string root() const { return mRoot; }

private:
    std::string mRoot;
    COskelVFS* mVFS = nullptr;
};

// A memory map from its text; the pools live until the process ends.
inline vorn::VoMemoryMapDirectory* ParseMap(const std::string& text, const char* name) {
    vorn::VoXmlTreeFactory::clearCreators();
    vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
    static vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "storage_test_objects", nullptr)};
    static std::vector<vorn::VoMemoryMapDirectory*> kept;  // reachable: not a leak
    auto* map = new vorn::VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, name);
    kept.push_back(map);
    EXPECT_EQ(map->parseDocument(text.data(), text.size()), vorn::VO_EOK) << name;
    return map;
}

// The built-in STORAGE map of the program, as the engine's tests keep it.
inline std::string StorageMapText() {
    return ReadWhole(TZ_SOURCE_DIR "/tests/external/vorn/source/core/memory/fixtures/storageMemoryMap.xml");
}

inline std::string WithoutPool(std::string text, const std::string& pool) {
    const std::size_t at = text.find("<memorypool name='" + pool + "'");
    if (at != std::string::npos) text.erase(at, text.find("/>", at) + 2 - at);
    return text;
}

inline vorn::VOerrno Finish(const vorn::VoStorageOpRef& op) {
    if (!op) return vorn::VO_ENOMEM;
    if (op->wait(20000) != vorn::VO_EOK) return vorn::VO_ETIMEDOUT;
    return op->m_result;
}

// The whole file through the storage manager, or the error it ended with.
inline vorn::VOerrno ReadThrough(vorn::VoStorageManager& storage, const char* path, std::string& out) {
    std::uint64_t size = 0, stored = 0, padded = 0;
    if (vorn::VOerrno code = Finish(storage.getFileSize(path, size, stored, padded, ~0u))) return code;
    std::vector<std::uint8_t> bytes(padded + size + 16);
    vorn::VoBuffer buffer{bytes.data(), bytes.size()};
    vorn::VoStorageOpRef op = storage.read(path, buffer, 0, 0, vorn::VoFilePriority::normal, true, ~0u);
    if (vorn::VOerrno code = Finish(op)) return code;
    out.assign(reinterpret_cast<const char*>(bytes.data()), op->m_byteCount);
    return vorn::VO_EOK;
}

// Runs `body` in a child process of its own (the test alone, run afresh)
// and passes when the child's checks all passed. For tests that build the
// content manager, which one process may initialise only once.
// STORAGE_TEST_IN_PROCESS=1 runs it here instead, to read its failures.
#define STORAGE_IN_CHILD(body)                                                                  \
    do {                                                                                        \
        if (std::getenv("STORAGE_TEST_IN_PROCESS")) {                                           \
            body;                                                                               \
            break;                                                                              \
        }                                                                                       \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                         \
        EXPECT_EXIT(                                                                            \
            {                                                                                   \
                body;                                                                           \
                std::fflush(nullptr);                                                           \
                _exit(::testing::Test::HasFailure() ? 1 : 0);                                   \
            },                                                                                  \
            ::testing::ExitedWithCode(0), "");                                                  \
    } while (0)

}  // namespace storagetest
