#pragma once
// Content for tests. The disc handler may be handed out to one manager per
// process only, and only the first manager may initialise, so every test
// program shares one initialised content manager: its downloaded content is
// served by the Win32 file handler from roots that the tests set, and a
// fresh temporary folder is C:\Game for each test, names below it lowered as
// on a real run.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoContentHandlerWin32.h"
#include "core/storage/VoContentManager.h"

namespace tztest {

using namespace vorn;

// Downloaded content by name: a root, whether it is available, and counts of
// the locks taken on it so that tests can see every lock given back.
class TestDownloadedContent final : public VoIDownloadedContentHandler {
public:
    void setRoot(const std::string& name, const std::string& root, bool available = true) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_roots[name] = {root, available};
    }
    int mountLocks() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_mountLocks;
    }
    int listLocks() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_listLocks;
    }
    int findCalls() const { return m_findCalls; }

    const char* getRootPath(const VoContentID& id) const override {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_roots.find(id.getName());
        return found == m_roots.end() ? nullptr : found->second.root.c_str();
    }
    bool hasContentAvailable() const override { return !m_roots.empty(); }
    std::uint32_t getNumContent() const override { return static_cast<std::uint32_t>(m_roots.size()); }
    VOerrno getContentID(std::uint32_t, VoContentID&) const override { return VO_ENOSYS; }
    bool isValidContent(const VoContentID& id) const override { return getRootPath(id) != nullptr; }
    VOerrno getContentState(const VoContentID& id, std::uint32_t& state) const override {
        std::lock_guard<std::mutex> hold(m_lock);
        auto found = m_roots.find(id.getName());
        if (found == m_roots.end()) return voErrnoSilent(VO_ENOENT);
        state = found->second.available ? Content::kStateAvailable : 0;
        return VO_EOK;
    }
    VOerrno getContentState(std::uint32_t, std::uint32_t&, VoContentID*) const override { return VO_ENOSYS; }
    bool isContentAvailable(const VoContentID& id) const override {
        std::uint32_t state = 0;
        return getContentState(id, state) == VO_EOK && state;
    }
    bool isContentAvailable(std::uint32_t, VoContentID*) const override { return false; }
    bool hasDamagedContent() const override { return false; }
    VOerrno flagContentAsDamaged(const VoContentID&) override { return VO_EOK; }
    // The next `count` mounts fail with `code` (a drive that is not ready).
    void failMounts(int count, VOerrno code) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_failingMounts = count;
        m_mountFailure = code;
    }
    VOerrno mountContent(const VoContentID& id, bool lock) override {
        if (!isValidContent(id)) return voErrnoSilent(VO_ENOENT);
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_failingMounts > 0) {
            --m_failingMounts;
            return voErrnoSilent(m_mountFailure);
        }
        if (lock) ++m_mountLocks;
        return VO_EOK;
    }
    VOerrno unlockMountedContent(const VoContentID&) override {
        std::lock_guard<std::mutex> hold(m_lock);
        --m_mountLocks;
        return VO_EOK;
    }
    VOerrno lockContentList() override {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_listLocks;
        return VO_EOK;
    }
    VOerrno unlockContentList() override {
        std::lock_guard<std::mutex> hold(m_lock);
        --m_listLocks;
        return VO_EOK;
    }
    VOerrno initialise() override { return VO_EOK; }
    VOerrno findContent() override {
        ++m_findCalls;
        return VO_EALREADY;  // something a test can recognise
    }

private:
    struct Entry {
        std::string root;
        bool available;
    };
    mutable std::mutex m_lock;
    std::map<std::string, Entry> m_roots;
    int m_mountLocks = 0;
    int m_listLocks = 0;
    int m_findCalls = 0;
    int m_failingMounts = 0;
    VOerrno m_mountFailure = VO_EOK;
};

class TestDownloadedConstructor final : public VoIDownloadedContentHandlerConstructor {
public:
    explicit TestDownloadedConstructor(TestDownloadedContent& content) : m_content(content) {}
    VOerrno createContentHandler(VoIContentManagerHandlerInterface&, VoIDownloadedContentHandler*& out) const override {
        out = &m_content;
        return VO_EOK;
    }
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface&, VoIDownloadedContentHandler*) const override {
        return VO_EOK;
    }

private:
    TestDownloadedContent& m_content;
};

struct SharedContent {
    SharedContent()
        : manager(*VoMemorySystem::getSingleton(), *VoMemorySystem::getSingleton(), *VoMemorySystem::getSingleton()) {
        EXPECT_EQ(manager.setDownloadedContentHandlerConstructor(downloadedConstructor), VO_EOK);
        EXPECT_EQ(manager.setFileHandlerConstructor(Content::Downloaded, fileConstructor), VO_EOK);
        EXPECT_EQ(manager.initialise(), VO_EOK);
        VOerrno result = VO_EDOOFUS;
        EXPECT_EQ(manager.waitForResult(result, VO_INFINITE), VO_EOK);
        EXPECT_EQ(result, VO_EOK);
    }

    // Declared before the manager: it gives its handlers back through them.
    TestDownloadedContent downloaded;
    TestDownloadedConstructor downloadedConstructor{downloaded};
    VoContentFileHandlerConstructorWin32 fileConstructor;
    VoContentManager manager;
};

// Built and initialised on first use; lives until the program ends.
inline SharedContent& sharedContent() {
    static SharedContent content;
    return content;
}

// C:\Game on a fresh temporary folder, lowered below it; content "dlc" (a
// fresh id per test) rooted at C:\Game.
class ContentFolderTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        // Before the test's file system: the disc root is the executable's
        // folder as the real one names it.
        sharedContent();
        GameFolderTest::SetUp();
        mVFS->Get().SetLoweredSubpaths(
            CFile(CString(mFolder.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle), true, true);
        static int serial = 0;
        name = "dlc" + std::to_string(++serial);
        id = VoContentID::create(name.c_str());
        content().downloaded.setRoot(name, "C:\\Game");
    }

    static SharedContent& content() { return sharedContent(); }
    static VoContentManager& manager() { return sharedContent().manager; }

    void write(const std::string& path, const std::string& bytes) const {
        const std::string native = Native(path);
        const std::string folder = native.substr(0, native.rfind('/'));
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::ofstream(native, std::ios::binary) << bytes;
    }

    std::string name;
    VoContentID id;
};

}  // namespace tztest
