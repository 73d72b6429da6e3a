// Filling tables: population from XML or binary sections, patches, extension
// layers and collapsing them.

#include <cstring>
#include <new>

#include "core/kernel/VoSerialiseBuffer.h"
#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"
#include "database/Table.h"

namespace vorn::database {

namespace {

// Bytes left to read.
std::uint64_t remaining(const VoSerialiseBuffer& buffer) {
    const unsigned long position = buffer.getPosition();
    const unsigned long highest = buffer.getHighestPosition();
    return position < highest ? highest - position : 0;
}

// Moves the read position on without copying anything.
VOerrno skip(VoSerialiseBuffer& buffer, std::uint64_t length) {
    if (length == 0) return VO_EOK;
    if (remaining(buffer) < length) return VO_ENOBUFS;
    // The end of the data may be the end of the buffer, where setPosition
    // refuses to go: land one byte short and read that byte.
    if (VOerrno result = buffer.setPosition(static_cast<unsigned long>(buffer.getPosition() + length - 1)))
        return result;
    unsigned char last;
    return buffer.read(&last, 1);
}

// Whether n rows of the stride fit in what is left; a count read from a
// buffer must never describe rows past its end.
bool rowsFit(const VoSerialiseBuffer& buffer, std::uint32_t count, std::uint32_t stride) {
    return static_cast<std::uint64_t>(count) * stride <= remaining(buffer);
}

unsigned char* cursor(VoSerialiseBuffer& buffer) { return buffer.getWritableBuffer() + buffer.getPosition(); }

const char* fieldText(const VoXmlTreeIterator& row, const Field& field) {
    VoXmlTreeIterator child = row.enumChildren(VoXmlTreeNodeType::Element, field.getName());
    return child.isValid() ? child.getElementText() : nullptr;
}

std::uint32_t countRows(VoXmlTreeIterator& root, const char* name) {
    std::uint32_t count = 0;
    for (VoXmlTreeIterator it = root.enumChildren(VoXmlTreeNodeType::Element, name); it.isValid(); ++it) ++count;
    return count;
}

VOerrno writeZeros(VoSerialiseBuffer& buffer, std::uint32_t size) {
    static const unsigned char kZeros[16] = {};
    while (size) {
        const std::uint32_t part = size < sizeof kZeros ? size : sizeof kZeros;
        if (VOerrno result = buffer.write(kZeros, part)) return result;
        size -= part;
    }
    return VO_EOK;
}

}  // namespace

Table::Layer* Table::newLayer(unsigned char* start, std::uint32_t count, std::uint32_t id, std::uint32_t extension) {
    void* memory = m_pool.allocate(sizeof(Layer), alignof(Layer));
    if (!memory) return nullptr;
    return ::new (memory)
        Layer{start, static_cast<std::uint64_t>(m_stride) * count, id, extension, nullptr, count};
}

void Table::beginPopulation(Database* database) {
    m_database = database;
    m_tableIndex = 0;
    for (std::uint32_t i = 0; i < database->getTableCount(); ++i) {
        const Table* table = database->getTableAtIndex(i);
        if (table && strcasecmp(table->getName(), m_name) == 0) {
            m_tableIndex = i;
            break;
        }
    }
}

VOerrno Table::populate(Database* database, VoSerialiseBuffer& buffer, VoXmlTreeIterator& root) {
    beginPopulation(database);
    freeLayers();
    const std::uint32_t count = countRows(root, m_name);
    Layer* layer = newLayer(cursor(buffer), count, 0, 0);
    if (!layer) return voErrnoSilent(VO_ENOMEM);
    m_firstLayer = layer;
    const std::uint16_t header[2] = {kRowTag, static_cast<std::uint16_t>(m_tableIndex)};
    for (VoXmlTreeIterator row = root.enumChildren(VoXmlTreeNodeType::Element, m_name); row.isValid(); ++row) {
        if (VOerrno result = buffer.write(header, sizeof header)) return result;
        for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
            const char* text = fieldText(row, m_fields[i]);
            const VOerrno result =
                text ? m_fields[i].process(text, buffer, *database) : writeZeros(buffer, m_fields[i].getSize());
            if (result) return result;
        }
    }
    return VO_EOK;
}

VOerrno Table::populate(Database* database, VoSerialiseBuffer& buffer) {
    beginPopulation(database);
    freeLayers();
    std::uint32_t count = 0;
    if (VOerrno result = buffer.read(&count, 4)) return result;
    if (!rowsFit(buffer, count, m_stride)) return voErrnoSilent(VO_ENOBUFS);
    Layer* layer = newLayer(cursor(buffer), count, 0, 0);
    if (!layer) return voErrnoSilent(VO_ENOMEM);
    m_firstLayer = layer;
    return skip(buffer, static_cast<std::uint64_t>(count) * m_stride);
}

// ---- patches ---------------------------------------------------------------------------

