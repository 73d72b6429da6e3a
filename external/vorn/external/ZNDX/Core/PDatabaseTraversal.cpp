#include <cstring>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PParser.h"
#include "ZNDX/Core/PTraversal.h"

namespace ZNDX {

void PDatabaseTraversal::traverse(const PDatabase& database) {
    for (unsigned row = 0; row < PDatabase::kRowCount; ++row)
        for (PNameEntry* entry = database.getRow(row).m_head; entry; entry = entry->next)
            if (entry->object && !callback(*entry->object)) return;
}

PDatabaseSaveByTypeTraversal::~PDatabaseSaveByTypeTraversal() { PFree(m_objects); }

bool PDatabaseSaveByTypeTraversal::callback(PObject& object) {
    if (!m_type) return false;
    if (!object.isType(*m_type) || object.getParent()) return true;
    if (!m_libraryOpened) {
        m_result = m_parser.openElement(PDatabase::s_libraryElement);
        if (m_result == PRESULT_OK) m_result = m_parser.putString(PDatabase::s_libraryTypeAttributeIndex, m_type->getName());
        if (m_result != PRESULT_OK) return false;
        m_libraryOpened = true;
    }
    if (m_objectCount == m_objectCapacity) {
        const unsigned capacity = m_objectCapacity ? m_objectCapacity * 2 : 64;
        auto* grown = static_cast<PObject**>(PMALLOC(sizeof(PObject*) * capacity));
        if (!grown) {
            m_result = PRESULT_OUT_OF_MEMORY;
            return false;
        }
        if (m_objectCount) std::memcpy(grown, m_objects, sizeof(PObject*) * m_objectCount);
        PFree(m_objects);
        m_objects = grown;
        m_objectCapacity = capacity;
    }
    m_objects[m_objectCount++] = &object;
    return true;
}

}  // namespace ZNDX
