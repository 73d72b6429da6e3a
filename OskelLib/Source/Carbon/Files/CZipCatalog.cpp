#include "Carbon/Files/CZipCatalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "Carbon/Files/CFileServer.h"
#include "Carbon/Files/CFileTypes.h"
#include "CoreFoundation/CFString.h"

namespace {

constexpr int kBadFormat = -206;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kLocatorSignature = 0x07064B50;
constexpr uint32_t kEnd64Signature = 0x06064B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagStrongEncryption = 0x0040;
constexpr size_t kEndSize = 22;

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const unsigned char* p) { return Get16(p) | (static_cast<uint32_t>(Get16(p + 2)) << 16); }
uint64_t Get64(const unsigned char* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }

// The volumes of an archive: data.z01, data.z02, ... then data.zip itself
// as the last. Reads run on from one volume into the next.
class Volumes {
public:
    ~Volumes() {
        for (const Volume& volume : mVolumes) close(volume.fd);
    }
    int Open(const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return CFileServer::PosixToStatus(-1, errno);
        struct stat info;
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            return kFileIOErr;
        }
        mVolumes.push_back(Volume{fd, static_cast<uint64_t>(info.st_size)});
        return 0;
    }
    // The archive is opened first; its earlier volumes are put in front.
    int OpenEarlier(const std::string& archivePath, unsigned lastDisk) {
        if (lastDisk == 0) return 0;
        if (archivePath.size() < 2 || lastDisk > 99) return kFileNotFoundErr;
        std::vector<Volume> all;
        for (unsigned i = 1; i <= lastDisk; ++i) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%02u", i);
            const std::string path = archivePath.substr(0, archivePath.size() - 2) + suffix;
            const int status = Open(path);
            if (status != 0) return status;
            all.push_back(mVolumes.back());
            mVolumes.pop_back();
        }
        all.push_back(mVolumes.front());
        mVolumes = all;
        return 0;
    }
    uint64_t Size(unsigned disk) const { return disk < mVolumes.size() ? mVolumes[disk].size : 0; }
    bool Has(unsigned disk) const { return disk < mVolumes.size(); }
    // Bytes from `offset` of volume `disk` to the end of the last volume.
    uint64_t BytesFrom(unsigned disk, uint64_t offset) const {
        uint64_t total = 0;
        for (size_t i = disk; i < mVolumes.size(); ++i) total += mVolumes[i].size;
        return offset <= total ? total - offset : 0;
    }
    // Exactly `size` bytes from `offset` of volume `disk`, running on into the next.
    bool Read(unsigned disk, uint64_t offset, void* buffer, size_t size) const {
        auto* out = static_cast<unsigned char*>(buffer);
        while (size > 0) {
            if (disk >= mVolumes.size()) return false;
            const Volume& volume = mVolumes[disk];
            if (offset >= volume.size) {
                offset -= volume.size;
                ++disk;
                continue;
            }
            const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, volume.size - offset));
            const ssize_t n = pread(volume.fd, out, piece, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n;
            size -= static_cast<size_t>(n);
            offset += static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    struct Volume {
        int fd;
        uint64_t size;
    };
    std::vector<Volume> mVolumes;
};

std::string Printable(const std::string& name) {
    std::string shown;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace

bool CZipCatalog::IsSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    // "C:" at the start is a drive on the systems that write such archives.
    if (name.size() >= 2 && name[1] == ':') return false;
    std::string path = name;
    if (path.back() == '/') path.pop_back();  // a folder's mark
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string component = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string CZipCatalog::NameAsUTF8(const std::string& stored) {
    bool ascii = true;
    for (unsigned char c : stored)
        if (c >= 0x80) ascii = false;
    if (ascii) return stored;
    const auto* bytes = reinterpret_cast<const UInt8*>(stored.data());
    const auto length = static_cast<CFIndex>(stored.size());
    if (CFStringRef utf8 = CFStringCreateWithBytes(nullptr, bytes, length, kCFStringEncodingUTF8, false)) {
        CFRelease(utf8);
        return stored;
    }
    CFStringRef text = CFStringCreateWithBytes(nullptr, bytes, length, kCFStringEncodingDOSLatinUS, false);
    if (!text) return stored;
    const CFRange all = CFRangeMake(0, CFStringGetLength(text));
    CFIndex needed = 0;
    CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed);
    std::string name(static_cast<size_t>(needed), '\0');
    CFStringGetBytes(text, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(name.data()), needed,
                     &needed);
    CFRelease(text);
    name.resize(static_cast<size_t>(needed));
    return name;
}

