#pragma once
// File readers between whole archive volumes and the pieces they may be
// stored in. A volume's bytes from its data offset on are cut into pieces of
// the split size; piece k of dir\name.ext is dir\name.NNN (".%03u"). Bytes
// before the data offset belong to no piece.
// Neither reader locks: each is used by one thread at a time, and the volumes
// of one archive share their base readers, so one read is in flight across
// them.

#include <cstdint>

#include "core/kernel/VoString.h"
#include "core/storage/VoIFileReader.h"

namespace vorn {

class VoContentFileReader;
class VoContentID;
class VoContentManager;
class VoFileSystem;
class VoIAllocPool;

// One whole volume, read from its piece files through two shared base
// readers (the first serves a read's first piece, the second its second).
// The base readers are open only while a read is in flight. Used by one
// thread at a time.
class VoVolumeSplitterFileReader : public VoIFileReader {
public:
    // Neither the archive nor the base readers are owned. The default split
    // size serves when the archive has none.
    VoVolumeSplitterFileReader(VoFileSystem& archive, VoIFileReader& firstReader, VoIFileReader& secondReader,
                               std::uint32_t defaultSplitSize);
    ~VoVolumeSplitterFileReader() override = default;
    VoVolumeSplitterFileReader(const VoVolumeSplitterFileReader&) = delete;
    VoVolumeSplitterFileReader& operator=(const VoVolumeSplitterFileReader&) = delete;

    // Ends the read in flight; VO_ETIMEDOUT leaves it in flight.
    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    bool operator==(Tovrash::HANDLE const&) const override { return false; }

    // The path's file name must be one of the archive's volume names.
    VOerrno open(const char* path, std::uint32_t flags) override;
    VOerrno openUncached(const char* path) override { return open(path, 2); }
    VOerrno getOpenFileSize(std::uint64_t* size) override;
    // A read spans at most two pieces: VO_EINVAL for a length above the
    // split size or an offset before the volume's data offset.
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead,
                 const VoSignal* abort) override;
    VOerrno close() override;
    VOerrno cancel() override;
    VOerrno getResult() const override { return m_result; }
    void setErrorHandlerAbortSignal(const VoSignal* signal) override;
    const VoSignal* getErrorHandlerAbortSignal() const override;
    VOerrno cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) override;

    void getFileReaders(VoIFileReader* readers[2]) const;

    bool isOpen() const { return m_isOpen; }
    std::uint32_t getVolume() const { return m_volume; }
    const char* getNameFormat() const { return m_nameFormat.c_str(); }
    const char* getDirectory() const { return m_directory.c_str(); }

private:
    std::uint32_t splitSize() const;
    // directory + nameFormat filled with piece; false when it does not fit.
    bool piecePath(std::uint64_t piece, VoStringStatic<260u>& path) const;
    void closeParts() const;

    VoFileSystem* m_archive;
    VoIFileReader* m_partReaders[2];
    VoStringStatic<260u> m_nameFormat;
    VoStringStatic<260u> m_directory;
    std::uint32_t m_volume = 0;
    std::uint32_t m_openFlags = 0;
    bool m_isOpen = false;
    mutable std::uint32_t m_pendingParts = 0;
    mutable std::uint32_t m_partBytes[2] = {};
    std::uint32_t m_partSizes[2] = {};
    mutable std::uint32_t* m_bytesRead = nullptr;
    mutable VOerrno m_result = VO_EOK;
    std::uint32_t m_defaultSplitSize;
};

// Piece files read out of whole volume files: one content file reader per
// volume, opened at construction and kept until destruction; open chooses
// the piece by the last seven characters of its name ("VVV.PPP": volume and
// piece number).
class VoSplitFileReader : public VoIFileReader {
public:
    // Volumes firstVolume up to (not including) lastVolumeBound, as far as
    // the archive has them, each opened as basePath + volume name. The
    // archive is not owned.
    VoSplitFileReader(VoIAllocPool& pool, VoFileSystem& archive, const char* basePath, VoContentManager& manager,
                      const VoContentID& contentId, std::uint32_t openFlags, std::uint32_t defaultSplitSize,
                      std::uint32_t firstVolume, std::uint32_t lastVolumeBound, std::uint32_t readerValue);
    ~VoSplitFileReader() override;
    VoSplitFileReader(const VoSplitFileReader&) = delete;
    VoSplitFileReader& operator=(const VoSplitFileReader&) = delete;

    // Without an open piece: wait, cancel and getResult answer VO_EPERM.
    VOerrno wait(std::uint32_t timeoutMs) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override;
    bool operator==(Tovrash::HANDLE const& handle) const override;

    // VO_EINVAL for a name under seven characters, VO_ENOENT for one whose
    // last seven do not name a volume and a piece.
    VOerrno open(const char* name, std::uint32_t flags) override;
    VOerrno openUncached(const char* name) override { return open(name, 2); }
    // The split size, whichever piece is open.
    VOerrno getOpenFileSize(std::uint64_t* size) override;
    VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead,
                 const VoSignal* abort) override;
    VOerrno close() override;
    VOerrno cancel() override;
    VOerrno getResult() const override;
    void setErrorHandlerAbortSignal(const VoSignal* signal) override;
    const VoSignal* getErrorHandlerAbortSignal() const override { return m_abortSignal; }
    // VO_EDOOFUS: pieces are not cached.
    VOerrno cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) override;

    std::uint32_t getVolumeCount() const { return m_volumeCount; }
    std::uint32_t getSplitSize() const { return m_splitSize; }
    std::int32_t getCurrentVolume() const { return m_currentVolume; }
    std::uint64_t getPartOffset() const { return m_partOffset; }

private:
    VoContentFileReader* current() const;

    VoIAllocPool& m_pool;
    VoContentFileReader* m_volumeReaders = nullptr;
    VoFileSystem* m_archive;
    std::uint32_t m_splitSize;
    std::uint32_t m_firstVolume;
    std::uint32_t m_volumeCount = 0;
    std::int32_t m_currentVolume = -1;
    std::uint64_t m_partOffset = 0;
    const VoSignal* m_abortSignal = nullptr;
};

}  // namespace vorn
