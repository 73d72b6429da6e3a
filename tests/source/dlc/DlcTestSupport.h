#pragma once
// A content manager's face for the downloaded-content classes: disc root
// C:\Game, pools from a pool that can be told to fail, downloaded roots by
// content name, and a disc file handler that records its access calls.

#include <cstdint>
#include <map>
#include <string>

#include "core/storage/VoContentHandler.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

namespace dltest {

using namespace vorn;

class AccessRecorder final : public VoIContentFileHandler {
public:
    void setAccess(bool access) override { calls += access ? "+" : "-"; }
    VOerrno initialise() override { return VO_EOK; }
    VOerrno open(const char*, const VoContentID&, VoContentFileHandleRef&, std::uint32_t) override { return VO_ENOSYS; }
    VOerrno read(const VoContentFileHandleRef&, std::uint8_t*, std::uint64_t, std::uint32_t,
                 std::uint32_t*) const override {
        return VO_ENOSYS;
    }
    VOerrno cancel(const VoContentFileHandleRef&) const override { return VO_ENOSYS; }
    VOerrno waitForResult(const VoContentFileHandleRef&, VOerrno&, std::uint32_t) const override { return VO_ENOSYS; }
    VOerrno waitForResultOrSignal(const VoContentFileHandleRef&, VOerrno&, const VoSignal**, std::uint32_t,
                                  std::uint32_t&, std::uint32_t) const override {
        return VO_ENOSYS;
    }
    VOerrno findFirstEntry(const char*, const VoContentID&, VoContentFindHandleRef&,
                           VoContentDirectoryEntry&) override {
        return VO_ENOSYS;
    }
    VOerrno findNextEntry(const VoContentFindHandleRef&, VoContentDirectoryEntry&) const override {
        return VO_ENOSYS;
    }
    VOerrno loadLibrary(const char*, const VoContentID&, VoContentLibraryHandleRef&) override { return VO_ENOSYS; }
    std::int64_t getNumTicksSinceLastAccess() const override { return 42; }

    std::string calls;
};

class FakeContentManager final : public VoIContentManagerHandlerInterface {
public:
    VoIContentFileHandler* getFileHandler(Content::Type kind) const override {
        return kind == Content::Disc || kind == Content::Downloaded ? &access : nullptr;
    }
    VoIDiscContentHandler* getDiscContentHandler() const override { return nullptr; }
    VoIPatchContentHandler* getPatchContentHandler() const override { return nullptr; }
    VoIInstalledContentHandler* getInstalledContentHandler() const override { return nullptr; }
    VoIDownloadedContentHandler* getDownloadedContentHandler() const override { return nullptr; }
    VoIAllocPool* getSystemPool() const override { return &pool; }
    VoIAllocPool* getTemporaryPool() const override { return &pool; }
    VoIAllocPool* getStringPool() const override { return &pool; }
    VoFileErrorHandler* getFileErrorHandler(Content::Type) const override { return nullptr; }
    VoFileErrorHandler* getFileErrorHandler(const VoContentID&) const override { return nullptr; }
    Content::Type getContentType(const VoContentID&) const override { return Content::Downloaded; }
    const char* getContentRootPath(const VoContentID& id) const override { return getDownloadedContentRootPath(id); }
    const char* getDiscContentRootPath() const override { return discRoot.c_str(); }
    const char* getPatchContentRootPath() const override { return nullptr; }
    const char* getInstalledContentRootPath() const override { return nullptr; }
    const char* getDownloadedContentRootPath(const VoContentID& id) const override {
        auto found = roots.find(id.getName());
        return found == roots.end() ? nullptr : found->second.c_str();
    }
    VOerrno getDiscContentID(VoContentID& id) const override {
        id = VoContentID::builtIn(Content::Disc);
        return VO_EOK;
    }
    VOerrno getPatchContentID(VoContentID&) const override { return VO_ENOSYS; }
    VOerrno getInstalledContentID(VoContentID&) const override { return VO_ENOSYS; }
    std::int64_t getNumTicksSinceLastAccess(Content::Type kind) const override { return kind == Content::Disc ? 42 : -1; }
    VOerrno setDirectoryEntryInfo(VoContentDirectoryEntry& entry, const char* directory, const char* name,
                                  char separator, Content::DirectoryEntry::Type type,
                                  std::uint64_t size) const override {
        // The content manager's join: directory, separator, name.
        const std::string path = directory && directory[0] ? std::string(directory) + separator + name : name;
        if (VOerrno result = entry.m_path.resize(path.size() + 1)) return result;
        path.copy(entry.m_path.getBuffer(), path.size());
        entry.m_path.getBuffer()[path.size()] = 0;
        entry.m_name = entry.m_path.getBuffer() + (path.size() - std::string(name).size());
        entry.m_type = type;
        entry.m_size = size;
        return VO_EOK;
    }
    VoContentID createContentID(const char* name) const override { return VoContentID::create(name); }

    mutable vorn::test::FailingPool pool;
    mutable AccessRecorder access;
    std::string discRoot = "C:\\Game";
    std::map<std::string, std::string> roots;
};

}  // namespace dltest