long CZipCatalog::FindEndRecord(const unsigned char* tail, size_t size, uint64_t tailOffset) {
    if (!tail || size < kEndSize) return -1;
    long last = -1;
    for (long at = static_cast<long>(size - kEndSize); at >= 0; --at) {
        const unsigned char* p = tail + at;
        if (Get32(p) != kEndSignature) continue;
        const uint32_t directorySize = Get32(p + 12);
        const uint32_t directoryOffset = Get32(p + 16);
        const bool oneVolume = Get16(p + 4) == Get16(p + 6);
        const bool wide = directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF;  // in the ZIP64 record
        if (oneVolume && !wide &&
            static_cast<uint64_t>(directoryOffset) + directorySize > tailOffset + static_cast<uint64_t>(at))
            continue;
        if (static_cast<size_t>(at) + kEndSize + Get16(p + 20) == size) return at;
        if (last < 0) last = at;
    }
    return last;
}

int CZipCatalog::Refuse(const std::string& why) {
    mProblem = why;
    mMembers.clear();
    return kBadFormat;
}

int CZipCatalog::Read(const std::string& archivePath) {
    mMembers.clear();
    mProblem.clear();
    Volumes volumes;
    int status = volumes.Open(archivePath);
    if (status != 0) return status;

    const uint64_t archiveSize = volumes.Size(0);
    const size_t window = static_cast<size_t>(std::min<uint64_t>(archiveSize, kEndSize + 65535));
    std::vector<unsigned char> tail(window);
    if (window < kEndSize || !volumes.Read(0, archiveSize - window, tail.data(), window))
        return Refuse("no end of central directory record");
    const long at = FindEndRecord(tail.data(), window, archiveSize - window);
    if (at < 0) return Refuse("no end of central directory record");
    const unsigned char* end = tail.data() + at;
    uint32_t lastDisk = Get16(end + 4);
    uint32_t directoryDisk = Get16(end + 6);
    uint64_t count = Get16(end + 10);
    uint64_t directorySize = Get32(end + 12);
    uint64_t directoryOffset = Get32(end + 16);

    const uint64_t endOffset = archiveSize - window + static_cast<uint64_t>(at);
    unsigned char locator[20];
    if (endOffset >= 20 && volumes.Read(0, endOffset - 20, locator, 20) && Get32(locator) == kLocatorSignature) {
        const uint64_t recordOffset = Get64(locator + 8);
        unsigned char record[56];
        if (recordOffset + 56 > endOffset || !volumes.Read(0, recordOffset, record, 56) ||
            Get32(record) != kEnd64Signature)
            return Refuse("damaged ZIP64 end of central directory record");
        lastDisk = Get32(record + 16);
        directoryDisk = Get32(record + 20);
        count = Get64(record + 32);
        directorySize = Get64(record + 40);
        directoryOffset = Get64(record + 48);
    }
    status = volumes.OpenEarlier(archivePath, lastDisk);
    if (status != 0) return status;
    if (!volumes.Has(directoryDisk)) return Refuse("central directory on a missing volume");

    // Every entry takes at least 46 bytes, and the directory lies within the
    // volumes: larger values are damage (and no reason to allocate).
    if (count > directorySize / 46 + 1 || directorySize > volumes.BytesFrom(directoryDisk, directoryOffset))
        return Refuse("damaged central directory");
    std::vector<unsigned char> directory(static_cast<size_t>(directorySize));
    if (!volumes.Read(directoryDisk, directoryOffset, directory.data(), directory.size()))
        return Refuse("damaged central directory");

    size_t offset = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (offset + 46 > directory.size() || Get32(&directory[offset]) != kCentralSignature)
            return Refuse("damaged central directory");
        const unsigned char* header = &directory[offset];
        const uint16_t flags = Get16(header + 8);
        const uint16_t method = Get16(header + 10);
        const uint32_t crc = Get32(header + 16);
        uint64_t compressed = Get32(header + 20);
        uint64_t size = Get32(header + 24);
        const uint16_t nameLength = Get16(header + 28);
        const uint16_t extraLength = Get16(header + 30);
        const uint16_t commentLength = Get16(header + 32);
        uint32_t disk = Get16(header + 34);
        uint64_t localOffset = Get32(header + 42);
        if (offset + 46 + nameLength + extraLength + commentLength > directory.size())
            return Refuse("damaged central directory");
        const std::string stored(reinterpret_cast<const char*>(header + 46), nameLength);
        const std::string name = NameAsUTF8(stored);
        const std::string shown = "\"" + Printable(name) + "\"";
        if (!IsSafeName(name)) return Refuse("member name " + shown + " would leave the target folder");
        if (flags & (kFlagEncrypted | kFlagStrongEncryption)) return Refuse("member " + shown + " is encrypted");
        if (method != 0 && method != 8 && method != 12)
            return Refuse("member " + shown + " uses compression method " + std::to_string(method));

        // ZIP64 values stand in the extra field where the header says so.
        const unsigned char* extra = header + 46 + nameLength;
        for (size_t e = 0; e + 4 <= extraLength;) {
            const uint16_t id = Get16(extra + e);
            const uint16_t length = Get16(extra + e + 2);
            if (e + 4 + length > extraLength) break;
            if (id == 1) {
                size_t v = e + 4;
                const size_t stop = e + 4 + length;
                auto take = [&](uint64_t& value, size_t width) {
                    if (v + width > stop) return false;
                    value = width == 8 ? Get64(extra + v) : Get32(extra + v);
                    v += width;
                    return true;
                };
                if (size == 0xFFFFFFFF && !take(size, 8)) return Refuse("damaged ZIP64 field of " + shown);
                if (compressed == 0xFFFFFFFF && !take(compressed, 8)) return Refuse("damaged ZIP64 field of " + shown);
                if (localOffset == 0xFFFFFFFF && !take(localOffset, 8))
                    return Refuse("damaged ZIP64 field of " + shown);
                uint64_t wideDisk = disk;
                if (disk == 0xFFFF && !take(wideDisk, 4)) return Refuse("damaged ZIP64 field of " + shown);
                disk = static_cast<uint32_t>(wideDisk);
                break;
            }
            e += 4 + length;
        }

        // The local header is what a reader of the data sees: it must agree.
        if (!volumes.Has(disk)) return Refuse("member " + shown + " lies on a missing volume");
        unsigned char local[30];
        if (!volumes.Read(disk, localOffset, local, 30) || Get32(local) != kLocalSignature)
            return Refuse("damaged local header of " + shown);
        const uint16_t localNameLength = Get16(local + 26);
        std::string localName(localNameLength, '\0');
        if (localNameLength != 0 && !volumes.Read(disk, localOffset + 30, localName.data(), localNameLength))
            return Refuse("damaged local header of " + shown);
        if (localName != stored)
            return Refuse("local header of " + shown + " names it \"" + Printable(localName) + "\"");
        if (Get16(local + 6) & (kFlagEncrypted | kFlagStrongEncryption))
            return Refuse("member " + shown + " is encrypted");
        if (Get16(local + 8) != method) return Refuse("local header of " + shown + " gives another method");

        CZipCatalogMember member;
        member.isFolder = name.back() == '/';
        member.path = member.isFolder ? name.substr(0, name.size() - 1) : name;
        member.crc = crc;
        member.size = size;
        member.method = method;
        mMembers.push_back(member);
        offset += 46 + nameLength + extraLength + commentLength;
    }
    return 0;
}