VOerrno Table::patch(VoXmlTreeIterator& root, unsigned long extensionLimit) {
    if (!m_database) return VO_EOK;
    const unsigned idIndex = getFieldIndex(s_idFieldName);
    for (VoXmlTreeIterator element = root.enumChildren(VoXmlTreeNodeType::Element, m_name); element.isValid();
         ++element) {
        VoXmlTreeIterator idChild = element.enumChildren(VoXmlTreeNodeType::Element, s_idFieldName);
        const char* idText = idChild.isValid() ? idChild.getElementText() : nullptr;
        if (!idText || idIndex == kNoIndex) continue;
        const std::int32_t id = static_cast<std::int32_t>(static_cast<std::uint32_t>(voStrToUL(idText, nullptr, 0)));
        const unsigned char* row = getItemById(id);
        if (!row) continue;
        unsigned int layerId = 0;
        getLayerId(row, layerId);
        if (layerId > extensionLimit) continue;
        for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
            const char* text = fieldText(element, m_fields[i]);
            if (!text) continue;
            // A serialise buffer over just this value's bytes.
            unsigned char* at = const_cast<unsigned char*>(row) + m_fields[i].getOffset();
            VoSerialiseBuffer value(at, m_fields[i].getSize());
            if (VOerrno result = m_fields[i].patch(text, value, *m_database)) return result;
        }
    }
    return VO_EOK;
}

VOerrno Table::patch(VoSerialiseBuffer& buffer, unsigned long extensionLimit, unsigned long stringBase) {
    std::uint32_t count = 0;
    const VOerrno read = buffer.read(&count, 4);
    const Field* idField = getField(getFieldIndex(s_idFieldName));
    if (read || !idField || count == 0) return read;
    if (!rowsFit(buffer, count, m_stride)) return voErrnoSilent(VO_ENOBUFS);
    const std::uint32_t valuesSize = m_stride - kRowHeaderSize;
    for (std::uint32_t r = 0; r < count; ++r) {
        std::uint16_t header[2];
        if (VOerrno result = buffer.read(header, sizeof header)) return result;
        const unsigned char* values = cursor(buffer);
        if (header[1] != m_tableIndex || !m_database) {
            if (VOerrno result = skip(buffer, valuesSize)) return result;
            continue;
        }
        std::int32_t id;
        std::memcpy(&id, values + idField->getOffset(), 4);
        const unsigned char* row = getItemById(id);
        unsigned int layerId = 0;
        if (row && getLayerId(row, layerId) && layerId <= extensionLimit) {
            unsigned char* target = const_cast<unsigned char*>(row);
            std::memmove(target, values, valuesSize);
            for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
                if (m_fields[i].getType() != Field::kString) continue;
                std::uint32_t reference;
                std::memcpy(&reference, target + m_fields[i].getOffset(), 4);
                reference += static_cast<std::uint32_t>(stringBase);
                std::memcpy(target + m_fields[i].getOffset(), &reference, 4);
            }
        }
        if (VOerrno result = skip(buffer, valuesSize)) return result;
    }
    return VO_EOK;
}

// ---- extensions ------------------------------------------------------------------------

VOerrno Table::findInsertionPoint(unsigned int extensionId, Layer*& after) const {
    after = nullptr;
    if (!m_firstLayer) return voErrnoSilent(VO_EDOOFUS);
    Layer* layer = m_firstLayer;
    while (layer->next && layer->next->id < extensionId) layer = layer->next;
    if (layer->next && layer->next->id == extensionId) return voErrnoSilent(VO_EDOOFUS);
    after = layer;
    return VO_EOK;
}

std::uint32_t Table::countNewRows(VoXmlTreeIterator& root, DuplicateBehaviour behaviour) const {
    std::uint32_t count = 0;
    for (VoXmlTreeIterator element = root.enumChildren(VoXmlTreeNodeType::Element, m_name); element.isValid();
         ++element) {
        if (behaviour == Replace) {
            int id = 0;
            VoXmlTreeIterator idChild = element.enumChildren(VoXmlTreeNodeType::Element, s_idFieldName);
            if (idChild.isValid() && idChild.enumChildren(VoXmlTreeNodeType::Text, nullptr).getValue(id) == VO_EOK &&
                getItemById(id))
                continue;
        }
        ++count;
    }
    return count;
}

VOerrno Table::settleExtension(Layer* layer, Layer* after, VOerrno result) {
    if (result == VO_EOK && layer->count > 0) {
        layer->next = after->next;
        after->next = layer;
    } else {
        m_pool.deallocate(layer, sizeof(Layer));
    }
    return result;
}

