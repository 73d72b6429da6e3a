#include "core/storage/VoVolumeSplitterFileReader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoTimer.h"
#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoFileCacheManager.h"
#include "core/storage/VoFileSystem.h"

namespace vorn {

namespace {

constexpr char kPieceFormat[] = ".%03u";
constexpr std::size_t kPieceFormatLength = sizeof kPieceFormat - 1;

VOerrno fail(VOerrno code) { return voErrnoSilent(code); }

}  // namespace

// ---------------------------------------------------------------- volume splitter

VoVolumeSplitterFileReader::VoVolumeSplitterFileReader(VoFileSystem& archive, VoIFileReader& firstReader,
                                                       VoIFileReader& secondReader, std::uint32_t defaultSplitSize)
    : m_archive(&archive), m_partReaders{&firstReader, &secondReader}, m_defaultSplitSize(defaultSplitSize) {}

std::uint32_t VoVolumeSplitterFileReader::splitSize() const {
    const std::uint32_t size = m_archive->getSplitSize();
    return size ? size : m_defaultSplitSize;
}

VOerrno VoVolumeSplitterFileReader::open(const char* path, std::uint32_t flags) {
    if (m_isOpen) return fail(VO_EPERM);
    if (!path) return fail(VO_EINVAL);
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    const std::size_t directoryLength = static_cast<std::size_t>(name - path);
    unsigned volume = 0;
    const unsigned volumes = m_archive->getNumVolumes();
    while (volume < volumes && std::strcmp(m_archive->getVolumeName(volume), name) != 0) ++volume;
    if (volume == volumes) return fail(VO_ENOENT);
    const char* dot = std::strrchr(name, '.');
    const std::size_t stemLength = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    // A cut path would open another file: refuse what does not fit.
    if (directoryLength + stemLength + kPieceFormatLength + 7 >= 260) return fail(VO_ENAMETOOLONG);
    char text[260];
    std::memcpy(text, path, directoryLength);
    text[directoryLength] = 0;
    m_directory = text;
    std::memcpy(text, name, stemLength);
    std::memcpy(text + stemLength, kPieceFormat, kPieceFormatLength + 1);
    m_nameFormat = text;
    m_volume = volume;
    m_openFlags = flags;
    m_isOpen = true;
    m_result = VO_EINPROGRESS;
    return VO_EOK;
}

// The stem is taken as text and only the number is formatted: a volume name
// holding "%" stays a name.
bool VoVolumeSplitterFileReader::piecePath(std::uint64_t piece, VoStringStatic<260u>& path) const {
    if (piece > 0xFFFFFFFFu) return false;
    char number[16];
    std::snprintf(number, sizeof number, kPieceFormat, static_cast<unsigned>(piece));
    const std::size_t stemLength = std::strlen(m_nameFormat.c_str()) - kPieceFormatLength;
    char text[260];
    const std::size_t directoryLength = std::strlen(m_directory.c_str());
    const std::size_t numberLength = std::strlen(number);
    if (directoryLength + stemLength + numberLength >= sizeof text) return false;
    std::memcpy(text, m_directory.c_str(), directoryLength);
    std::memcpy(text + directoryLength, m_nameFormat.c_str(), stemLength);
    std::memcpy(text + directoryLength + stemLength, number, numberLength + 1);
    path = text;
    return true;
}

VOerrno VoVolumeSplitterFileReader::getOpenFileSize(std::uint64_t* size) {
    if (!m_isOpen) return fail(VO_EPERM);
    if (!size) return fail(VO_EINVAL);
    *size = m_archive->getVolumeSize(m_volume);
    return VO_EOK;
}

VOerrno VoVolumeSplitterFileReader::read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                                         std::uint32_t* bytesRead, const VoSignal* abort) {
    if (!m_isOpen) return fail(VO_EPERM);
    if (m_pendingParts) return fail(VO_EBUSY);
    const std::uint64_t split = splitSize();
    const std::uint64_t dataOffset = m_archive->getVolumeDataOffset(m_volume);
    // A read spans at most two pieces, and bytes before the data offset lie
    // in no piece.
    if (!destination || split == 0 || size > split || offset < dataOffset) return fail(VO_EINVAL);
    if (size == 0) {
        if (bytesRead) *bytesRead = 0;
        m_result = VO_EOK;
        return VO_EOK;
    }
    const std::uint64_t base = offset - dataOffset;
    const std::uint64_t firstPiece = base / split;
    const std::uint64_t lastPiece = (base + size - 1) / split;
    struct Part {
        std::uint64_t piece;
        std::uint64_t offset;
        std::uint32_t size;
        std::uint8_t* output;
    } parts[2];
    std::uint32_t count = 1;
    const std::uint64_t within = base % split;
    if (firstPiece == lastPiece) {
        parts[0] = {firstPiece, within, size, destination};
    } else {
        const std::uint32_t second = static_cast<std::uint32_t>(size + within - split);
        parts[0] = {firstPiece, within, size - second, destination};
        parts[1] = {lastPiece, 0, second, destination + (size - second)};
        count = 2;
    }
    VoStringStatic<260u> paths[2];
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!piecePath(parts[i].piece, paths[i])) return fail(VO_ENAMETOOLONG);
    }
    m_bytesRead = bytesRead;
    m_partBytes[0] = m_partBytes[1] = 0;
    m_result = VO_EINPROGRESS;
    for (std::uint32_t i = 0; i < count; ++i) {
        VOerrno error = m_partReaders[i]->open(paths[i].c_str(), m_openFlags);
        if (!error) {
            m_pendingParts = i + 1;
            error = m_partReaders[i]->read(parts[i].output, parts[i].offset, parts[i].size, &m_partBytes[i], abort);
        }
        if (error) {
            // Nothing is left in flight: a piece already started would
            // finish a read that has failed.
            closeParts();
            m_result = error;
            return error;
        }
        m_partSizes[i] = parts[i].size;
    }
    m_pendingParts = count;
    return VO_EOK;
}

