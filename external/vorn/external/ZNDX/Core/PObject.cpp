#include "ZNDX/Core/PObject.h"

#include <cstring>

#include "ZNDX/Core/PDatabase.h"

namespace ZNDX {

PElement PBase::s_element(nullptr);

const PElement& PBase::getType() const { return s_element; }

bool PBase::isType(const PElement& element) const { return getType().isA(element); }

char* PStrdupName(const char* text) {
    if (!text) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(PMallocName(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

char* PStrdup(const char* text) {
    if (!text) return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(PMALLOC(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

unsigned PObject::s_objectIDAttributeIndex = 0;
unsigned PObject::s_userDataObjectAttributeIndex = 0;
const char PObject::s_objectBeingLoadedName[] = "objectBeingLoaded";

namespace {
const PAttribute kObjectAttributes[] = {{"id", &PObject::s_objectIDAttributeIndex, PAttribute::PATTRIBUTE_STRING}};
const PAttribute kUserDataAttributes[] = {
    {"object", &PObject::s_userDataObjectAttributeIndex, PAttribute::PATTRIBUTE_STRING}};
}  // namespace

PElement PObject::s_element("XXX", nullptr, &PBase::s_element, kObjectAttributes, 1, 0);
PElement PObject::s_userDataElement("USERDATA", nullptr, nullptr, kUserDataAttributes, 1, 0);

PObject::PObject(PDatabase& database, const char* name) : m_database(&database) { setNameInternal(name); }

PObject::~PObject() {
    releaseLinks();
    // Requests it still waits for would outlive it.
    PLinkResolver::releaseRequestsHeldBy(*this);
    m_database->removeObject(*this);
    freeName();
}

void PObject::freeName() {
    if (m_name != s_objectBeingLoadedName) PFreeName(m_name);
    m_name = nullptr;
}

PResult PObject::setNameInternal(const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    if (m_database->findEntry(name)) return PRESULT_ALREADY_EXISTS;
    char* copy = name == s_objectBeingLoadedName ? const_cast<char*>(s_objectBeingLoadedName) : PStrdupName(name);
    if (!copy) return PRESULT_OUT_OF_MEMORY;
    freeName();
    m_name = copy;
    return PRESULT_OK;
}

PResult PObject::setName(const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    PDatabase& database = *m_database;
    const std::uint32_t row = PHashBucket(name) & (PDatabase::kRowCount - 1);
    if (database.m_rows[row].getAndMoveToStart(name, 0)) return PRESULT_ALREADY_EXISTS;
    char* copy = PStrdupName(name);
    if (!copy) return PRESULT_OUT_OF_MEMORY;
    database.removeObject(*this);
    freeName();
    m_name = copy;
    if (database.findEntry(m_name)) return PRESULT_ALREADY_EXISTS;
    database.enterName(*this);
    return PRESULT_OK;
}

PObject* PObject::getUserData(const PElement& element) const {
    for (const PUserDataNode* node = m_userData; node; node = node->next)
        if (node->object && node->object->isType(element)) return node->object;
    return nullptr;
}

PObject* PObject::getFirstUserData() const { return m_userData ? m_userData->object : nullptr; }

PObject* PObject::getNextUserData(const PObject& previous) const {
    for (const PUserDataNode* node = m_userData; node; node = node->next)
        if (node->object == &previous) return node->next ? node->next->object : nullptr;
    return nullptr;
}

PUserDataNode* PObject::appendUserDataNode() {
    auto* node = static_cast<PUserDataNode*>(PMALLOC(sizeof(PUserDataNode)));
    if (!node) return nullptr;
    node->next = nullptr;
    node->object = nullptr;
    PUserDataNode** link = &m_userData;
    while (*link) link = &(*link)->next;
    *link = node;
    return node;
}

}  // namespace ZNDX
