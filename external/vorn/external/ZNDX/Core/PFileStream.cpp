#include "ZNDX/Core/PFileStream.h"

#include <cstring>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace ZNDX {

const PElement PFileStream::s_element(&PStream::s_element);
PResourceType PFileStream::s_resourceType("file", &PFileStream::create, nullptr);

namespace {

// Joins the folder part of the type string and the name with a backslash.
// The part after "file:" is used from a drive letter before its first ':'
// for opening, from after that ':' for the sector-size query; a leading
// "//" is dropped. Null when memory runs out.
char* joinPath(const char* type, const char* name, bool forSectorSize) {
    const char* folder = nullptr;
    if (type && std::strlen(type) > 5) {
        const char* rest = type + 5;
        const char* colon = std::strchr(rest + 1, ':');
        folder = colon ? (forSectorSize ? colon + 1 : colon - 1) : rest;
        if (folder[0] == '/' && folder[1] == '/') folder += 2;
    }
    const std::size_t nameLength = std::strlen(name);
    const std::size_t folderLength = folder ? std::strlen(folder) : 0;
    const std::size_t size = folder ? folderLength + 1 + nameLength + 1 : nameLength + 1;
    auto* path = static_cast<char*>(PMALLOC(size));
    if (!path) return nullptr;
    if (folder) {
        std::memcpy(path, folder, folderLength);
        path[folderLength] = '\\';
        std::memcpy(path + folderLength + 1, name, nameLength + 1);
    } else {
        std::memcpy(path, name, nameLength + 1);
    }
    return path;
}

// UTF-8 to UTF-16; a malformed sequence, a code point above U+10FFFF or one
// in the surrogate range ends the text there. Null when memory runs out.
char16_t* toUTF16(const char* text) {
    const std::size_t length = std::strlen(text);
    auto* wide = static_cast<char16_t*>(PMALLOC((length + 1) * sizeof(char16_t)));
    if (!wide) return nullptr;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    char16_t* out = wide;
    while (*in) {
        const unsigned lead = *in;
        unsigned extra;
        char32_t code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            break;
        }
        bool good = true;
        for (unsigned i = 1; i <= extra; ++i) {
            if ((in[i] & 0xC0) != 0x80) {
                good = false;
                break;
            }
            code = (code << 6) | (in[i] & 0x3F);
        }
        static const char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (!good || code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) break;
        in += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(code);
        }
    }
    *out = 0;
    return wide;
}

}  // namespace

unsigned win32GetSectorSize(const char* type, const char* name) {
    constexpr unsigned kDefault = 2048;
    // Larger sectors than this are not believed: they would only make the
    // stream's buffer huge.
    constexpr unsigned kLargest = 65536;
    char* path = joinPath(type, name ? name : "", true);
    if (!path) return kDefault;
    Tovrash::DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    const bool answered =
        Tovrash::GetDiskFreeSpaceA(path, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
    PFree(path);
    if (!answered || !bytesPerSector || (bytesPerSector & (bytesPerSector - 1)) || bytesPerSector > kLargest)
        return kDefault;
    return bytesPerSector;
}

PFileStream::PFileStream(const char* name, const char* type, bool read)
    : PStream(name, type, win32GetSectorSize(type, name), 0), m_handle(Tovrash::INVALID_HANDLE_VALUE), m_read(read) {
    if (name) open(name, type, read);
}

PFileStream::~PFileStream() {
    if (isOpen()) {
        flushPending();
        closeInternal();
    }
}

PStream* PFileStream::create(const char* name, const char* type, bool read) {
    return new PFileStream(name, type, read);
}

bool PFileStream::isOpen() const { return m_handle != Tovrash::INVALID_HANDLE_VALUE; }

bool PFileStream::open(const char* name, const char* type, bool read) {
    if (m_status == PRESULT_OUT_OF_MEMORY) return false;
    if (!name) {
        m_status = PRESULT_INVALID_ARGUMENT;
        return false;
    }
    // A second open ends the first: its pending output is written, its
    // handle closed.
    if (isOpen()) {
        flushPending();
        closeInternal();
    }
    resetBuffer();
    m_read = read;
    char* path = joinPath(type, name, false);
    char16_t* wide = path ? toUTF16(path) : nullptr;
    PFree(path);
    if (!wide) {
        m_status = PRESULT_OUT_OF_MEMORY;
        return false;
    }
    m_status = PRESULT_FILE_NOT_OPENED;
    using namespace Tovrash;
    if (read) {
        m_handle = CreateFileW(wide, FILE_READ_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    } else {
        m_handle = CreateFileW(wide, FILE_WRITE_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_handle == INVALID_HANDLE_VALUE) {
            HANDLE probe = CreateFileW(wide, FILE_READ_DATA, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe != INVALID_HANDLE_VALUE) {
                CloseHandle(probe);
                m_status = PRESULT_READ_ONLY;
            }
        }
    }
    PFree(wide);
    if (m_handle == INVALID_HANDLE_VALUE) return false;
    m_status = PRESULT_OK;
    return true;
}

unsigned PFileStream::getInternal(void* destination, unsigned count) {
    if (!isOpen()) return 0;
    Tovrash::DWORD delivered = 0;
    if (!Tovrash::ReadFile(m_handle, destination, count, &delivered, nullptr)) return 0;
    return delivered;
}

bool PFileStream::skipInternal(unsigned count) {
    using namespace Tovrash;
    if (!isOpen()) return false;
    // The high word keeps counts of 2 GiB and more moving forward.
    LONG high = 0;
    SetLastError(ERROR_SUCCESS);
    const DWORD low = SetFilePointer(m_handle, static_cast<LONG>(count), &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
    if (!m_read) return true;
    // Windows lets the pointer pass the end; a reader skipping there has
    // run out of data.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_handle, &size)) return false;
    const long long position = (static_cast<long long>(high) << 32) | low;
    return position <= size.QuadPart;
}

bool PFileStream::putInternal(const void* source, unsigned count) {
    if (!isOpen()) return false;
    Tovrash::DWORD written = 0;
    return Tovrash::WriteFile(m_handle, source, count, &written, nullptr) && written == count;
}

bool PFileStream::closeInternal() {
    if (!isOpen()) return true;
    if (!m_read) Tovrash::SetEndOfFile(m_handle);
    Tovrash::CloseHandle(m_handle);
    m_handle = Tovrash::INVALID_HANDLE_VALUE;
    return true;
}

}  // namespace ZNDX
