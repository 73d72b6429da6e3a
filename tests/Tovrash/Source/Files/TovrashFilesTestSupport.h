#pragma once
// Test support for the Win32 file functions: a process-wide virtual file
// system with ghost drive C: and C:\Game mapped onto a real folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "VFS/COskelVFS.h"

namespace tovrash_test {

using namespace Tovrash;

inline std::u16string W(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline char* Dup(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

template <class Node>
inline Node* AddChildren(Node* parent, const std::vector<const char*>& names) {
    parent->children = static_cast<Node*>(std::calloc(names.size(), sizeof(Node)));
    parent->childCount = names.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        Node& child = parent->children[i];
        child.name = Dup(names[i]);
        child.parent = parent;
        // As the builder stores them: system paths count their leading '/',
        // virtual paths start at the drive ("C:" is 2).
        if constexpr (std::is_same_v<Node, OskelVFS_SFile_t>)
            child.pathLength = parent->pathLength + 1 + static_cast<std::int64_t>(std::strlen(names[i]));
        else
            child.pathLength = parent->pathLength + (parent->parent ? 1 : 0) + static_cast<std::int64_t>(std::strlen(names[i]));
    }
    return parent->children;
}

// The process-wide file system for one test: ghost drive C: with C:\Game
// mapped onto a real temporary folder.
class GameVFS {
public:
    // Ghost drives (C: first), with C:\Game mapped onto `gameFolder`.
    explicit GameVFS(const std::string& gameFolder, const std::vector<const char*>& drives = {"C:"}) {
        auto* tree = static_cast<OskelVFS_VFilesystem_t*>(std::calloc(1, sizeof(OskelVFS_VFilesystem_t)));
        tree->virtualRoot = static_cast<OskelVFS_VFile_t*>(std::calloc(1, sizeof(OskelVFS_VFile_t)));
        tree->virtualRoot->name = Dup("");
        tree->systemRoot = static_cast<OskelVFS_SFile_t*>(std::calloc(1, sizeof(OskelVFS_SFile_t)));
        tree->systemRoot->name = Dup("");
        OskelVFS_VFile_t* driveNodes = AddChildren(tree->virtualRoot, drives);
        OskelVFS_VFile_t* game = AddChildren(&driveNodes[0], {"Game"});
        OskelVFS_SFile_t* node = tree->systemRoot;
        std::string rest = gameFolder.substr(1);
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            const std::string part = rest.substr(0, slash);
            node = AddChildren(node, {part.c_str()});
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        game->systemLink = node;
        node->virtualLink = game;
        mVFS = new COskelVFS(tree);
        COskelVFS::Set(mVFS);
    }
    ~GameVFS() {
        COskelVFS::Set(nullptr);
        delete mVFS;
    }
    GameVFS(const GameVFS&) = delete;
    COskelVFS& Get() { return *mVFS; }
    GameVFS& operator=(const GameVFS&) = delete;

private:
    COskelVFS* mVFS;
};

// A fresh temporary folder as C:\Game for each test, drive C current.
class GameFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(COskelVFS::Get(), nullptr);
        CTovrashDrive::ChangeDirectory(CString(u"C:"));
        char pattern[] = "/tmp/w32filesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        chmod(mFolder.c_str(), 0755);
        mVFS = new GameVFS(mFolder);
    }
    void TearDown() override {
        delete mVFS;
        CTovrashDrive::ChangeDirectory(CString(u"C:"));
        const std::string command = "chmod -R u+rwX " + mFolder + " && rm -rf " + mFolder;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string Native(const std::string& name) const { return mFolder + "/" + name; }
    static std::u16string Game(const std::string& name) { return W("C:\\Game\\" + name); }

    void Put(const std::string& name, const std::string& content) const {
        std::ofstream(Native(name), std::ios::binary) << content;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool NativeExists(const std::string& name) const {
        struct stat info {};
        return lstat(Native(name).c_str(), &info) == 0;
    }

    HANDLE Open(const std::string& name, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL,
                DWORD share = 0) {
        return CreateFileW(Game(name).c_str(), access, share, nullptr, disposition, flags, nullptr);
    }

    std::string mFolder;
    GameVFS* mVFS = nullptr;
};

}  // namespace tovrash_test
