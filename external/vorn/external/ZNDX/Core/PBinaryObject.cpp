#include "ZNDX/Core/PBinaryObject.h"

#include <cstring>

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PParser.h"

namespace ZNDX {

unsigned PBinaryObject::s_binaryDataSizeAttributeIndex = 0;

namespace {
const PAttribute kBinaryObjectAttributes[] = {
    {"binaryDataSize", &PBinaryObject::s_binaryDataSizeAttributeIndex, PAttribute::PATTRIBUTE_INT}};

const PDataType* ucharType() { return PDataType::getById(PDataType::getIdByName("uchar")); }
}  // namespace

PElement PBinaryObject::s_element("BINARYOBJECT", &createInstance<PBinaryObject>, &PObject::s_element,
                                  kBinaryObjectAttributes, 1, 0);
PElement PBinaryObject::s_binaryDataElement("BINARYDATA", nullptr, nullptr, nullptr, 0, 0);

PBinaryObject::PBinaryObject(PDatabase& database, const char* name) : PObject(database, name) {}

PBinaryObject::~PBinaryObject() { freeData(); }

void PBinaryObject::freeData() {
    if (m_owned) PFree(m_data);
    m_data = nullptr;
    m_size = 0;
    m_owned = false;
}

void PBinaryObject::setData(void* data, unsigned size, bool owned) {
    if (data != m_data) freeData();
    m_data = data;
    m_size = size;
    m_owned = owned;
}

PResult PBinaryObject::load(PParser& parser) {
    int size = 0;
    if (!parser.getInt(s_binaryDataSizeAttributeIndex, size)) return PRESULT_FORMAT_ERROR;
    // The size comes from the file: it must fit what the element holds.
    if (size < 0 || !parser.canHoldContent(std::uint64_t(size))) return PRESULT_BAD_DATA;
    freeData();
    void* data = PMALLOC(size ? unsigned(size) : 1);
    if (!data) return PRESULT_OUT_OF_MEMORY;
    setData(data, unsigned(size), true);
    PResult result = PObject::load(parser);
    if (result != PRESULT_OK) return result;
    if (parser.getCurrentElement() != &s_binaryDataElement) return PRESULT_FORMAT_ERROR;
    result = parser.get(ucharType(), m_data, m_size);
    if (result != PRESULT_OK) return result;
    parser.processTag(true);
    parser.processTag(true);
    return PRESULT_OK;
}

PResult PBinaryObject::saveContent(PParser& parser) const {
    const int size = int(m_size);
    PResult result = parser.putInt(s_binaryDataSizeAttributeIndex, size);
    if (result == PRESULT_OK) result = PObject::saveContent(parser);
    if (result == PRESULT_OK) result = parser.openElement(s_binaryDataElement);
    if (result == PRESULT_OK) result = parser.put(ucharType(), m_data, m_size);
    if (result == PRESULT_OK) result = parser.closeElement(s_binaryDataElement);
    return result;
}

PResult PBinaryObject::cloneHier(PObject* clone, PLinkHandler& handler) const {
    PResult result = PObject::cloneHier(clone, handler);
    if (result != PRESULT_OK) return result;
    auto* copy = static_cast<PBinaryObject*>(clone);
    void* data = PMALLOC(m_size ? m_size : 1);
    if (!data) return PRESULT_OUT_OF_MEMORY;
    if (m_size) std::memcpy(data, m_data, m_size);
    copy->setData(data, m_size, true);
    return PRESULT_OK;
}

}  // namespace ZNDX
