#include "database/Table.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"

namespace vorn::database {

const char Table::s_idFieldName[] = "id";

std::uint32_t Table::Layer::getNumItemsInTotal() const {
    std::uint32_t total = 0;
    for (const Layer* layer = this; layer; layer = layer->next) total += layer->count;
    return total;
}

Table::Table(VoIAllocPool& pool, const VoXmlTreeIterator& element) : m_pool(pool), m_name{} {
    voStrCopy(m_name, element.enumChildren(VoXmlTreeNodeType::Attribute, "name").getValue(), kNameCapacity);
    std::uint32_t count = 0;
    for (VoXmlTreeIterator it = element.enumChildren(VoXmlTreeNodeType::Element, "field"); it.isValid(); ++it) ++count;
    if (count == 0) return;
    void* memory = pool.allocate(sizeof(Field) * count, alignof(Field));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return;
    }
    m_fields = static_cast<Field*>(memory);
    unsigned long offset = 0;
    for (VoXmlTreeIterator it = element.enumChildren(VoXmlTreeNodeType::Element, "field"); it.isValid(); ++it) {
        const Field* field = ::new (&m_fields[m_fieldCount++]) Field(it, offset, this);
        offset += field->getSize();
    }
    m_stride = static_cast<std::uint32_t>(kRowHeaderSize + offset);
}

Table::~Table() {
    freeLayers();
    if (m_fields) {
        for (std::uint32_t i = 0; i < m_fieldCount; ++i) m_fields[i].~Field();
        m_pool.deallocate(m_fields);
    }
}

void Table::freeLayers() {
    for (Layer* layer = m_firstLayer; layer;) {
        Layer* next = layer->next;
        m_pool.deallocate(layer, sizeof(Layer));
        layer = next;
    }
    m_firstLayer = nullptr;
}

unsigned int Table::getFieldIndex(const char* name) const { return Field::indexIn(m_fields, m_fieldCount, name); }

unsigned int Table::getFieldIndex(const Field* field) const {
    return Field::indexIn(m_fields, m_fieldCount, field);
}

const Field* Table::getField(unsigned long index) const { return index < m_fieldCount ? &m_fields[index] : nullptr; }

const Field* Table::getFieldByName(const char* name) const { return getField(getFieldIndex(name)); }

unsigned long Table::getNumItems() const { return m_firstLayer ? m_firstLayer->getNumItemsInTotal() : 0; }

const unsigned char* Table::getItemAtIndex(unsigned long index) const {
    for (const Layer* layer = m_firstLayer; layer; layer = layer->next) {
        if (index < layer->count) return layer->start + index * m_stride + kRowHeaderSize;
        index -= layer->count;
    }
    return nullptr;
}

const unsigned char* Table::getItemById(int id) const {
    Iterator iterator(*this);
    if (!iterator.addFilter(s_idFieldName, &id, true)) return nullptr;
    return *iterator;
}

bool Table::ownsField(const Field* field) const {
    // Another table's field may lie past the end of this table's rows.
    return field && field->getTable() == static_cast<const VoIDatabaseTable*>(this);
}

bool Table::isItemValid(const unsigned char* row) const {
    if (!m_database || !row) return false;
    std::uint16_t header[2];
    std::memcpy(header, row - kRowHeaderSize, sizeof header);
    return header[0] == kRowTag && header[1] == m_tableIndex;
}

const Table::Layer* Table::layerOf(const unsigned char* row) const {
    for (const Layer* layer = m_firstLayer; layer; layer = layer->next)
        if (row >= layer->start && row < layer->start + layer->size) return layer;
    return nullptr;
}

std::uint32_t Table::rowsBefore(const Layer* wanted) const {
    std::uint32_t rows = 0;
    for (const Layer* layer = m_firstLayer; layer && layer != wanted; layer = layer->next) rows += layer->count;
    return rows;
}

bool Table::getLayerId(const unsigned char* row, unsigned int& id) const {
    const Layer* layer = layerOf(row);
    if (!layer) return false;
    id = layer->id;
    return true;
}

bool Table::isItemInMainDatabase(const unsigned char* row) const {
    const Layer* layer = layerOf(row);
    return layer && layer->extension == 0;
}

// ---- typed values ----------------------------------------------------------------------

namespace {

template <class T>
void readValue(T& out, const unsigned char* at) {
    std::memcpy(&out, at, sizeof out);
}

}  // namespace

template <class T>
VOerrno Table::getTyped(T& out, const unsigned char* row, const Field* field, Field::Type type) const {
    if (!ownsField(field) || !isItemValid(row)) return voErrnoSilent(VO_EINVAL);
    if (field->getType() != type) return voErrnoSilent(VO_ENOATTR);
    const unsigned char* at = row + field->getOffset();
    if constexpr (std::is_same_v<T, bool>) {
        out = at[0] != 0;
    } else if constexpr (std::is_same_v<T, const char*>) {
        std::int32_t reference;
        readValue(reference, at);
        out = m_database->getString(reference);
    } else {
        readValue(out, at);
    }
    return VO_EOK;
}

