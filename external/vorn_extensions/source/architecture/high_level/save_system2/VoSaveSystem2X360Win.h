#pragma once
// The on-disk form of a save: disguised file names, AES-enciphered
// contents padded to whole blocks, and the security-information file that
// lists every file with its plain size and checksum, the display name and
// the thumbnail. All file traffic goes through one 64 KiB work buffer.

#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "architecture/high_level/save_system2/VoSaveSystem2SaveOp.h"
#include "architecture/high_level/save_system2/VoSaveSystem2Types.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/transform/VoAESKey.h"
#include "core/transform/VoTransforms.h"

namespace vorn {

class VoIAllocPool;

class VoSaveSystem2X360Win {
public:
    // Default letters of the name shift; the same for every save.
    static constexpr const char* c_cypherKey = "QXBDRMZTLWK";
    static constexpr std::uint32_t c_cypherKeyLength = 11;
    static constexpr const char* c_securityInfoFileName = "SECUINFO";
    static constexpr std::uint32_t c_workBufferSize = 65536;
    static constexpr std::uint32_t c_halfBufferSize = c_workBufferSize / 2;
    static constexpr std::uint32_t c_thumbnailCapacity = 16384;
    static constexpr std::uint32_t c_maxThumbnailOffset = 16400;
    static constexpr std::uint32_t c_headerSize = 392;

    struct SecurityInfo {
        std::uint32_t key;
        std::uint32_t size;
        std::uint32_t checksum;
    };
    static_assert(sizeof(SecurityInfo) == 12);

    struct ProgressInfo {
        std::uint32_t done = 0;
        std::uint32_t checksum = 0;
    };

    // The work buffer comes from the pool here, once; check isReady.
    VoSaveSystem2X360Win(VoIAllocPool& pool, const Transform::VoAESKey& key);
    ~VoSaveSystem2X360Win();
    VoSaveSystem2X360Win(const VoSaveSystem2X360Win&) = delete;
    VoSaveSystem2X360Win& operator=(const VoSaveSystem2X360Win&) = delete;

    bool isReady() const { return m_workBuffer != nullptr; }
    // Another set of 11 capital letters for the name shift (VO_EINVAL).
    VOerrno setCypherKey(const char* letters);
    const char* getCypherKey() const { return m_cypherKey; }
    // The folder under which every save is a subfolder, and the mounted save.
    void setSaveRoot(const char* folder) { m_saveRoot = folder ? folder : ""; }
    VOerrno mountSave(const char* saveName);
    const char* getMountedFolder() const { return m_mounted.c_str(); }

    // djb2 over the lower-cased name.
    static std::uint32_t makeFileKey(const char* name);
    static SecurityInfo makeRecord(const char* name, std::uint32_t plainSize);
    static ProgressInfo startProgress();
    // Upper-cases and shifts letters; VO_EINVAL when the name does not fit.
    VOerrno encodeFileName(const char* name, VoStringStatic<32>& stored) const;
    void decodeFileName(const char* stored, VoStringStatic<32>& name) const;

    // The files of the mounted folder with decoded names and sizes on disk;
    // VO_EILSEQ for a non-ASCII name or no security-information file.
    VOerrno buildFileInfoList(SaveSystem::FileInfoList& files);
    // One record per listed file, in list order, whose plain size replaces
    // the listed size; VO_EILSEQ for any mismatch.
    VOerrno readSecurityInfoFile(SaveSystem::FileInfoList& files, SecurityInfo* records, std::uint32_t& sizeRead);
    // Delivers `sizeAsked` plain bytes of an open file, checked against its
    // record at the end of the file.
    VOerrno readFile(const SecurityInfo& record, ProgressInfo& progress, Tovrash::HANDLE file, std::uint32_t sizeAsked,
                     void* buffer, std::uint32_t bufferSize, std::uint32_t& delivered);
    // Enciphers and writes a piece; the record's size is the announced plain
    // size and its checksum follows the bytes taken.
    VOerrno writeFile(SecurityInfo& record, ProgressInfo& progress, Tovrash::HANDLE file, std::uint32_t pieceSize,
                      const void* data, std::uint32_t& taken);
    VOerrno writeSecurityInfoFile(const VoSaveSystem2SaveOp& op, const SecurityInfo* records, std::uint32_t count);
    VOerrno readDisplayName(const VoSaveSystem2SaveOp& op, const char* saveName, VoStringStaticWide<128>& name);
    VOerrno readThumbnail(const char* saveName, void* buffer, std::uint32_t bufferSize, std::uint32_t& size);

private:
    void fill(unsigned char* at, std::uint32_t count);
    static std::uint32_t imageChecksum(const unsigned char* image, std::uint32_t size);
    VOerrno encipher(const void* input, std::uint32_t size, void* output);
    VOerrno decipher(const void* input, std::uint32_t size, void* output, std::uint32_t outputSize,
                     std::uint32_t& produced);
    // Opens `saveFolder`/SECUINFO and reads up to `limit` bytes into the
    // first half of the work buffer.
    VOerrno readSecurityImage(const char* saveFolder, std::uint32_t limit, std::uint32_t& read);

    VoIAllocPool& m_pool;
    unsigned char* m_workBuffer = nullptr;
    Transform::VoAESEncrypt<VoTransformSource> m_encrypt;
    Transform::VoAESDecrypt<VoTransformSource> m_decrypt;
    char m_cypherKey[c_cypherKeyLength + 1];
    VoStringStatic<260> m_saveRoot;
    VoStringStatic<300> m_mounted;
    std::uint64_t m_fillerState;
};

}  // namespace vorn