void VoVolumeSplitterFileReader::closeParts() const {
    for (std::uint32_t i = 0; i < m_pendingParts; ++i) m_partReaders[i]->close();
    m_pendingParts = 0;
}

VOerrno VoVolumeSplitterFileReader::wait(std::uint32_t timeoutMs) const {
    if (!m_pendingParts) return VO_EOK;
    VoTimer timer;
    for (std::uint32_t i = 0; i < m_pendingParts; ++i) {
        std::uint32_t limit = timeoutMs;
        if (timeoutMs != 0 && timeoutMs != VO_INFINITE) {
            const double spent = timer.getElapsedMilliseconds();
            limit = spent >= timeoutMs ? 0 : static_cast<std::uint32_t>(timeoutMs - spent);
        }
        VOerrno error = limit == 0 ? m_partReaders[i]->poll() : m_partReaders[i]->wait(limit);
        if (error == VO_ETIMEDOUT) return error;
        if (!error) error = m_partReaders[i]->getResult();
        if (error == VO_EINPROGRESS) return fail(VO_ETIMEDOUT);
        if (error) {
            closeParts();
            m_result = error;
            return error;
        }
    }
    // Bytes count only while they run on without a gap: a short first piece
    // ends the data there.
    std::uint32_t total = m_partBytes[0];
    if (m_pendingParts == 2 && m_partBytes[0] == m_partSizes[0]) total += m_partBytes[1];
    if (m_bytesRead) *m_bytesRead = total;
    closeParts();
    m_result = VO_EOK;
    return VO_EOK;
}

VOerrno VoVolumeSplitterFileReader::close() {
    if (!m_isOpen) return fail(VO_EPERM);
    closeParts();
    m_isOpen = false;
    return VO_EOK;
}

VOerrno VoVolumeSplitterFileReader::cancel() {
    if (!m_isOpen) return fail(VO_EPERM);
    if (m_pendingParts) {
        closeParts();
        m_result = VO_ECANCELED;
    }
    return VO_EOK;
}

void VoVolumeSplitterFileReader::setErrorHandlerAbortSignal(const VoSignal* signal) {
    for (std::uint32_t i = 0; i < m_pendingParts; ++i) m_partReaders[i]->setErrorHandlerAbortSignal(signal);
}

const VoSignal* VoVolumeSplitterFileReader::getErrorHandlerAbortSignal() const {
    return m_partReaders[0]->getErrorHandlerAbortSignal();
}

VOerrno VoVolumeSplitterFileReader::cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) {
    if (!m_isOpen || size == 0) return VO_EOK;
    const std::uint64_t split = splitSize();
    const std::uint64_t dataOffset = m_archive->getVolumeDataOffset(m_volume);
    if (split == 0 || offset < dataOffset) return VO_EOK;
    const std::uint64_t first = (offset - dataOffset) / split;
    const std::uint64_t last = (offset - dataOffset + size - 1) / split;
    // A hint touches at most the two pieces a read of the range would.
    for (std::uint64_t piece = first; piece <= last && piece <= first + 1; ++piece) {
        VoStringStatic<260u> path;
        if (piecePath(piece, path)) VoFileCacheManager::getSingleton()->preloadFiles(priority, path.c_str(), false);
    }
    return VO_EOK;
}

void VoVolumeSplitterFileReader::getFileReaders(VoIFileReader* readers[2]) const {
    readers[0] = m_partReaders[0];
    readers[1] = m_partReaders[1];
}

// ---------------------------------------------------------------- split reader

