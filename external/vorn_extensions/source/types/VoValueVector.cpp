#include "types/VoValueVector.h"

#include <algorithm>

#include "types/VoStreamCount.h"

namespace vorn {

namespace {

// An element's id and the smallest value form (one byte).
constexpr std::uint64_t c_smallestElement = 5;

}  // namespace

VoValueVector::VoValueVector(VoIAllocPool& pool) : m_pool(&pool), m_elements(pool) {}

VoValueVector::~VoValueVector() { removeAll(); }

void VoValueVector::removeAll() {
    for (VoVariant* element : m_elements) voDestroyVariant(element, *m_pool);
    m_elements.clear();
}

VoValueVector& VoValueVector::operator=(const VoValueVector& other) {
    if (this == &other) return *this;
    removeAll();
    m_elements.reserve(other.m_elements.size());
    for (const VoVariant* element : other.m_elements) {
        VoVariant* clone = element->createClone(*m_pool);
        if (!clone) continue;
        if (append(clone) != VO_EOK) voDestroyVariant(clone, *m_pool);
    }
    return *this;
}

VoVariant* VoValueVector::getVariant(std::uint32_t index) {
    return index < m_elements.size() ? m_elements[index] : nullptr;
}

const VoVariant* VoValueVector::getVariant(std::uint32_t index) const {
    return index < m_elements.size() ? m_elements[index] : nullptr;
}

VOerrno VoValueVector::append(VoVariant* value) {
    if (!value) return voErrnoSilent(VO_EINVAL);
    // The stream form counts in 32 bits.
    if (m_elements.size() >= 0xFFFFFFFFu) return voErrnoSilent(VO_ENOSPC);
    return m_elements.pushBack(value);
}

VOerrno VoValueVector::writeToStream(VoIStream& stream, VoEndianType::Type order) const {
    if (VOerrno result = voWriteCount32(stream, getElementCount(), order)) return result;
    for (const VoVariant* element : m_elements) {
        const VoTypeInfo& type = element->getType();
        if (VOerrno result = voWriteGuidToStream(type.getGUID(), stream)) return result;
        if (VOerrno result = type.writeToStream(*element, stream, order)) return result;
    }
    return VO_EOK;
}

VOerrno VoValueVector::readFromStream(VoIStream& stream, VoEndianType::Type order) {
    const VoTypeNestingGuard nesting;
    if (nesting.tooDeep()) return voErrnoSilent(VO_EIO);
    std::uint32_t count = 0;
    if (VOerrno result = voReadCount32(stream, count, order)) return result;
    removeAll();
    // A stream that shows its data bounds the room by what it still holds,
    // so a count far past the data reserves nothing it cannot fill.
    std::uint64_t room = count;
    if (stream.getData()) room = std::min<std::uint64_t>(room, stream.getRemainingSize() / c_smallestElement);
    if (m_elements.reserve(room) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t guid = 0;
        if (VOerrno result = voReadGuidFromStream(guid, stream)) return result;
        const VoTypeInfo* type = VoTypeInfo::getTypeFromGUID(guid);
        VoVariant* value = type ? type->createValue(*m_pool) : nullptr;
        if (!value) return voErrnoSilent(VO_EIO);
        if (VOerrno result = type->readFromStream(*value, stream, order)) {
            voDestroyVariant(value, *m_pool);
            return result;
        }
        if (VOerrno result = append(value)) {
            voDestroyVariant(value, *m_pool);
            return result;
        }
    }
    return VO_EOK;
}

}  // namespace vorn
