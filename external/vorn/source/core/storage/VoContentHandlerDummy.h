#pragma once
// Placeholders for content kinds this platform does not have: every file
// operation answers VO_ENOSYS, and the content handlers report nothing
// patched, installed or downloaded. Their constructors hand out one
// process-wide object each and destroy nothing.
// They keep no state: any thread may call them.

#include "core/storage/VoContentHandler.h"

namespace vorn {

class VoContentFileHandlerDummy final : public VoIContentFileHandler {
public:
    VoContentFileHandlerDummy() = default;
    VoContentFileHandlerDummy(const VoContentFileHandlerDummy&) = delete;
    VoContentFileHandlerDummy& operator=(const VoContentFileHandlerDummy&) = delete;

    void setAccess(bool) override {}
    VOerrno initialise() override { return VO_EOK; }
    VOerrno open(const char*, const VoContentID&, VoContentFileHandleRef&, std::uint32_t) override;
    VOerrno read(const VoContentFileHandleRef&, std::uint8_t*, std::uint64_t, std::uint32_t,
                 std::uint32_t*) const override;
    VOerrno cancel(const VoContentFileHandleRef&) const override;
    VOerrno waitForResult(const VoContentFileHandleRef&, VOerrno&, std::uint32_t) const override;
    VOerrno waitForResultOrSignal(const VoContentFileHandleRef&, VOerrno&, const VoSignal**, std::uint32_t,
                                  std::uint32_t&, std::uint32_t) const override;
    VOerrno findFirstEntry(const char*, const VoContentID&, VoContentFindHandleRef&,
                           VoContentDirectoryEntry&) override;
    VOerrno findNextEntry(const VoContentFindHandleRef&, VoContentDirectoryEntry&) const override;
    VOerrno loadLibrary(const char*, const VoContentID&, VoContentLibraryHandleRef&) override;
    std::int64_t getNumTicksSinceLastAccess() const override { return 0; }
};

class VoContentFileHandlerConstructorDummy final : public VoIContentFileHandlerConstructor {
public:
    VOerrno createFileHandler(VoIContentManagerHandlerInterface& manager, VoIContentFileHandler*& out) const override;
    VOerrno destroyFileHandler(VoIContentManagerHandlerInterface&, VoIContentFileHandler*) const override {
        return VO_EOK;
    }
};

class VoDownloadedContentHandlerDummy final : public VoIDownloadedContentHandler {
public:
    VoDownloadedContentHandlerDummy() = default;
    VoDownloadedContentHandlerDummy(const VoDownloadedContentHandlerDummy&) = delete;
    VoDownloadedContentHandlerDummy& operator=(const VoDownloadedContentHandlerDummy&) = delete;

    const char* getRootPath(const VoContentID&) const override { return nullptr; }
    bool hasContentAvailable() const override { return false; }
    std::uint32_t getNumContent() const override { return 0; }
    VOerrno getContentID(std::uint32_t, VoContentID&) const override;
    bool isValidContent(const VoContentID&) const override { return false; }
    VOerrno getContentState(const VoContentID&, std::uint32_t&) const override;
    VOerrno getContentState(std::uint32_t, std::uint32_t&, VoContentID*) const override;
    bool isContentAvailable(const VoContentID&) const override { return false; }
    bool isContentAvailable(std::uint32_t, VoContentID*) const override { return false; }
    bool hasDamagedContent() const override { return false; }
    VOerrno flagContentAsDamaged(const VoContentID&) override;
    VOerrno mountContent(const VoContentID&, bool) override;
    VOerrno unlockMountedContent(const VoContentID&) override;
    VOerrno lockContentList() override;
    VOerrno unlockContentList() override;
    VOerrno initialise() override { return VO_EOK; }
    VOerrno findContent() override;
};

class VoDownloadedContentHandlerConstructorDummy final : public VoIDownloadedContentHandlerConstructor {
public:
    VOerrno createContentHandler(VoIContentManagerHandlerInterface& manager,
                                 VoIDownloadedContentHandler*& out) const override;
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface&, VoIDownloadedContentHandler*) const override {
        return VO_EOK;
    }
};

class VoPatchContentHandlerDummy final : public VoIPatchContentHandler {
public:
    bool isPatched() const override { return false; }
    const char* getRootPath() const override { return nullptr; }
    VOerrno initialise() override { return VO_EOK; }
};

class VoPatchContentHandlerConstructorDummy final : public VoIPatchContentHandlerConstructor {
public:
    VOerrno createContentHandler(VoIContentManagerHandlerInterface& manager,
                                 VoIPatchContentHandler*& out) const override;
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface&, VoIPatchContentHandler*) const override {
        return VO_EOK;
    }
};

class VoInstalledContentHandlerDummy final : public VoIInstalledContentHandler {
public:
    bool isInstalled() const override { return false; }
    bool isInstallRequired() const override { return false; }
    bool isPrepared() const override { return false; }
    const char* getRootPath() const override { return nullptr; }
    VOerrno initialise() override { return VO_EOK; }
    VOerrno prepareToInstallContent(const char*) override;
    VOerrno preInstallContent() override;
    VOerrno installContent() override;
    VOerrno uninstallContent() override;
    VOerrno cancelInstall() override;
    VOerrno cleanup() override;
};

class VoInstalledContentHandlerConstructorDummy final : public VoIInstalledContentHandlerConstructor {
public:
    VOerrno createContentHandler(VoIContentManagerHandlerInterface& manager,
                                 VoIInstalledContentHandler*& out) const override;
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface&, VoIInstalledContentHandler*) const override {
        return VO_EOK;
    }
};

}  // namespace vorn
