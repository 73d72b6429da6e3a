#pragma once
// A temporary folder and a virtual file system built from the fixture
// description with ${Root} set to that folder.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "Carbon/Text/CString.h"
#include "VFS/COskelVFS.h"
#include "VFS/COskelVFSXMLBuilder.h"

namespace vfstest {

inline CString Wide(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

inline CFile PosixFile(const std::string& path) { return CFile(Wide(path), kCFURLPOSIXPathStyle); }

inline std::string FixturePath(const char* name) {
    return std::string(TZ_SOURCE_DIR) + "/tests/OskelLib/Source/VFS/Fixtures/" + name;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bool IsPlainFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/vfstestXXXXXX";
        if (mkdtemp(pattern)) mPath = pattern;
    }
    ~TemporaryFolder() {
        if (!mPath.empty()) {
            const std::string command = "rm -rf '" + mPath + "'";
            if (std::system(command.c_str()) != 0) {
            }
        }
    }
    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& relative) const { return mPath + "/" + relative; }
    void MakeFolder(const std::string& relative) const {
        const std::string command = "mkdir -p '" + mPath + "/" + relative + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

private:
    std::string mPath;
};

// The fixture description loaded with the given sku, built into a file system.
class FixtureVFS {
public:
    explicit FixtureVFS(const TemporaryFolder& root, const char* sku = "retail") {
        root.MakeFolder("GameData");
        mBuilder.SetValue(NString("${Root}"), NString(root.Path()));
        COskelVFSXMLBuilder::StringMap conditions{{NString("sku"), NString(sku)}};
        mLoadStatus = mBuilder.Load(PosixFile(FixturePath("vfs-config.xml")), conditions);
        if (mLoadStatus == 0) mVFS.reset(COskelVFS::Create(mBuilder));
    }
    int LoadStatus() const { return mLoadStatus; }
    COskelVFS& VFS() { return *mVFS; }
    COskelVFS* Get() { return mVFS.get(); }
    COskelVFSXMLBuilder& Builder() { return mBuilder; }

private:
    COskelVFSXMLBuilder mBuilder;
    std::unique_ptr<COskelVFS> mVFS;
    int mLoadStatus = -1;
};

}  // namespace vfstest
