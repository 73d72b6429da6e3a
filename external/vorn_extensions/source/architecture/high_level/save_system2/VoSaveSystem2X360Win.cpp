#include "architecture/high_level/save_system2/VoSaveSystem2X360Win.h"

#include <chrono>
#include <cstring>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/kernel/VoChecksum.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

using namespace Tovrash;

namespace {

constexpr std::uint32_t kDisplayNameBytes = 256;
constexpr std::uint32_t kChecksumAt = 384;
constexpr std::uint32_t kCountAt = 388;
constexpr std::uint32_t kThumbnailOffsetAt = 256;
constexpr std::uint32_t kThumbnailSizeAt = 260;

std::uint32_t roundUp16(std::uint32_t size) { return (size + 15u) & ~15u; }

// Where the records end and a thumbnail would start.
std::uint32_t thumbnailOffset(std::uint32_t records) { return (12u * records + 407u) & ~15u; }

std::uint32_t get32(const unsigned char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
std::uint16_t get16(const unsigned char* at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
void put32(unsigned char* at, std::uint32_t value) { std::memcpy(at, &value, 4); }
void put16(unsigned char* at, std::uint16_t value) { std::memcpy(at, &value, 2); }

VOerrno fileError(VOerrno fallback = VO_EIO) {
    switch (GetLastError()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return VO_ENOSPC;
        default: return fallback;
    }
}

class FileCloser {
public:
    explicit FileCloser(HANDLE file) : m_file(file) {}
    ~FileCloser() {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    HANDLE m_file;
};

// Reads until `size` bytes or the end of the file.
bool readFully(HANDLE file, unsigned char* into, std::uint32_t size, std::uint32_t& read) {
    read = 0;
    while (read < size) {
        DWORD got = 0;
        if (!ReadFile(file, into + read, size - read, &got, nullptr)) return false;
        if (got == 0) break;
        read += got;
    }
    return true;
}

}  // namespace

VoSaveSystem2X360Win::VoSaveSystem2X360Win(VoIAllocPool& pool, const Transform::VoAESKey& key)
    : m_pool(pool), m_encrypt(&key), m_decrypt(&key) {
    std::memcpy(m_cypherKey, c_cypherKey, c_cypherKeyLength + 1);
    m_workBuffer = static_cast<unsigned char*>(pool.allocate(c_workBufferSize, 16));
    m_fillerState = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}

VoSaveSystem2X360Win::~VoSaveSystem2X360Win() {
    if (m_workBuffer) m_pool.deallocate(m_workBuffer);
}

VOerrno VoSaveSystem2X360Win::setCypherKey(const char* letters) {
    if (!letters || std::strlen(letters) != c_cypherKeyLength) return VO_EINVAL;
    for (std::uint32_t i = 0; i < c_cypherKeyLength; ++i)
        if (letters[i] < 'A' || letters[i] > 'Z') return VO_EINVAL;
    std::memcpy(m_cypherKey, letters, c_cypherKeyLength + 1);
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::mountSave(const char* saveName) {
    if (!saveName || !*saveName) return VO_EINVAL;
    m_mounted = m_saveRoot.c_str();
    if (!m_mounted.append("/") || !m_mounted.append(saveName)) return VO_ENAMETOOLONG;
    return VO_EOK;
}

std::uint32_t VoSaveSystem2X360Win::makeFileKey(const char* name) {
    std::uint32_t h = 5381;
    for (const char* c = name ? name : ""; *c; ++c) {
        char lower = *c;
        if (lower >= 'A' && lower <= 'Z') lower = char(lower - 'A' + 'a');
        h = h * 33 + std::uint32_t(std::int32_t(std::int8_t(lower)));
    }
    return h;
}

VoSaveSystem2X360Win::SecurityInfo VoSaveSystem2X360Win::makeRecord(const char* name, std::uint32_t plainSize) {
    return SecurityInfo{makeFileKey(name), plainSize, voChecksumCRC32Begin()};
}

VoSaveSystem2X360Win::ProgressInfo VoSaveSystem2X360Win::startProgress() {
    return ProgressInfo{0, voChecksumCRC32Begin()};
}

VOerrno VoSaveSystem2X360Win::encodeFileName(const char* name, VoStringStatic<32>& stored) const {
    if (!name || std::strlen(name) >= stored.getCapacity()) return VO_EINVAL;
    char* out = stored.getBuffer();
    std::uint32_t i = 0;
    for (; name[i]; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') c = char('A' + (c - 'A' + (m_cypherKey[i % c_cypherKeyLength] - 'A')) % 26);
        out[i] = c;
    }
    out[i] = 0;
    return VO_EOK;
}

void VoSaveSystem2X360Win::decodeFileName(const char* stored, VoStringStatic<32>& name) const {
    char* out = name.getBuffer();
    std::uint32_t i = 0;
    for (; stored && stored[i] && i + 1 < name.getCapacity(); ++i) {
        char c = stored[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') c = char('A' + (c - 'A' - (m_cypherKey[i % c_cypherKeyLength] - 'A') + 26) % 26);
        out[i] = c;
    }
    out[i] = 0;
}

void VoSaveSystem2X360Win::fill(unsigned char* at, std::uint32_t count) {
    // xorshift64: nothing reads the filler, it only has to vary.
    for (std::uint32_t i = 0; i < count; ++i) {
        m_fillerState ^= m_fillerState << 13;
        m_fillerState ^= m_fillerState >> 7;
        m_fillerState ^= m_fillerState << 17;
        at[i] = static_cast<unsigned char>(m_fillerState >> 24);
    }
}

std::uint32_t VoSaveSystem2X360Win::imageChecksum(const unsigned char* image, std::uint32_t size) {
    std::uint32_t crc = voChecksumCRC32Continue(voChecksumCRC32Begin(), image, kChecksumAt);
    return voChecksumCRC32Continue(crc, image + kCountAt, size - kCountAt);
}

VOerrno VoSaveSystem2X360Win::encipher(const void* input, std::uint32_t size, void* output) {
    std::uint32_t produced = 0;
    if (m_encrypt.setSource(input, size) || m_encrypt.transform(output, size, produced) || produced != size)
        return VO_EDOOFUS;
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::decipher(const void* input, std::uint32_t size, void* output, std::uint32_t outputSize,
                                       std::uint32_t& produced) {
    produced = 0;
    if (size == 0) return VO_EOK;
    if (m_decrypt.setSource(input, size) || m_decrypt.transform(output, outputSize, produced)) return VO_EDOOFUS;
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::buildFileInfoList(SaveSystem::FileInfoList& files) {
    files.clear();
    VoStringStatic<310> pattern(m_mounted.c_str());
    if (!pattern.append("/*")) return VO_ENAMETOOLONG;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No folder yet: nothing listed.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return VO_EOK;
        return VO_EIO;
    }
    bool securityInfo = false;
    VOerrno result = VO_EOK;
    do {
        const char* entry = data.cFileName;
        if (!std::strcmp(entry, ".") || !std::strcmp(entry, "..")) continue;
        bool ascii = true;
        for (const char* c = entry; *c; ++c) ascii = ascii && static_cast<unsigned char>(*c) < 0x80;
        if (!ascii || std::strlen(entry) >= 32) {
            result = VO_EILSEQ;
            break;
        }
        SaveSystem::FileInfo info;
        decodeFileName(entry, info.name);
        // Decoded names are upper case already.
        if (!std::strcmp(info.name.c_str(), c_securityInfoFileName)) {
            securityInfo = true;
            continue;
        }
        info.size = data.nFileSizeLow;
        if ((result = files.pushBack(info))) break;
    } while (FindNextFileA(search, &data));
    FindClose(search);
    if (result) return result;
    return securityInfo ? VO_EOK : VO_EILSEQ;
}

VOerrno VoSaveSystem2X360Win::readSecurityImage(const char* saveFolder, std::uint32_t limit, std::uint32_t& read) {
    read = 0;
    VoStringStatic<32> stored;
    encodeFileName(c_securityInfoFileName, stored);
    VoStringStatic<340> path(saveFolder);
    if (!path.append("/") || !path.append(stored.c_str())) return VO_ENAMETOOLONG;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return VO_EILSEQ;
    FileCloser closer(file);
    if (!readFully(file, m_workBuffer, limit, read)) return VO_EIO;
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::readSecurityInfoFile(SaveSystem::FileInfoList& files, SecurityInfo* records,
                                                   std::uint32_t& sizeRead) {
    if (!m_workBuffer) return VO_ENOMEM;
    const std::uint64_t count = files.size();
    if (count > (c_halfBufferSize - c_headerSize) / sizeof(SecurityInfo)) return VO_EILSEQ;
    const std::uint32_t n = static_cast<std::uint32_t>(count);
    std::uint32_t read = 0;
    if (VOerrno result = readSecurityImage(m_mounted.c_str(), c_halfBufferSize, read)) return result;
    // A cut file is a corrupt save, not a transform fault.
    if (read < thumbnailOffset(n) || read % 16 != 0) return VO_EILSEQ;
    sizeRead = read;
    unsigned char* image = m_workBuffer + c_halfBufferSize;
    std::uint32_t produced = 0;
    if (VOerrno result = decipher(m_workBuffer, read, image, c_halfBufferSize, produced)) return result;
    if (produced != read) return VO_EDOOFUS;
    if (imageChecksum(image, read) != get32(image + kChecksumAt) || get32(image + kCountAt) != n) return VO_EILSEQ;
    std::memcpy(records, image + c_headerSize, sizeof(SecurityInfo) * n);
    for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t key = makeFileKey(files[j].name.c_str());
        std::uint32_t found = j;
        while (found < n && records[found].key != key) ++found;
        if (found == n) return VO_EILSEQ;
        if (found != j) {
            const SecurityInfo swap = records[j];
            records[j] = records[found];
            records[found] = swap;
        }
        files[j].size = records[j].size;
    }
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::readFile(const SecurityInfo& record, ProgressInfo& progress, HANDLE file,
                                       std::uint32_t sizeAsked, void* buffer, std::uint32_t bufferSize,
                                       std::uint32_t& delivered) {
    delivered = 0;
    if (!m_workBuffer) return VO_ENOMEM;
    if (progress.done > record.size || sizeAsked > record.size - progress.done) return VO_EINVAL;
    if (sizeAsked > bufferSize || (sizeAsked && !buffer)) return VO_EINVAL;
    const bool reachesEnd = progress.done + sizeAsked == record.size;
    if (sizeAsked < 16 && !reachesEnd) return VO_EOK;
    auto* out = static_cast<unsigned char*>(buffer);
    const std::uint32_t aligned = sizeAsked & ~15u;
    const std::uint32_t tail = reachesEnd ? sizeAsked - aligned : 0;
    std::uint32_t left = aligned;
    while (left > 0) {
        const std::uint32_t want = left < c_workBufferSize ? left : c_workBufferSize;
        std::uint32_t read = 0;
        if (!readFully(file, m_workBuffer, want, read)) return fileError();
        // A file shorter than its record is corrupt.
        if (read != want) return VO_EILSEQ;
        progress.done += read;
        std::uint32_t produced = 0;
        if (VOerrno result = decipher(m_workBuffer, read, out + delivered, bufferSize - delivered, produced))
            return result;
        delivered += produced;
        left -= read;
    }
    if (tail) {
        std::uint32_t read = 0;
        if (!readFully(file, m_workBuffer, 16, read)) return fileError();
        if (read < 16) return VO_EILSEQ;
        std::uint32_t produced = 0;
        if (VOerrno result = decipher(m_workBuffer, 16, m_workBuffer + 16, 16, produced)) return result;
        std::memcpy(out + delivered, m_workBuffer + 16, tail);
        progress.done += tail;
        delivered += tail;
    }
    progress.checksum = voChecksumCRC32Continue(progress.checksum, out, delivered);
    if (reachesEnd && progress.checksum != record.checksum) return VO_EILSEQ;
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::writeFile(SecurityInfo& record, ProgressInfo& progress, HANDLE file,
                                        std::uint32_t pieceSize, const void* data, std::uint32_t& taken) {
    taken = 0;
    if (!m_workBuffer) return VO_ENOMEM;
    if (progress.done > record.size || pieceSize > record.size - progress.done) return VO_EINVAL;
    if (pieceSize && !data) return VO_EINVAL;
    const bool endsFile = progress.done + pieceSize == record.size;
    if (pieceSize < 16 && !endsFile) return VO_EOK;
    const auto* in = static_cast<const unsigned char*>(data);
    const std::uint32_t aligned = pieceSize & ~15u;
    const std::uint32_t tail = endsFile ? pieceSize - aligned : 0;
    while (taken < aligned) {
        const std::uint32_t chunk = aligned - taken < c_workBufferSize ? aligned - taken : c_workBufferSize;
        if (VOerrno result = encipher(in + taken, chunk, m_workBuffer)) return result;
        progress.done += chunk;
        DWORD written = 0;
        if (!WriteFile(file, m_workBuffer, chunk, &written, nullptr) || written != chunk) return fileError();
        taken += chunk;
    }
    if (tail) {
        std::memcpy(m_workBuffer, in + taken, tail);
        fill(m_workBuffer + tail, 16 - tail);
        if (VOerrno result = encipher(m_workBuffer, 16, m_workBuffer + 16)) return result;
        progress.done += tail;
        DWORD written = 0;
        if (!WriteFile(file, m_workBuffer + 16, 16, &written, nullptr) || written != 16) return fileError();
        taken += tail;
    }
    progress.checksum = voChecksumCRC32Continue(progress.checksum, in, taken);
    record.checksum = progress.checksum;
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::writeSecurityInfoFile(const VoSaveSystem2SaveOp& op, const SecurityInfo* records,
                                                    std::uint32_t count) {
    if (!m_workBuffer) return VO_ENOMEM;
    const VoISaveSystem2DataSerialiser* serialiser = op.m_serialiser;
    unsigned char* image = m_workBuffer;
    fill(image, c_headerSize);
    put32(image + kCountAt, count);
    put32(image + kChecksumAt, voChecksumCRC32Begin());

    VoStringStaticWide<128> displayName;
    if (serialiser) serialiser->getDisplayName(displayName);
    const std::uint32_t units = displayName.getLength() < 127 ? displayName.getLength() : 127;
    std::memcpy(image, displayName.c_str(), units * 2);
    put16(image + units * 2, 0);

    const bool thumbnail = serialiser && !serialiser->useDefaultThumbnail();
    const std::uint64_t recordsEnd = c_headerSize + std::uint64_t(sizeof(SecurityInfo)) * count;
    if (recordsEnd > c_halfBufferSize) return VO_EDOOFUS;
    const std::uint32_t offset = thumbnailOffset(count);
    if (thumbnail && offset >= c_maxThumbnailOffset) return VO_EDOOFUS;
    put16(image + kThumbnailOffsetAt, thumbnail ? std::uint16_t(offset) : 0);
    put16(image + kThumbnailOffsetAt + 2, thumbnail ? std::uint16_t(offset) : 0);

    if (count) std::memcpy(image + c_headerSize, records, sizeof(SecurityInfo) * count);
    std::uint32_t size = roundUp16(static_cast<std::uint32_t>(recordsEnd));
    fill(image + recordsEnd, size - static_cast<std::uint32_t>(recordsEnd));
    if (thumbnail) {
        std::uint32_t thumbnailSize = 0;
        serialiser->getThumbnail(image + offset, c_thumbnailCapacity, thumbnailSize);
        if (thumbnailSize > c_thumbnailCapacity) return VO_EDOOFUS;
        put32(image + kThumbnailSizeAt, thumbnailSize);
        size = offset + roundUp16(thumbnailSize);
        fill(image + offset + thumbnailSize, size - offset - thumbnailSize);
    }
    put32(image + kChecksumAt, imageChecksum(image, size));

    if (VOerrno result = encipher(image, size, m_workBuffer + c_halfBufferSize)) return result;
    VoStringStatic<32> stored;
    encodeFileName(c_securityInfoFileName, stored);
    VoStringStatic<340> path(m_mounted.c_str());
    if (!path.append("/") || !path.append(stored.c_str())) return VO_ENAMETOOLONG;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fileError();
    FileCloser closer(file);
    DWORD written = 0;
    if (!WriteFile(file, m_workBuffer + c_halfBufferSize, size, &written, nullptr) || written != size)
        return fileError();
    return VO_EOK;
}

VOerrno VoSaveSystem2X360Win::readDisplayName(const VoSaveSystem2SaveOp& op, const char* saveName,
                                              VoStringStaticWide<128>& name) {
    name = u"";
    if (!m_workBuffer) return VO_ENOMEM;
    // Cloud saves are read through the remote storage; this reads local ones.
    if (op.m_serialiser && op.m_serialiser->getStoreInCloud()) return VO_EOPNOTSUPP;
    VoStringStatic<300> folder(m_saveRoot.c_str());
    if (!folder.append("/") || !folder.append(saveName ? saveName : "")) return VO_ENAMETOOLONG;
    std::uint32_t read = 0;
    if (VOerrno result = readSecurityImage(folder.c_str(), kChecksumAt, read)) return result;
    if (read < kChecksumAt) return VO_EILSEQ;
    unsigned char* image = m_workBuffer + c_halfBufferSize;
    std::uint32_t produced = 0;
    if (VOerrno result = decipher(m_workBuffer, kChecksumAt, image, kChecksumAt, produced)) return result;
    // Valid UTF-16 up to a terminator inside the 256 bytes.
    char16_t* out = name.getBuffer();
    for (std::uint32_t i = 0; i < kDisplayNameBytes / 2; ++i) {
        const char16_t unit = get16(image + 2 * i);
        if (unit == 0) {
            out[i] = 0;
            return VO_EOK;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) break;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const char16_t low = i + 1 < kDisplayNameBytes / 2 ? get16(image + 2 * (i + 1)) : 0;
            if (low < 0xDC00 || low > 0xDFFF) break;
            out[i] = unit;
            out[++i] = low;
            continue;
        }
        out[i] = unit;
    }
    name = u"";
    return VO_EILSEQ;
}

VOerrno VoSaveSystem2X360Win::readThumbnail(const char* saveName, void* buffer, std::uint32_t bufferSize,
                                            std::uint32_t& size) {
    size = 0;
    if (!m_workBuffer) return VO_ENOMEM;
    VoStringStatic<300> folder(m_saveRoot.c_str());
    if (!folder.append("/") || !folder.append(saveName ? saveName : "")) return VO_ENAMETOOLONG;
    std::uint32_t read = 0;
    if (VOerrno result = readSecurityImage(folder.c_str(), c_halfBufferSize, read)) return result;
    if (read < kChecksumAt) return VO_EILSEQ;
    unsigned char* image = m_workBuffer + c_halfBufferSize;
    std::uint32_t produced = 0;
    if (VOerrno result = decipher(m_workBuffer, kChecksumAt, image, kChecksumAt, produced)) return result;
    const std::uint32_t offset = get16(image + kThumbnailOffsetAt);
    if (offset == 0) return VO_EOK;
    const std::uint32_t thumbnailSize = get32(image + kThumbnailSizeAt);
    if (thumbnailSize > c_thumbnailCapacity) return VO_EILSEQ;
    // The offset and size come from the file: they must lie behind the
    // header, on a block, and inside what was read.
    const std::uint32_t rounded = roundUp16(thumbnailSize);
    if (offset < c_headerSize || offset % 16 != 0 || std::uint64_t(offset) + rounded > read) return VO_EILSEQ;
    if (!buffer || bufferSize < rounded) return VO_ENOBUFS;
    if (VOerrno result = decipher(m_workBuffer + offset, rounded, buffer, bufferSize, produced)) return result;
    if (produced < thumbnailSize) return VO_EILSEQ;
    size = thumbnailSize;
    return VO_EOK;
}

}  // namespace vorn
