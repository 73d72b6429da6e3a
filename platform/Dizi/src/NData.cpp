#include "Dizi/NData.h"

#include <cstring>

NData::NData(std::size_t size, const void* bytes) { SetData(size, bytes); }

void NData::SetSize(std::size_t size) { mBytes.resize(size, 0); }

void NData::SetData(std::size_t size, const void* bytes) {
    mBytes.assign(size, 0);
    if (bytes != nullptr && size != 0) std::memcpy(mBytes.data(), bytes, size);
}

void NData::AppendData(std::size_t size, const void* bytes) {
    if (size == 0) return;
    const std::size_t old = mBytes.size();
    // The bytes may lie inside this buffer, which resizing moves.
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    const bool inside = source != nullptr && source >= mBytes.data() && source < mBytes.data() + old;
    const std::size_t offset = inside ? static_cast<std::size_t>(source - mBytes.data()) : 0;
    mBytes.resize(old + size, 0);
    if (inside) source = mBytes.data() + offset;
    if (source != nullptr) std::memmove(mBytes.data() + old, source, size);
}
