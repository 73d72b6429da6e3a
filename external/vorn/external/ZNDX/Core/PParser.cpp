#include "ZNDX/Core/PParser.h"

#include <cstring>

namespace ZNDX {

PElement PParser::s_element(&PBase::s_element);

namespace {

struct SlotShape {
    unsigned size;
    unsigned alignment;
};

// Kinds 1 to 6: parser slot size and alignment.
SlotShape shapeOf(const PAttribute* attribute) {
    if (!attribute) return {0, 1};
    switch (attribute->type) {
        case PAttribute::PATTRIBUTE_INT:
        case PAttribute::PATTRIBUTE_FLOAT:
            return {4, 4};
        case PAttribute::PATTRIBUTE_STRING:
            return {kPParserMaxStringLength + 1, 1};
        case PAttribute::PATTRIBUTE_VEC2:
            return {8, 8};
        case PAttribute::PATTRIBUTE_VEC3:
        case PAttribute::PATTRIBUTE_VEC4:
            return {16, 16};
        default:
            return {0, 1};
    }
}

std::size_t alignUp(std::size_t value, std::size_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }

}  // namespace

PParser::PParser(PStream& stream, const PDatabase& database)
    : m_stream(stream), m_database(const_cast<PDatabase&>(database)) {
    m_slotCount = PElement::s_curAttribID;
    std::size_t total = 0;
    for (unsigned id = 1; id < m_slotCount; ++id) {
        const SlotShape shape = shapeOf(PElement::getAttributeByID(int(id)));
        if (shape.size) total = alignUp(total, shape.alignment) + shape.size;
    }
    m_slots = static_cast<Slot*>(PMALLOC(sizeof(Slot) * (m_slotCount ? m_slotCount : 1)));
    m_storage = static_cast<unsigned char*>(PMALLOC(total ? total : 1));
    if (!m_slots || !m_storage) {
        m_status = PRESULT_OUT_OF_MEMORY;
        m_slotCount = 0;
        return;
    }
    std::size_t offset = 0;
    for (unsigned id = 0; id < m_slotCount; ++id) {
        m_slots[id] = {nullptr, false};
        if (id == 0) continue;
        const SlotShape shape = shapeOf(PElement::getAttributeByID(int(id)));
        if (!shape.size) continue;
        offset = alignUp(offset, shape.alignment);
        m_slots[id].value = m_storage + offset;
        offset += shape.size;
    }
}

PParser::~PParser() {
    PFree(m_slots);
    PFree(m_storage);
}

void PParser::clearPresent() {
    for (unsigned id = 0; id < m_slotCount; ++id) m_slots[id].present = false;
}

bool PParser::canHoldContent(std::uint64_t) const { return true; }

bool PParser::getAttribute(int id, void** out) const {
    if (id < 0) return false;
    const Slot* slot = slotOf(unsigned(id));
    const PAttribute* attribute = PElement::getAttributeByID(id);
    if (!slot || !slot->present || !slot->value || !attribute || !out) return false;
    switch (attribute->type) {
        case PAttribute::PATTRIBUTE_STRING:
            *out = slot->value;
            return true;
        case PAttribute::PATTRIBUTE_INT:
        case PAttribute::PATTRIBUTE_FLOAT:
            std::memcpy(out, slot->value, 4);
            return true;
        case PAttribute::PATTRIBUTE_VEC2:
            std::memcpy(out, slot->value, 8);
            return true;
        case PAttribute::PATTRIBUTE_VEC3:
            std::memcpy(out, slot->value, 12);
            return true;
        case PAttribute::PATTRIBUTE_VEC4:
            std::memcpy(out, slot->value, 16);
            return true;
        default:
            return false;
    }
}

namespace {
bool kindIs(unsigned id, PAttribute::PAttributeType kind) {
    const PAttribute* attribute = PElement::getAttributeByID(int(id));
    return attribute && attribute->type == kind;
}
}  // namespace

bool PParser::getInt(unsigned id, int& value) const {
    return kindIs(id, PAttribute::PATTRIBUTE_INT) && getAttribute(int(id), reinterpret_cast<void**>(&value));
}

bool PParser::getFloat(unsigned id, float& value) const {
    return kindIs(id, PAttribute::PATTRIBUTE_FLOAT) && getAttribute(int(id), reinterpret_cast<void**>(&value));
}

bool PParser::getFloats(unsigned id, float* values) const {
    const PAttribute* attribute = PElement::getAttributeByID(int(id));
    if (!attribute || !values) return false;
    if (attribute->type != PAttribute::PATTRIBUTE_VEC2 && attribute->type != PAttribute::PATTRIBUTE_VEC3 &&
        attribute->type != PAttribute::PATTRIBUTE_VEC4)
        return false;
    return getAttribute(int(id), reinterpret_cast<void**>(values));
}

bool PParser::getString(unsigned id, const char*& value) const {
    void* text = nullptr;
    if (!kindIs(id, PAttribute::PATTRIBUTE_STRING) || !getAttribute(int(id), &text)) return false;
    value = static_cast<const char*>(text);
    return true;
}

PResult PParser::putInt(unsigned id, int value) { return putAttributeFn(int(id), PAttribute::PATTRIBUTE_INT, &value); }

PResult PParser::putFloat(unsigned id, float value) {
    return putAttributeFn(int(id), PAttribute::PATTRIBUTE_FLOAT, &value);
}

PResult PParser::putString(unsigned id, const char* value) {
    return putAttributeFn(int(id), PAttribute::PATTRIBUTE_STRING, static_cast<const void*>(value));
}

}  // namespace ZNDX
