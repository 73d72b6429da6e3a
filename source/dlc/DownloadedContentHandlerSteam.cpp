#include "dlc/DownloadedContentHandlerSteam.h"

namespace game {

DownloadedContentHandlerSteam::DownloadedContentHandlerSteam(
    vorn::VoIContentManagerHandlerInterface& handlerInterface,
    const DownloadedContentHandlerConstructorSteam& constructor)
    : VoDownloadedContentHandlerCommon(handlerInterface),
      m_contentFolderName(constructor.getContentFolderName()),
      m_packageTable(static_cast<const std::uint8_t*>(constructor.getPackageTable())),
      m_packageTableSize(constructor.getPackageTableSize()) {}

DownloadedContentHandlerSteam::~DownloadedContentHandlerSteam() = default;

vorn::VOerrno DownloadedContentHandlerSteam::initialise() { return vorn::VO_EOK; }
vorn::VOerrno DownloadedContentHandlerSteam::findContent() { return vorn::VO_EOK; }
vorn::VOerrno DownloadedContentHandlerSteam::findContent(vorn::VoArray<Content::ContentInfo>&) {
    return vorn::VO_EOK;
}
bool DownloadedContentHandlerSteam::isContentSourceUnchanged(const Content::ContentInfo&,
                                                             const Content::ContentInfo&) const {
    return true;
}
vorn::VOerrno DownloadedContentHandlerSteam::getIDs(const vorn::VoContentID&, std::uint32_t&, std::uint32_t&,
                                                    std::uint32_t&) const {
    return vorn::VO_EINVAL;
}
void DownloadedContentHandlerSteam::terminate() { m_terminateSignal.raise(); }
std::uint32_t DownloadedContentHandlerSteam::nameHash(const char*) { return 5381; }
const std::uint8_t* DownloadedContentHandlerSteam::findArchiveRecord(std::uint32_t) const { return nullptr; }
const std::uint8_t* DownloadedContentHandlerSteam::getFileRecord(const std::uint8_t*) const { return nullptr; }

DownloadedContentHandlerConstructorSteam::DownloadedContentHandlerConstructorSteam(const char* contentFolderName,
                                                                                   const void* packageTable,
                                                                                   std::uint64_t packageTableSize)
    : m_contentFolderName(contentFolderName), m_packageTable(packageTable), m_packageTableSize(packageTableSize) {}

vorn::VOerrno DownloadedContentHandlerConstructorSteam::createContentHandler(
    vorn::VoIContentManagerHandlerInterface& manager, vorn::VoIDownloadedContentHandler*& out) const {
    if (m_destroyed) return vorn::VO_EPERM;
    static DownloadedContentHandlerSteam handler(manager, *this);
    m_created = true;
    out = &handler;
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentHandlerConstructorSteam::destroyContentHandler(
    vorn::VoIContentManagerHandlerInterface&, vorn::VoIDownloadedContentHandler*) const {
    m_destroyed = true;
    return vorn::VO_EOK;
}

}  // namespace game
