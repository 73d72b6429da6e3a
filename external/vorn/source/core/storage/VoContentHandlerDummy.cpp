#include "core/storage/VoContentHandlerDummy.h"

#include <new>

namespace vorn {
namespace {

VOerrno notHere() { return voErrnoSilent(VO_ENOSYS); }

// Handed out by every constructor of its kind and never destroyed: managers
// may be destroyed at exit after any static object.
template <class T>
T& placeholder() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T;
    return *object;
}

}  // namespace

VOerrno VoContentFileHandlerDummy::open(const char*, const VoContentID&, VoContentFileHandleRef&, std::uint32_t) {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::read(const VoContentFileHandleRef&, std::uint8_t*, std::uint64_t, std::uint32_t,
                                        std::uint32_t*) const {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::cancel(const VoContentFileHandleRef&) const { return notHere(); }
VOerrno VoContentFileHandlerDummy::waitForResult(const VoContentFileHandleRef&, VOerrno&, std::uint32_t) const {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::waitForResultOrSignal(const VoContentFileHandleRef&, VOerrno&, const VoSignal**,
                                                         std::uint32_t, std::uint32_t&, std::uint32_t) const {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::findFirstEntry(const char*, const VoContentID&, VoContentFindHandleRef&,
                                                  VoContentDirectoryEntry&) {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::findNextEntry(const VoContentFindHandleRef&, VoContentDirectoryEntry&) const {
    return notHere();
}
VOerrno VoContentFileHandlerDummy::loadLibrary(const char*, const VoContentID&, VoContentLibraryHandleRef&) {
    return notHere();
}

VOerrno VoContentFileHandlerConstructorDummy::createFileHandler(VoIContentManagerHandlerInterface&,
                                                                VoIContentFileHandler*& out) const {
    out = &placeholder<VoContentFileHandlerDummy>();
    return VO_EOK;
}

VOerrno VoDownloadedContentHandlerDummy::getContentID(std::uint32_t, VoContentID&) const { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::getContentState(const VoContentID&, std::uint32_t&) const {
    return notHere();
}
VOerrno VoDownloadedContentHandlerDummy::getContentState(std::uint32_t, std::uint32_t&, VoContentID*) const {
    return notHere();
}
VOerrno VoDownloadedContentHandlerDummy::flagContentAsDamaged(const VoContentID&) { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::mountContent(const VoContentID&, bool) { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::unlockMountedContent(const VoContentID&) { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::lockContentList() { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::unlockContentList() { return notHere(); }
VOerrno VoDownloadedContentHandlerDummy::findContent() { return notHere(); }

VOerrno VoDownloadedContentHandlerConstructorDummy::createContentHandler(VoIContentManagerHandlerInterface&,
                                                                         VoIDownloadedContentHandler*& out) const {
    out = &placeholder<VoDownloadedContentHandlerDummy>();
    return VO_EOK;
}

VOerrno VoPatchContentHandlerConstructorDummy::createContentHandler(VoIContentManagerHandlerInterface&,
                                                                    VoIPatchContentHandler*& out) const {
    out = &placeholder<VoPatchContentHandlerDummy>();
    return VO_EOK;
}

VOerrno VoInstalledContentHandlerDummy::prepareToInstallContent(const char*) { return notHere(); }
VOerrno VoInstalledContentHandlerDummy::preInstallContent() { return notHere(); }
VOerrno VoInstalledContentHandlerDummy::installContent() { return notHere(); }
VOerrno VoInstalledContentHandlerDummy::uninstallContent() { return notHere(); }
VOerrno VoInstalledContentHandlerDummy::cancelInstall() { return notHere(); }
VOerrno VoInstalledContentHandlerDummy::cleanup() { return notHere(); }

VOerrno VoInstalledContentHandlerConstructorDummy::createContentHandler(VoIContentManagerHandlerInterface&,
                                                                        VoIInstalledContentHandler*& out) const {
    out = &placeholder<VoInstalledContentHandlerDummy>();
    return VO_EOK;
}

}  // namespace vorn
