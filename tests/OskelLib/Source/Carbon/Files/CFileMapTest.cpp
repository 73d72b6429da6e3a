#include "Carbon/Files/CFileMap.h"

#include <cstring>

#include "CFileTestFolder.h"

namespace {

class CFileMapTest : public CFileTestFolder, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        CFileTestFolder::SetUp();
        // Three pages and a bit, written by another tool.
        ASSERT_EQ(Shell("head -c 12411 /dev/urandom > blob && mkdir folder"), 0);
        mBytes = ReadAll(Path("blob"));
        ASSERT_EQ(mBytes.size(), 12411u);
    }
    std::string mBytes;
};

TEST_P(CFileMapTest, PagesShowTheFileBytes) {
    CFileMap map(GetParam());
    ASSERT_EQ(map.Open(At("blob"), 2), 0);
    void* whole = map.Map(0, 0, 2);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole, mBytes.data(), mBytes.size()), 0);
    void* part = map.Map(4096, 100, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::memcmp(part, mBytes.data() + 4096, 100), 0);
    // Private pages may be written without touching the file.
    static_cast<unsigned char*>(part)[0] ^= 0xFF;
    map.Unmap(part);
    map.Unmap(mBytes.data());   // never handed out: ignored
    map.Close();
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(ReadAll(Path("blob")), mBytes);
}

TEST_P(CFileMapTest, OpenNeedsAnExistingPlainFile) {
    CFileMap map(GetParam());
    EXPECT_EQ(map.Open(At("folder"), 2), -43);
    EXPECT_EQ(map.Open(At("missing"), 2), -43);
    EXPECT_EQ(map.Open(CFile(), 2), -43);
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(map.Map(0, 10, 2), nullptr);
}

// The map opens its own data: the caller's reference stays closed and can be
// opened independently.
TEST_P(CFileMapTest, LeavesTheCallersReferenceAlone) {
    CFile file = At("blob");
    CFileMap map(GetParam());
    ASSERT_EQ(map.Open(file, 2), 0);
    EXPECT_FALSE(file.IsOpen());
    ASSERT_NE(file.Open(1, false), -1);
    ASSERT_NE(map.Map(0, 0, 2), nullptr);
    EXPECT_EQ(file.Close(), 0);
    // A second Open gives back the earlier pages and opens afresh.
    ASSERT_EQ(map.Open(file, 2), 0);
    EXPECT_NE(map.Map(0, 16, 2), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MappedAndBuffered, CFileMapTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Mapped" : "Buffered";
                         });

// Length 0 asks for the whole size from the offset: the read stops at the end
// of the file with success, and the rest of the page is zero.
class CFileMapBufferTest : public CFileTestFolder {};

TEST_F(CFileMapBufferTest, MapPastTheEndReadsWhatThereIs) {
    ASSERT_EQ(Shell("head -c 300 /dev/urandom > blob"), 0);
    std::string bytes = ReadAll(Path("blob"));
    CFileMap map(false);
    ASSERT_EQ(map.Open(At("blob"), 2), 0);
    auto* page = static_cast<unsigned char*>(map.Map(100, 0, 2));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::memcmp(page, bytes.data() + 100, 200), 0);
    for (int i = 200; i < 300; ++i) ASSERT_EQ(page[i], 0) << i;
    // Entirely past the end: the read fails and no page is handed out.
    EXPECT_EQ(map.Map(400, 10, 2), nullptr);
}

}  // namespace
