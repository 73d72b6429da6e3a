// Between a file reference and the Dizi kit's file: both name one location.

#include "CFileTestFolder.h"

#include "Dizi/NFile.h"

namespace {

class CFileNFileTest : public CFileTestFolder {};

std::string Std(const CString& text) {
    return NString(text).GetString();
}

}  // namespace

TEST_F(CFileNFileTest, RoundTripKeepsTheLocation) {
    ASSERT_EQ(Shell("mkdir 'a folder' && printf one > 'with space.txt' && printf two > 'per%cent%20.txt' && "
                    "printf three > 'colon:name' && printf four > 'été – 日本 😀.txt' && "
                    "printf five > 'q?h#amp&.txt' && printf six > 'a folder/inner'"),
              0);
    const char* names[] = {"a folder", "with space.txt", "per%cent%20.txt", "colon:name",
                           "été – 日本 😀.txt", "q?h#amp&.txt", "a folder/inner", "not there yet"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        CFile reference = At(name);
        ASSERT_TRUE(reference.IsSpecified());

        NFile kitFile = reference;
        ASSERT_TRUE(kitFile.IsValid());
        EXPECT_EQ(kitFile.GetPath().GetString(), Path(name));  // a folder's trailing '/' is dropped
        EXPECT_EQ(kitFile.Exists(), reference.Exists());
        EXPECT_EQ(kitFile.IsDirectory(), reference.DirectoryExists());
        EXPECT_EQ(Std(reference.GetFileName()), kitFile.GetName().GetString());

        CFile back(kitFile);
        ASSERT_TRUE(back.IsSpecified());
        EXPECT_EQ(Std(back.GetFullPath(kCFURLPOSIXPathStyle)), Std(reference.GetFullPath(kCFURLPOSIXPathStyle)));
        EXPECT_EQ(Std(back.GetFullPath(kCFURLHFSPathStyle)), Std(reference.GetFullPath(kCFURLHFSPathStyle)));
        EXPECT_EQ(back == reference, reference.Exists());  // equality asks the disk
        EXPECT_EQ(static_cast<NFile>(back), kitFile);
    }

    // The data read through the reference is the shell's file.
    CFile fromKit(NFile(NString(Path("été – 日本 😀.txt"))));
    ASSERT_NE(fromKit.Open(1, false), -1);
    char buffer[16] = {};
    long long count = sizeof buffer;
    fromKit.ReadData(buffer, &count, 0, 1);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "four");
    fromKit.Close();
}

TEST_F(CFileNFileTest, KitFileMadeThroughTheReferenceIsOnDisk) {
    // A location made with the reference and filled by the kit, and back.
    CFile folder = At("made/by");
    NFile kitFolder = folder;
    ASSERT_EQ(kitFolder.CreateDirectory(), 0);
    EXPECT_TRUE(folder.DirectoryExists());
    EXPECT_EQ(Std(folder.GetFullPath(kCFURLPOSIXPathStyle)), Path("made/by") + "/");

    CFile child = folder.GetChild(CString("note:1 %.txt"));
    EXPECT_EQ(child.CreateNewFile(), 0);
    NFile kitChild = child;
    EXPECT_TRUE(kitChild.IsFile());
    EXPECT_EQ(kitChild, kitFolder.GetChild(NString("note:1 %.txt")));
    EXPECT_TRUE(PathExists(Path("made/by/note:1 %.txt")));
}

TEST_F(CFileNFileTest, NothingNamedOnEitherSide) {
    CFile unspecified;
    NFile kitFile = unspecified;
    EXPECT_FALSE(kitFile.IsValid());

    CFile fromInvalid{NFile()};
    EXPECT_FALSE(fromInvalid.IsSpecified());
    EXPECT_EQ(Std(fromInvalid.GetFullPath(kCFURLPOSIXPathStyle)), "");
    CFile fromEmpty{NFile(NString(""))};
    EXPECT_FALSE(fromEmpty.IsSpecified());

    CFile empty(CString(""), kCFURLPOSIXPathStyle);
    EXPECT_FALSE(static_cast<NFile>(empty).IsValid());
}
