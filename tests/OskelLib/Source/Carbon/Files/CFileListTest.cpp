#include "Carbon/Files/CFileList.h"

#include <algorithm>
#include <vector>

#include "CFileTestFolder.h"

namespace {

class CFileListTest : public CFileTestFolder {
protected:
    std::vector<std::string> Names(const CFileList& list) const {
        std::vector<std::string> names;
        for (const CFile& file : list) {
            std::string path = file.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8();
            if (path.size() > 1 && path.back() == '/') path.pop_back();
            names.push_back(path.substr(mRoot.size() + 1));
        }
        return names;
    }
    static long IndexOf(const std::vector<std::string>& names, const std::string& name) {
        auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? -1 : found - names.begin();
    }
};

bool OnlyFiles(const CFile& file, void* context) {
    ++*static_cast<int*>(context);
    return file.FileExists();
}

TEST_F(CFileListTest, RecursiveListPutsAFolderAfterItsContents) {
    ASSERT_EQ(Shell("mkdir -p top/a/deep && printf b > top/a/b.txt && printf c > top/c.txt && printf d > "
                    "top/a/deep/d && ln -s a top/link"),
              0);
    CFileList list(At("top"), true);
    std::vector<std::string> names = Names(list);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"top/a", "top/a/b.txt", "top/a/deep", "top/a/deep/d", "top/c.txt",
                                                "top/link"}));
    EXPECT_LT(IndexOf(names, "top/a/b.txt"), IndexOf(names, "top/a"));
    EXPECT_LT(IndexOf(names, "top/a/deep/d"), IndexOf(names, "top/a/deep"));
    EXPECT_LT(IndexOf(names, "top/a/deep"), IndexOf(names, "top/a"));

    // Not recursive: the folder's own entries, a symbolic link as an entry.
    std::vector<std::string> flat = Names(CFileList(At("top"), false));
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{"top/a", "top/c.txt", "top/link"}));
}

TEST_F(CFileListTest, FilterJudgesEachEntryButFoldersAreStillEntered) {
    ASSERT_EQ(Shell("mkdir -p top/a/deep && printf b > top/a/b.txt && printf c > top/c.txt && printf d > "
                    "top/a/deep/d"),
              0);
    int asked = 0;
    CFileList list(At("top"), true, OnlyFiles, &asked);
    std::vector<std::string> names = Names(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"top/a/b.txt", "top/a/deep/d", "top/c.txt"}));
    EXPECT_EQ(asked, 5);
}

TEST_F(CFileListTest, NothingForMissingFilesAndPlainFiles) {
    ASSERT_EQ(Shell("printf x > plain"), 0);
    EXPECT_TRUE(CFileList(At("missing"), true).empty());
    EXPECT_TRUE(CFileList(At("plain"), true).empty());
    EXPECT_TRUE(CFileList(CFile(), true).empty());

    CFileList list;
    list.AddFile(At("plain"));
    list.AddDirContents(At("missing"), false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.front().FileExists());
}

// Entries are references like any other: each can be opened on its own.
TEST_F(CFileListTest, EntriesOpenIndependently) {
    ASSERT_EQ(Shell("mkdir top && printf one > top/1 && printf two > top/2"), 0);
    CFileList list(At("top"), false);
    ASSERT_EQ(list.size(), 2u);
    for (CFile& entry : list) ASSERT_NE(entry.Open(1, false), -1);
    for (CFile& entry : list) {
        char buffer[3];
        long long count = 3;
        EXPECT_EQ(entry.ReadData(buffer, &count, 0, 1), 0);
        EXPECT_EQ(std::string(buffer, 3), ReadAll(entry.GetFullPath(kCFURLPOSIXPathStyle).GetUTF8()));
        EXPECT_EQ(entry.Close(), 0);
    }
}

}  // namespace
