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

#include <cstring>

#include "ZNDX/Core/PStream.h"

namespace ZNDX {

PStream* PResourceType::getStream(const char* name, const char* path, bool filter) {
    if (!path) return nullptr;
    PStream* stream = nullptr;
    for (PResourceType* type = s_list; type; type = type->m_next)
        if (type->m_name && type->m_open && std::strncmp(path, type->m_name, std::strlen(type->m_name)) == 0) {
            stream = type->m_open(name, path, filter);
            break;
        }
    if (!stream || !filter || !stream->isOpen()) return stream;
    for (bool changed = true; changed;) {
        changed = false;
        for (PResourceType* type = s_list; type; type = type->m_next) {
            if (type->m_name || !type->m_filter) continue;
            PStream* replaced = type->m_filter(stream);
            if (!replaced) {
                PStream::closeAndDestroy(stream);
                return nullptr;
            }
            if (replaced != stream) {
                stream = replaced;
                changed = true;
            }
        }
    }
    return stream;
}

}  // namespace ZNDX
