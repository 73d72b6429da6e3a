#pragma once
// The directory of an archive image held in memory, in the JPAK or the BIGF
// layout. An image whose table, names or data do not lie inside its size is
// refused whole: it has no entries.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoLoadedBigfile {
public:
    enum Layout : std::uint32_t { None = 0, BIGF = 1, JPAK = 2 };

    VoLoadedBigfile(const void* image, std::uint64_t size);
    ~VoLoadedBigfile();
    VoLoadedBigfile(const VoLoadedBigfile&) = delete;
    VoLoadedBigfile& operator=(const VoLoadedBigfile&) = delete;

    // The entry's name, or null (index outside the table, or no layout).
    const char* FileNameGet(int index) const;
    // The entry's data, or null with the outputs 0. JPAK: the size, the
    // second size and the third value of the entry; BIGF: the size twice
    // and 0. Any output may be null.
    const unsigned char* FilePointerGet(int index, unsigned int* size, unsigned int* size2, unsigned int* value3) const;

    Layout getLayout() const { return m_layout; }
    int getCount() const { return static_cast<int>(m_count); }
    const void* getImage() const { return m_image; }
    // VO_EOK, or VO_EFTYPE for an image of neither layout or a damaged one.
    VOerrno getStatus() const { return m_status; }

private:
    bool validate(std::uint64_t size) const;
    std::uint32_t u32(std::uint64_t offset) const;

    const unsigned char* m_image = nullptr;
    Layout m_layout = None;
    const unsigned char* m_header = nullptr;
    const unsigned char* m_table = nullptr;
    std::uint32_t m_count = 0;
    VOerrno m_status = VO_EFTYPE;
};

}  // namespace vorn