template <class T>
VOerrno Table::getTypedByName(T& out, const unsigned char* row, const char* name, Field::Type type) const {
    const Field* field = getField(getFieldIndex(name));
    if (!field) return voErrnoSilent(VO_ENOENT);
    return getTyped(out, row, field, type);
}

VOerrno Table::getValue(bool& out, const unsigned char* row, const char* field) const {
    return getTypedByName(out, row, field, Field::kBool);
}
VOerrno Table::getValue(int& out, const unsigned char* row, const char* field) const {
    return getTypedByName(out, row, field, Field::kInt);
}
VOerrno Table::getValue(float& out, const unsigned char* row, const char* field) const {
    return getTypedByName(out, row, field, Field::kFloat);
}
VOerrno Table::getValue(const char** out, const unsigned char* row, const char* field) const {
    if (!out) return voErrnoSilent(VO_EINVAL);
    return getTypedByName(*out, row, field, Field::kString);
}
VOerrno Table::getValue(bool& out, const unsigned char* row, const Field* field) const {
    return getTyped(out, row, field, Field::kBool);
}
VOerrno Table::getValue(int& out, const unsigned char* row, const Field* field) const {
    return getTyped(out, row, field, Field::kInt);
}
VOerrno Table::getValue(float& out, const unsigned char* row, const Field* field) const {
    return getTyped(out, row, field, Field::kFloat);
}
VOerrno Table::getValue(const char** out, const unsigned char* row, const Field* field) const {
    if (!out) return voErrnoSilent(VO_EINVAL);
    return getTyped(*out, row, field, Field::kString);
}

VOerrno Table::getValue(GenericValue& value, const unsigned char* row, const Field* field) const {
    if (!ownsField(field) || !isItemValid(row)) return voErrnoSilent(VO_EINVAL);
    const unsigned char* at = row + field->getOffset();
    if (field->getType() == Field::kString) {
        std::int32_t reference;
        readValue(reference, at);
        value.value = m_database->getString(reference);
    } else {
        value.value = at;
    }
    return VO_EOK;
}

VOerrno Table::setValue(const unsigned char* row, const char* name, const void* value) {
    if (!isItemValid(row)) return voErrnoSilent(VO_EINVAL);
    const Field* field = getField(getFieldIndex(name));
    if (!field) return voErrnoSilent(VO_ENOATTR);
    if (!value) return voErrnoSilent(VO_EINVAL);
    unsigned char* at = const_cast<unsigned char*>(row) + field->getOffset();
    switch (field->getType()) {
        case Field::kBool:
            std::memcpy(at, value, 1);
            return VO_EOK;
        case Field::kInt:
        case Field::kFloat:
            std::memcpy(at, value, 4);
            return VO_EOK;
        case Field::kString: {
            std::int32_t reference;
            if (VOerrno result = m_database->addString(static_cast<const char*>(value), reference)) return result;
            std::memcpy(at, &reference, 4);
            return VO_EOK;
        }
        default:
            return voErrnoSilent(VO_ENOENT);
    }
}

const unsigned char* Table::getForeignItem(const unsigned char* row, const char* name) const {
    if (!m_database || !isItemValid(row)) return nullptr;
    const Field* field = getField(getFieldIndex(name));
    if (!field || field->getKeyKind() != Field::kKeyForeign || !field->getForeignTable()) return nullptr;
    std::int32_t id;
    readValue(id, row + field->getOffset());
    return field->getForeignTable()->getItemById(id);
}

Table::LayerIterator Table::getLayerIterator(unsigned int layerId, const char* field, const void* value) const {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool found = false;
    std::uint64_t total = 0;
    for (const Layer* layer = m_firstLayer; layer; layer = layer->next) {
        if (!found && layer->id == layerId) {
            begin = total;
            end = total + layer->count;
            found = true;
        }
        total += layer->count;
    }
    if (!found) begin = end = total;
    LayerIterator iterator(*this, begin, end);
    if (field) {
        iterator.addFilter(field, value, true);
    } else {
        iterator.m_current = iterator.scanFrom(0);
        iterator.m_firstMatch = iterator.m_current;
        iterator.m_valid = iterator.m_current != Iterator::kNone;
    }
    return iterator;
}

// ---- iterators -------------------------------------------------------------------------

Table::Iterator::Iterator(const Table& table) : m_table(&table), m_filters{} {}

unsigned long Table::Iterator::scanEnd() const { return m_table ? m_table->getNumItems() : 0; }

std::uint32_t Table::Iterator::scanFrom(unsigned long from) {
    const unsigned long end = scanEnd();
    for (unsigned long index = from; index < end; ++index)
        if (checkFilters(index)) return static_cast<std::uint32_t>(index);
    return kNone;
}

bool Table::Iterator::addFilter(const char* field, const void* value, bool equal) {
    if (!field || !m_table) return false;
    return addFilter(m_table->getField(m_table->getFieldIndex(field)), value, equal);
}