VOerrno Table::addExtension(VoXmlTreeIterator& root, VoSerialiseBuffer& buffer, unsigned int extensionId,
                            DuplicateBehaviour behaviour) {
    Layer* after = nullptr;
    if (VOerrno result = findInsertionPoint(extensionId, after)) return result;
    const std::uint32_t count = countNewRows(root, behaviour);
    Layer* layer = newLayer(cursor(buffer), count, extensionId, 1);
    if (!layer) return voErrnoSilent(VO_ENOMEM);

    const std::uint16_t header[2] = {kRowTag, static_cast<std::uint16_t>(m_tableIndex)};
    VOerrno result = VO_EOK;
    for (VoXmlTreeIterator element = root.enumChildren(VoXmlTreeNodeType::Element, m_name);
         element.isValid() && result == VO_EOK; ++element) {
        const unsigned char* existing = nullptr;
        if (behaviour == Replace) {
            int id = 0;
            VoXmlTreeIterator idChild = element.enumChildren(VoXmlTreeNodeType::Element, s_idFieldName);
            if (idChild.isValid() && idChild.enumChildren(VoXmlTreeNodeType::Text, nullptr).getValue(id) == VO_EOK)
                existing = getItemById(id);
        }
        if (existing) {
            for (std::uint32_t i = 0; i < m_fieldCount && result == VO_EOK; ++i) {
                const char* text = fieldText(element, m_fields[i]);
                if (!text) continue;
                VoSerialiseBuffer value(const_cast<unsigned char*>(existing) + m_fields[i].getOffset(),
                                        m_fields[i].getSize());
                result = m_fields[i].process(text, value, *m_database);
            }
            continue;
        }
        result = buffer.write(header, sizeof header);
        for (std::uint32_t i = 0; i < m_fieldCount && result == VO_EOK; ++i) {
            const char* text = fieldText(element, m_fields[i]);
            result = text ? m_fields[i].process(text, buffer, *m_database) : writeZeros(buffer, m_fields[i].getSize());
        }
    }
    return settleExtension(layer, after, result);
}

VOerrno Table::addExtension(VoSerialiseBuffer& buffer, unsigned int extensionId, unsigned long stringBase) {
    Layer* after = nullptr;
    if (VOerrno result = findInsertionPoint(extensionId, after)) return result;
    std::uint32_t count = 0;
    if (VOerrno result = buffer.read(&count, 4)) return result;
    if (!rowsFit(buffer, count, m_stride)) return voErrnoSilent(VO_ENOBUFS);
    Layer* layer = newLayer(cursor(buffer), count, extensionId, 1);
    if (!layer) return voErrnoSilent(VO_ENOMEM);
    // Strings of the extension start at the base its block gets in the chain.
    unsigned char* row = layer->start + kRowHeaderSize;
    for (std::uint32_t r = 0; r < count; ++r, row += m_stride) {
        for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
            if (m_fields[i].getType() != Field::kString) continue;
            std::uint32_t reference;
            std::memcpy(&reference, row + m_fields[i].getOffset(), 4);
            reference += static_cast<std::uint32_t>(stringBase);
            std::memcpy(row + m_fields[i].getOffset(), &reference, 4);
        }
    }
    const VOerrno result = skip(buffer, static_cast<std::uint64_t>(count) * m_stride);
    return settleExtension(layer, after, result);
}

void Table::removeLayer(unsigned int id, const unsigned char* block, std::uint64_t size) {
    for (Layer** link = &m_firstLayer; *link; link = &(*link)->next) {
        Layer* layer = *link;
        if (layer->extension && layer->id == id && layer->start >= block && layer->start <= block + size) {
            *link = layer->next;
            m_pool.deallocate(layer, sizeof(Layer));
            return;
        }
    }
}

void Table::collapseExtensions() {
    if (!m_firstLayer) return;
    const Field* idField = getField(getFieldIndex(s_idFieldName));
    for (Layer* current = m_firstLayer->next; current; current = current->next) {
        for (std::uint32_t r = 0; r < current->count; ++r) {
            const unsigned char* row = current->start + static_cast<std::uint64_t>(r) * m_stride + kRowHeaderSize;
            int id = 0;
            if (!idField) {
                voErrnoSilent(VO_ENOENT);
                continue;
            }
            if (getValue(id, row, idField) != VO_EOK) continue;
            // Delete every match in a lower layer; each deletion shifts rows,
            // so the walk starts again.
            bool deleted = true;
            while (deleted) {
                deleted = false;
                Iterator matches(*this);
                if (!matches.addFilter(idField, &id, true)) break;
                for (; matches.isValid(); ++matches) {
                    const unsigned char* match = *matches;
                    const Layer* holder = layerOf(match);
                    if (!holder || holder == current || holder->id >= current->id) continue;
                    Layer* layer = const_cast<Layer*>(holder);
                    unsigned char* header = const_cast<unsigned char*>(match) - kRowHeaderSize;
                    const std::uint64_t position = static_cast<std::uint64_t>(header - layer->start) / m_stride;
                    std::memmove(header, header + m_stride,
                                 static_cast<std::size_t>((layer->count - position - 1) * m_stride));
                    --layer->count;
                    deleted = true;
                    break;
                }
            }
        }
    }
}

}  // namespace vorn::database
