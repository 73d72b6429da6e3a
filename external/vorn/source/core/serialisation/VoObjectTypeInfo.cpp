#include "core/serialisation/VoObjectTypeInfo.h"

#include "core/serialisation/VoOtiMember.h"

namespace vorn {

VoObjectTypeInfo::VoObjectTypeInfo(const char* name, const VoObjectTypeInfo* parent)
    : m_name(name ? name : ""), m_parent(parent), m_bindings(nullptr), m_next(m_firstType) {
    m_firstType = this;
}

const VoOtiBinding* VoObjectTypeInfo::findBinding(const VoShortname& name) const {
    for (const VoOtiBinding* binding = m_bindings; binding; binding = binding->m_next)
        if (binding->m_name == name) return binding;
    return nullptr;
}

void VoObjectTypeInfo::addBinding(VoOtiBinding& binding) {
    binding.m_next = m_bindings;
    m_bindings = &binding;
}

VoOtiBinding::VoOtiBinding(const char* name, std::uint32_t capacity, VoOtiMember** slots)
    : m_name(name ? name : ""), m_count(0), m_capacity(slots ? capacity : 0), m_members(slots), m_next(nullptr) {}

VOerrno VoOtiBinding::addMember(VoOtiMember& member) {
    if (m_count >= m_capacity) return voErrnoSilent(VO_ENOSPC);
    m_members[m_count++] = &member;
    return VO_EOK;
}

// ---- the reflection classes' own records, in this order ----------------------------

constinit VoObjectTypeInfo* VoObjectTypeInfo::m_firstType = nullptr;

VoObjectTypeInfo VoOtiNullClass::s_oti_classInfo("NoOtiInfo", &VoOtiNullClass::s_oti_classInfo);

VoObjectTypeInfo VoObjectTypeInfo::s_oti_classInfo("ObjectTypeInfo", &VoOtiNullClass::s_oti_classInfo);

VOerrno VoObjectTypeInfoBinding::bind() {
    static VoOtiBindingStorage<1> binding("Metadata");
    static VoOtiValue<VoObjectTypeInfo, VoShortname> otiName("otiName", &VoObjectTypeInfo::m_name);
    static const VoOtiSerialiseVariant<VoShortname> shortnames;
    VoObjectTypeInfo::s_oti_classInfo.addBinding(binding);
    binding.addMember(otiName);
    otiName.setSerialiser(&shortnames);
    return VO_EOK;
}

namespace {
const VOerrno s_objectTypeInfoBound = VoObjectTypeInfoBinding::bind();
}  // namespace

VoObjectTypeInfo VoOtiMember::s_oti_classInfo("OtiMember", &VoOtiNullClass::s_oti_classInfo);

VOerrno VoOtiMemberBinding::bind() {
    static VoOtiBindingStorage<1> binding("Metadata");
    static VoOtiValue<VoOtiMember, VoShortname> memberName("memberName", &VoOtiMember::m_name);
    static const VoOtiSerialiseVariant<VoShortname> shortnames;
    VoOtiMember::s_oti_classInfo.addBinding(binding);
    binding.addMember(memberName);
    memberName.setSerialiser(&shortnames);
    return VO_EOK;
}

namespace {
const VOerrno s_memberBound = VoOtiMemberBinding::bind();
}  // namespace

VoObjectTypeInfo VoOtiMemberValue::s_oti_classInfo("OtiMemberValue", &VoOtiMember::s_oti_classInfo);

VOerrno VoOtiMemberValueBinding::bind() {
    static VoOtiBindingStorage<1> binding("Metadata");
    static VoOtiProperty<VoOtiMemberValue, VoShortname> memberType("memberType", &VoOtiMemberValue::getTypeDesc,
                                                                    &VoOtiMemberValue::setTypeDesc);
    static const VoOtiSerialiseVariant<VoShortname> shortnames;
    VoOtiMemberValue::s_oti_classInfo.addBinding(binding);
    binding.addMember(memberType);
    memberType.setSerialiser(&shortnames);
    return VO_EOK;
}

namespace {
const VOerrno s_memberValueBound = VoOtiMemberValueBinding::bind();
}  // namespace

VoObjectTypeInfo VoOtiMemberContainer::s_oti_classInfo("OtiMemberCont", &VoOtiMember::s_oti_classInfo);

namespace {
// A binding without members.
VoOtiBindingStorage<1> s_memberContainerMetadata("Metadata");
const bool s_memberContainerBound = (VoOtiMemberContainer::s_oti_classInfo.addBinding(s_memberContainerMetadata), true);
}  // namespace

VoObjectTypeInfo VoOtiBinding::s_oti_classInfo("OtiBinding", &VoOtiNullClass::s_oti_classInfo);

VOerrno VoOtiBindingBinding::bind() {
    static VoOtiBindingStorage<3> binding("Metadata");
    static VoOtiValue<VoOtiBinding, std::uint32_t> numMembers("numMembers", &VoOtiBinding::m_count);
    static const VoOtiSerialiseVariant<std::uint32_t> counts;
    static VoOtiMemberClass<VoOtiBinding, VoOtiMember> members("members", &VoOtiBinding::getMemberArray);
    static const VoOtiDynamicArrayIterator membersIterator(numMembers);
    VoOtiBinding::s_oti_classInfo.addBinding(binding);
    binding.addMember(numMembers);
    numMembers.setSerialiser(&counts);
    binding.addMember(members);
    members.setIterator(&membersIterator);
    return VO_EOK;
}

namespace {
const VOerrno s_bindingBound = VoOtiBindingBinding::bind();
}  // namespace

}  // namespace vorn
