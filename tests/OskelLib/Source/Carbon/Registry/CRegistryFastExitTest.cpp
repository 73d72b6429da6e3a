#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Registry/CRegistry.h"
#include "OskelLib/Source/System/ForkedChild.h"
#include "System/COskelProcess.h"

namespace {

namespace fs = std::filesystem;

CString U(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }
CFile File(const fs::path& path) { return CFile(U(path.string()), kCFURLPOSIXPathStyle); }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ino_t Inode(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/regstoreXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override { fs::remove_all(mFolder); }
    fs::path mFolder;
};

TEST_F(RegistryStoreTest, FastExitWritesOnlyTheStoresThatChanged) {
    const fs::path changed = mFolder / "changed.xml";
    const fs::path unchanged = mFolder / "unchanged.xml";
    {
        CRegistry seed;
        seed.Open(File(unchanged));
        seed.GetRoot()->CreateSubKey(U("Keep"))->SetInteger(U("A"), 1);
    }
    const ino_t before = Inode(unchanged);
    ASSERT_NE(before, 0u);

    auto result = RunInForkedChild([&] {
        static CRegistry* stores[2] = {new CRegistry, new CRegistry};  // never destroyed: the exit is fast
        stores[0]->Open(File(changed));
        stores[0]->GetRoot()->CreateSubKey(U("Game"))->SetInteger(U("Flushed"), 7);
        stores[0]->Flush();
        {
            std::lock_guard<std::recursive_mutex> hold(stores[0]->GetLock());
            stores[0]->GetRoot()->CreateSubKey(U("Game"))->SetString(U("Late"), U("after flush"));
        }
        stores[1]->Open(File(unchanged));
        COskelProcess::Get().SetTerminateMode(kTerminateFast);
        COskelProcess::Get().Terminate(5);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 5);
    const std::string text = ReadFile(changed);
    EXPECT_NE(text.find("name=\"Flushed\""), std::string::npos) << text;
    EXPECT_NE(text.find(">after flush</value>"), std::string::npos) << "the change since the last flush is kept\n" << text;
    EXPECT_EQ(Inode(unchanged), before) << "an unchanged store is not rewritten";
    EXPECT_FALSE(fs::exists(mFolder / "changed.xml~"));
}

TEST_F(RegistryStoreTest, FlushIfChangedWritesOnceAfterAChange) {
    const fs::path path = mFolder / "reg.xml";
    CRegistry store;
    store.Open(File(path));
    EXPECT_EQ(store.FlushIfChanged(), 0);
    EXPECT_FALSE(fs::exists(path)) << "nothing changed, nothing written";
    store.GetRoot()->SetInteger(U("N"), 3);
    EXPECT_EQ(store.FlushIfChanged(), 0);
    const ino_t written = Inode(path);
    ASSERT_NE(written, 0u);
    EXPECT_EQ(store.FlushIfChanged(), 0);
    EXPECT_EQ(Inode(path), written);

    // A re-opened file counts as unchanged until touched.
    CRegistry again;
    again.Open(File(path));
    EXPECT_EQ(again.FlushIfChanged(), 0);
    EXPECT_EQ(Inode(path), written);
}

// Writers holding the store's lock, flushes and the fast exit's pass over
// all stores at once (run under the thread sanitizer too).
TEST_F(RegistryStoreTest, DirectCallersAndFlushesShareTheStoreLock) {
    const fs::path path = mFolder / "reg.xml";
    CRegistry store;
    store.Open(File(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                {
                    std::lock_guard<std::recursive_mutex> hold(store.GetLock());
                    store.GetRoot()->CreateSubKey(U("T" + std::to_string(t)))->SetInteger(U("V" + std::to_string(i)), i);
                }
                if (i % 10 == 0) store.Flush();
                if (i % 7 == 0) CRegistry::FlushChangedStores();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(store.Close(), 0);
    CRegistry read;
    read.Open(File(path));
    for (int t = 0; t < 6; ++t) {
        CRegistryKey* key = read.GetRoot()->GetSubKey(U("T" + std::to_string(t)));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetValueCount(), 40u);
    }
}

}  // namespace