bool Table::Iterator::addFilter(const Field* field, const void* value, bool equal) {
    if (!field || !value || !m_table || m_filterCount >= m_filterCapacity) return false;
    if (m_table->getFieldIndex(field) == kNoIndex) return false;
    m_filters[m_filterCount++] = Filter{field, value, equal};
    m_current = kNone;
    m_firstMatch = kNone;
    m_current = scanFrom(0);
    m_firstMatch = m_current;
    m_valid = m_current != kNone;
    if (m_valid) patchUpValuePointers();
    return true;
}

bool Table::Iterator::initialise(const char* field, const void* value, bool equal) {
    if (!m_table) return false;
    if (field) return addFilter(field, value, equal);
    return initialise(static_cast<const Field*>(nullptr), value, equal);
}

bool Table::Iterator::initialise(const Field* field, const void* value, bool equal) {
    if (!m_table) return false;
    if (field) return addFilter(field, value, equal);
    const unsigned long from = m_current == kNone ? 0 : static_cast<unsigned long>(m_current) + 1;
    m_current = scanFrom(from);
    m_valid = m_current != kNone;
    m_firstMatch = m_current;
    return m_valid;
}

const unsigned char* Table::Iterator::operator*() const {
    return m_valid && m_table ? m_table->getItemAtIndex(m_current) : nullptr;
}

Table::Iterator& Table::Iterator::operator++() {
    if (!m_valid) return *this;
    const std::uint32_t next = scanFrom(static_cast<unsigned long>(m_current) + 1);
    if (next == kNone) m_valid = false;
    else m_current = next;
    return *this;
}

void Table::Iterator::reset() {
    m_current = m_firstMatch;
    m_valid = m_firstMatch != kNone;
}

unsigned long Table::Iterator::count() {
    if (m_firstMatch == kNone) return 0;
    const std::uint32_t savedCurrent = m_current;
    const bool savedValid = m_valid;
    unsigned long n = 1;
    for (std::uint32_t index = scanFrom(static_cast<unsigned long>(m_firstMatch) + 1); index != kNone;
         index = scanFrom(static_cast<unsigned long>(index) + 1))
        ++n;
    m_current = savedCurrent;
    m_valid = savedValid;
    return n;
}

namespace {

// A null text equals only another null text.
bool sameText(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

bool sameValue(const Field& field, const void* rowValue, const void* filterValue) {
    switch (field.getType()) {
        case Field::kString:
            return sameText(static_cast<const char*>(rowValue), static_cast<const char*>(filterValue));
        case Field::kBool:
            return *static_cast<const unsigned char*>(rowValue) == *static_cast<const unsigned char*>(filterValue);
        default:
            return std::memcmp(rowValue, filterValue, field.getSize()) == 0;
    }
}

}  // namespace

bool Table::Iterator::checkFilters(unsigned long rowIndex) {
    if (m_filterCount == 0) return true;
    const unsigned char* row = m_table->getItemAtIndex(rowIndex);
    for (unsigned i = 0; i < m_filterCount; ++i) {
        const Filter& filter = m_filters[i];
        GenericValue value;
        value.field = filter.field;
        if (m_table->getValue(value, row, filter.field) != VO_EOK) continue;
        if (sameValue(*filter.field, value.value, filter.value) != filter.equal) return false;
    }
    return true;
}

void Table::Iterator::patchUpValuePointers() {
    if (m_firstMatch == kNone) return;
    const unsigned char* first = m_table->getItemAtIndex(m_firstMatch);
    for (unsigned i = 0; i < m_filterCount;) {
        Filter& filter = m_filters[i];
        GenericValue value;
        value.field = filter.field;
        if (filter.equal) {
            if (m_table->getValue(value, first, filter.field) != VO_EOK) {
                m_valid = false;
                return;
            }
            filter.value = value.value;
            ++i;
            continue;
        }
        Iterator holder(*m_table);
        const unsigned char* row = holder.addFilter(filter.field, filter.value, true) ? *holder : nullptr;
        if (!row) {
            // No row holds the value: every row differs from it.
            for (unsigned j = i + 1; j < m_filterCount; ++j) m_filters[j - 1] = m_filters[j];
            --m_filterCount;
            continue;
        }
        if (m_table->getValue(value, row, filter.field) != VO_EOK) {
            m_valid = false;
            return;
        }
        filter.value = value.value;
        ++i;
    }
}

Table::LayerIterator::LayerIterator(const Table& table, std::uint64_t begin, std::uint64_t end)
    : Iterator(table), m_begin(begin), m_end(end) {}

bool Table::LayerIterator::checkFilters(unsigned long rowIndex) {
    return rowIndex >= m_begin && rowIndex < m_end && Iterator::checkFilters(rowIndex);
}

unsigned long Table::LayerIterator::scanEnd() const {
    const unsigned long end = Iterator::scanEnd();
    return m_end < end ? static_cast<unsigned long>(m_end) : end;
}

}  // namespace vorn::database