VoSplitFileReader::VoSplitFileReader(VoIAllocPool& pool, VoFileSystem& archive, const char* basePath,
                                     VoContentManager& manager, const VoContentID& contentId,
                                     std::uint32_t openFlags, std::uint32_t defaultSplitSize,
                                     std::uint32_t firstVolume, std::uint32_t lastVolumeBound,
                                     std::uint32_t readerValue)
    : m_pool(pool), m_archive(&archive), m_firstVolume(firstVolume) {
    const std::uint32_t split = archive.getSplitSize();
    m_splitSize = split ? split : defaultSplitSize;
    const std::uint32_t volumes = archive.getNumVolumes();
    // No volumes when the first lies past the archive or the bound.
    std::uint32_t count = 0;
    if (firstVolume < volumes && firstVolume < lastVolumeBound) {
        count = volumes - firstVolume;
        if (lastVolumeBound - firstVolume < count) count = lastVolumeBound - firstVolume;
    }
    if (!count) return;
    void* memory = pool.allocate(sizeof(VoContentFileReader) * count, alignof(VoContentFileReader));
    if (!memory) return;
    m_volumeReaders = static_cast<VoContentFileReader*>(memory);
    for (std::uint32_t i = 0; i < count; ++i) {
        new (&m_volumeReaders[i]) VoContentFileReader(manager, contentId, readerValue);
    }
    m_volumeCount = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        VoStringStatic<260u> path(basePath ? basePath : "");
        const char* name = archive.getVolumeName(firstVolume + i);
        // A path that does not fit is not opened; reads of that volume fail.
        if (name && path.append(name)) m_volumeReaders[i].open(path.c_str(), openFlags);
    }
}

VoSplitFileReader::~VoSplitFileReader() {
    if (!m_volumeReaders) return;
    for (std::uint32_t i = 0; i < m_volumeCount; ++i) m_volumeReaders[i].~VoContentFileReader();
    m_pool.deallocate(m_volumeReaders);
}

VoContentFileReader* VoSplitFileReader::current() const {
    return m_currentVolume >= 0 ? &m_volumeReaders[m_currentVolume] : nullptr;
}

VOerrno VoSplitFileReader::open(const char* name, std::uint32_t) {
    if (!name) return fail(VO_EINVAL);
    const std::size_t length = std::strlen(name);
    if (length < 7) return fail(VO_EINVAL);
    int volume = -1;
    int piece = -1;
    if (std::sscanf(name + length - 7, "%d.%d", &volume, &piece) != 2 || volume < 0 || piece < 0 ||
        static_cast<std::uint32_t>(volume) >= m_volumeCount) {
        return fail(VO_ENOENT);
    }
    m_currentVolume = volume;
    m_partOffset = std::uint64_t{static_cast<std::uint32_t>(piece)} * m_splitSize +
                   m_archive->getVolumeDataOffset(m_firstVolume + static_cast<std::uint32_t>(volume));
    return VO_EOK;
}

VOerrno VoSplitFileReader::getOpenFileSize(std::uint64_t* size) {
    if (!size) return fail(VO_EINVAL);
    *size = m_splitSize;
    return VO_EOK;
}

VOerrno VoSplitFileReader::read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                                std::uint32_t* bytesRead, const VoSignal* abort) {
    VoContentFileReader* reader = current();
    if (!reader) return fail(VO_EPERM);
    // Bytes past the piece belong to the next one.
    if (offset > m_splitSize || size > m_splitSize - offset) return fail(VO_EINVAL);
    return reader->read(destination, m_partOffset + offset, size, bytesRead, abort);
}

VOerrno VoSplitFileReader::wait(std::uint32_t timeoutMs) const {
    const VoContentFileReader* reader = current();
    return reader ? reader->wait(timeoutMs) : fail(VO_EPERM);
}

Tovrash::HANDLE VoSplitFileReader::getWaitableHandle() const {
    const VoContentFileReader* reader = current();
    return reader ? reader->getWaitableHandle() : nullptr;
}

bool VoSplitFileReader::operator==(Tovrash::HANDLE const& handle) const {
    const VoContentFileReader* reader = current();
    return reader && *reader == handle;
}

VOerrno VoSplitFileReader::close() {
    m_currentVolume = -1;
    m_partOffset = 0;
    return VO_EOK;
}

VOerrno VoSplitFileReader::cancel() {
    VoContentFileReader* reader = current();
    return reader ? reader->cancel() : fail(VO_EPERM);
}

VOerrno VoSplitFileReader::getResult() const {
    const VoContentFileReader* reader = current();
    return reader ? reader->getResult() : VO_EPERM;
}

void VoSplitFileReader::setErrorHandlerAbortSignal(const VoSignal* signal) {
    m_abortSignal = signal;
    for (std::uint32_t i = 0; i < m_volumeCount; ++i) m_volumeReaders[i].setErrorHandlerAbortSignal(signal);
}

VOerrno VoSplitFileReader::cache(VoFileCachePriority, std::uint64_t, std::uint32_t) { return fail(VO_EDOOFUS); }

}  // namespace vorn
