#include "core/serialisation/VoOtiMember.h"

namespace vorn {

std::uint32_t VoOtiMember::getHashName() const {
    return VoSerialiser::calculateHash(m_name.c_str(), voStrNSize(m_name.c_str(), VoShortname::c_capacity - 1));
}

bool VoOtiMember::isValue() const { return instanceOtiInfo().typeIsA(VoOtiMemberValue::s_oti_classInfo); }

VOerrno VoOtiMemberValue::writeVariant(VoOutputSerialiser& serialiser, const VoVariant& variant) const {
    if (!m_serialiser) return voErrnoSilent(VO_EFAULT);
    return m_serialiser->write(serialiser, *this, variant);
}

VOerrno VoOtiMemberValue::readVariant(VoInputSerialiser& serialiser, VoVariant& variant) const {
    if (!m_serialiser) return voErrnoSilent(VO_EFAULT);
    return m_serialiser->read(serialiser, *this, variant);
}

// ---- array iterators --------------------------------------------------------------

VOerrno VoOtiStaticArrayIterator::write(VoOutputSerialiser& serialiser, const VoOtiMember& member,
                                        const void* object) const {
    const std::uint32_t count = getSize(object);
    std::uint32_t announced = count;
    serialiser.beginArray("arry", member.getName().c_str(), announced);
    VOerrno result = VO_EOK;
    for (std::uint32_t i = 0; i < count && result == VO_EOK; ++i) result = member.write(serialiser, object, i);
    serialiser.endArray();
    return result;
}

VOerrno VoOtiStaticArrayIterator::read(VoInputSerialiser& serialiser, const VoOtiMember& member, void* object) const {
    std::uint32_t count = 0;
    if (VOerrno result = serialiser.beginArray("arry", member.getName().c_str(), count)) return result;
    if (VOerrno result = setSize(object, count)) return result;
    const std::uint32_t held = getSize(object);
    VOerrno result = VO_EOK;
    for (std::uint32_t i = 0; i < held && result == VO_EOK; ++i) {
        std::uint32_t hash = 0;
        serialiser.nextMemberHash(hash);
        result = member.read(serialiser, object, i);
    }
    serialiser.endArray();
    return result;
}

VOerrno VoOtiStaticArrayIterator::setSize(void* object, std::uint32_t count) const {
    // The object's own count never changes: it must have room already.
    if (getSize(object) < count) return voErrnoSilent(VO_ERANGE);
    return VO_EOK;
}

std::uint32_t VoOtiDynamicArrayIterator::getSize(const void* object) const {
    unsigned int count = 0;
    VoVariantReference<unsigned int> reference(count);
    if (m_sizeMember) m_sizeMember->getValue(object, reference, 0);
    m_count.store(count, std::memory_order_relaxed);
    return count;
}

}  // namespace vorn
