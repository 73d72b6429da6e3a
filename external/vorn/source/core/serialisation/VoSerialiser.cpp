#include "core/serialisation/VoSerialiser.h"

#include "core/serialisation/VoObjectTypeInfo.h"
#include "core/serialisation/VoOtiMember.h"

namespace vorn {

VOerrno VoSerialiser::serialiseInternal(const VoObjectTypeInfo& record, const char* name, void* object, bool flag) {
    const VoOtiBinding* binding = record.findBinding(VoShortname(m_bindingName ? m_bindingName : ""));
    if (!binding) return voErrnoSilent(VO_EFAULT);
    if (VOerrno result = beginStruct(*binding, name, record, flag)) return result;
    if (record.hasParent())
        if (VOerrno result = serialiseInternal(*record.getParent(), "OtiParent", object, false)) return result;
    if (VOerrno result = enterStruct(*binding, name, object)) return result;
    return endStruct();
}

VOerrno VoSerialiser::enterStruct(const VoOtiBinding& binding, const char*, void* object) {
    if (!m_input) {
        auto& output = static_cast<VoOutputSerialiser&>(*this);
        for (std::uint32_t i = 0; i < binding.getCount() && m_state == 1; ++i) {
            const VoOtiMember& member = *binding.getMemberArray(i);
            const VOerrno result = member.getIterator() ? member.getIterator()->write(output, member, object)
                                                        : member.write(output, object, 0);
            if (result != VO_EOK) return result;
        }
        return VO_EOK;
    }
    auto& input = static_cast<VoInputSerialiser&>(*this);
    while (m_state == 1) {
        std::uint32_t hash = 0;
        const VOerrno next = nextMemberHash(hash);
        if (next == VO_ENOSPC) return VO_EOK;
        if (next != VO_EOK) return voErrnoSilent(VO_EIO);
        const VoOtiMember* found = nullptr;
        for (std::uint32_t i = 0; i < binding.getCount() && !found; ++i)
            if (binding.getMemberArray(i)->getHashName() == hash) found = binding.getMemberArray(i);
        if (!found) continue;  // a member this class does not have
        const VOerrno result = found->getIterator() ? found->getIterator()->read(input, *found, object)
                                                    : found->read(input, object, 0);
        if (result != VO_EOK) return result;
    }
    return VO_EOK;
}

}  // namespace vorn
