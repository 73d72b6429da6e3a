#include "bigfile/VoLoadedBigfile.h"

#include <cstring>

namespace vorn {
namespace {

constexpr std::uint64_t kJpakTable = 32, kJpakEntry = 32;
constexpr std::uint64_t kBigfTable = 36, kBigfEntry = 24, kBigfName = 16;

}  // namespace

std::uint32_t VoLoadedBigfile::u32(std::uint64_t offset) const {
    const unsigned char* p = m_image + offset;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

VoLoadedBigfile::VoLoadedBigfile(const void* image, std::uint64_t size)
    : m_image(static_cast<const unsigned char*>(image)) {
    if (!m_image || size < 8) {
        voErrnoSilent(VO_EFTYPE);
        return;
    }
    if (std::memcmp(m_image, "JPAK", 4) == 0 && size >= kJpakTable) {
        m_layout = JPAK;
        m_count = u32(8);
        m_table = m_image + kJpakTable;
    } else if (std::memcmp(m_image, "BIGF", 4) == 0 && size >= kBigfTable) {
        m_layout = BIGF;
        m_count = u32(4);
        m_table = m_image + kBigfTable;
    }
    m_header = m_image;
    if (m_layout == None || !validate(size)) {
        m_layout = None;
        m_count = 0;
        m_table = nullptr;
        voErrnoSilent(VO_EFTYPE);
        return;
    }
    m_status = VO_EOK;
}

// Every count and offset of the directory against the image's size, so that
// no look-up or copy can leave the image.
bool VoLoadedBigfile::validate(std::uint64_t size) const {
    const std::uint64_t table = m_layout == JPAK ? kJpakTable : kBigfTable;
    const std::uint64_t entrySize = m_layout == JPAK ? kJpakEntry : kBigfEntry;
    if (m_count > (size - table) / entrySize) return false;
    if (m_count > 0x7FFFFFFFu) return false;
    const std::uint64_t dataArea = m_layout == BIGF ? u32(8) : 0;
    if (dataArea > size) return false;
    for (std::uint32_t i = 0; i < m_count; ++i) {
        const std::uint64_t entry = table + std::uint64_t(i) * entrySize;
        if (m_layout == JPAK) {
            const std::uint64_t name = u32(entry), fileSize = u32(entry + 4), data = u32(entry + 8);
            if (name >= size || !std::memchr(m_image + name, 0, size - name)) return false;
            if (data > size || fileSize > size - data) return false;
        } else {
            if (!std::memchr(m_image + entry, 0, kBigfName)) return false;
            const std::uint64_t fileSize = u32(entry + 16), data = dataArea + u32(entry + 20);
            if (data > size || fileSize > size - data) return false;
        }
    }
    return true;
}

VoLoadedBigfile::~VoLoadedBigfile() {
    m_image = nullptr;
    m_count = 0;
}

const char* VoLoadedBigfile::FileNameGet(int index) const {
    if (m_layout == None || index < 0 || std::uint32_t(index) >= m_count) return nullptr;
    if (m_layout == JPAK) return reinterpret_cast<const char*>(m_image + u32(kJpakTable + std::uint64_t(index) * kJpakEntry));
    return reinterpret_cast<const char*>(m_table + std::uint64_t(index) * kBigfEntry);
}

const unsigned char* VoLoadedBigfile::FilePointerGet(int index, unsigned int* size, unsigned int* size2,
                                                     unsigned int* value3) const {
    if (size) *size = 0;
    if (size2) *size2 = 0;
    if (value3) *value3 = 0;
    if (m_layout == None || index < 0 || std::uint32_t(index) >= m_count) return nullptr;
    if (m_layout == JPAK) {
        const std::uint64_t entry = kJpakTable + std::uint64_t(index) * kJpakEntry;
        if (size) *size = u32(entry + 4);
        if (size2) *size2 = u32(entry + 12);
        if (value3) *value3 = u32(entry + 24);
        return m_image + u32(entry + 8);
    }
    const std::uint64_t entry = kBigfTable + std::uint64_t(index) * kBigfEntry;
    if (size) *size = u32(entry + 16);
    if (size2) *size2 = u32(entry + 16);
    return m_image + u32(8) + u32(entry + 20);
}

}  // namespace vorn
