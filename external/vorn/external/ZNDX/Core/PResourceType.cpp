#include "ZNDX/Core/PResourceType.h"

namespace ZNDX {

PResourceType* PResourceType::s_list = nullptr;

PResourceType::PResourceType(const char* name, OpenFn open, FilterFn filter)
    : m_name(name), m_open(open), m_filter(filter) {}

PResult PResourceType::registerResourceType(PResourceType& type) {
    type.m_next = s_list;
    s_list = &type;
    return PRESULT_OK;
}

void PResourceType::unregisterResourceType(PResourceType& type) {
    for (PResourceType** link = &s_list; *link; link = &(*link)->m_next)
        if (*link == &type) {
            *link = type.m_next;
            type.m_next = nullptr;
            return;
        }
}

}  // namespace ZNDX
