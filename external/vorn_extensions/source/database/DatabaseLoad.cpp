// Filling the database: population, patches and extensions, from XML
// documents or binary buffers.

#include <cstring>
#include <new>

#include "core/kernel/VoSerialiseBuffer.h"
#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"

namespace vorn::database {

namespace {

constexpr std::uint32_t kSectionTag = 0x2A2B0000u;

bool readMagic(VoSerialiseBuffer& buffer, const char* magic) {
    char bytes[4];
    return buffer.read(bytes, 4) == VO_EOK && std::memcmp(bytes, magic, 4) == 0;
}

// 89 without a "schemaVersion" child, 90 for another version.
VOerrno checkVersion(VoXmlTreeIterator& root, std::uint32_t expected) {
    VoXmlTreeIterator version = root.enumChildren(VoXmlTreeNodeType::Element, "schemaVersion");
    if (!version.isValid()) return kDatabaseNoSchemaVersion;
    // An absent attribute reads as 0 and records nothing.
    const char* text = version.getAttribute("version");
    const unsigned int value = text ? static_cast<unsigned int>(voStrToUL(text, nullptr, 0)) : 0;
    return value == expected ? VO_EOK : kDatabaseWrongSchemaVersion;
}

// The section tag of table k; VO_EBADF (reported) when another.
VOerrno readSectionTag(VoSerialiseBuffer& buffer, std::uint32_t k) {
    std::uint32_t tag = 0;
    if (VOerrno result = buffer.read(&tag, 4)) return result;
    if ((tag & 0xFFFF0000u) != kSectionTag || (tag & 0xFFFFu) != (k & 0xFFFFu)) return voErrnoSilent(VO_EBADF);
    return VO_EOK;
}

std::uint64_t remaining(const VoSerialiseBuffer& buffer) {
    return buffer.getPosition() < buffer.getHighestPosition() ? buffer.getHighestPosition() - buffer.getPosition() : 0;
}

}  // namespace

VOerrno Database::populate(VoIAllocPool* pool, unsigned char* buffer, unsigned long size) {
    VoSerialiseBuffer reader(buffer, size, size);
    if (!buffer || !readMagic(reader, "SBDV")) return voErrnoSilent(VO_ENOEXEC);
    std::uint32_t version = 0;
    if (reader.read(&version, 4) != VO_EOK) return voErrnoSilent(VO_ENOEXEC);
    if (version != m_schemaVersion) return kDatabaseWrongSchemaVersion;
    // Populated once until uninitialise: a second one would orphan the rows
    // and strings of the first.
    if (m_main.data || m_strings.getTotal() != 0) return voErrnoSilent(VO_EALREADY);

    m_main.data = buffer;
    m_main.dataSize = size;
    m_main.id = 0;
    m_main.pool = pool;

    VOerrno result = VO_EOK;
    for (std::uint32_t k = 0; k < m_tableCount && result == VO_EOK; ++k) {
        result = readSectionTag(reader, k);
        if (result == VO_EOK) result = m_tables[k]->populate(this, reader);
    }

    if (!readMagic(reader, "PRTS")) return voErrnoSilent(VO_ENOEXEC);
    std::uint32_t length = 0;
    if (reader.read(&length, 4) != VO_EOK || length > remaining(reader)) return voErrnoSilent(VO_ENOBUFS);
    const char* strings = reinterpret_cast<const char*>(buffer + reader.getPosition());
    std::uint64_t base = 0;
    if (VOerrno added = m_strings.addBlock(strings, length, nullptr, base)) return added;
    m_main.ownsStrings = false;
    m_main.strings = strings;
    m_main.stringsSize = length;
    return result;
}

VOerrno Database::populate(VoXmlTreeIterator& root) {
    if (VOerrno version = checkVersion(root, m_schemaVersion)) return version;
    if (m_main.data || m_strings.getTotal() != 0) return voErrnoSilent(VO_EALREADY);

    std::uint64_t size = 0;
    for (std::uint32_t k = 0; k < m_tableCount; ++k) {
        std::uint64_t count = 0;
        for (VoXmlTreeIterator it = root.enumChildren(VoXmlTreeNodeType::Element, m_tables[k]->getName());
             it.isValid(); ++it)
            ++count;
        size += count * m_tables[k]->getStride();
    }
    unsigned char* data = nullptr;
    if (size) {
        data = static_cast<unsigned char*>(m_pool.allocate(static_cast<std::size_t>(size), 8));
        if (!data) return voErrnoSilent(VO_ENOMEM);
        std::memset(data, 0, static_cast<std::size_t>(size));
    }
    m_main.data = data;
    m_main.dataSize = size;
    m_main.pool = &m_pool;

    // Texts go through addString into run-time blocks starting at reference 0,
    // where the main block's strings would begin.
    VoSerialiseBuffer writer(data, static_cast<unsigned long>(size));
    VOerrno result = VO_EOK;
    for (std::uint32_t k = 0; k < m_tableCount && result == VO_EOK; ++k)
        result = m_tables[k]->populate(this, writer, root);
    return result;
}

// ---- patches ---------------------------------------------------------------------------

VOerrno Database::patch(VoXmlTreeIterator& root) {
    const char* limitText = root.getAttribute("extensionLimit");
    const int limit = limitText ? static_cast<int>(static_cast<std::uint32_t>(voStrToL(limitText, nullptr, 0))) : 0;
    const unsigned long extensionLimit = static_cast<unsigned long>(static_cast<long>(limit));
    if (VOerrno version = checkVersion(root, m_schemaVersion)) return version;
    for (std::uint32_t k = 0; k < m_tableCount; ++k)
        if (VOerrno result = m_tables[k]->patch(root, extensionLimit)) return result;
    return VO_EOK;
}

VOerrno Database::patch(unsigned char* buffer, unsigned long size) {
    VoSerialiseBuffer reader(buffer, size, size);
    if (!buffer || !readMagic(reader, "PBDV")) return voErrnoSilent(VO_ENOEXEC);
    std::uint64_t limit = 0;
    std::uint32_t version = 0;
    if (reader.read(&limit, 8) != VO_EOK || reader.read(&version, 4) != VO_EOK) return voErrnoSilent(VO_ENOEXEC);
    if (version != m_schemaVersion) return kDatabaseWrongSchemaVersion;

    // Every patch's strings join the chain at the total as it is now; earlier
    // patch blocks stay, so their references keep resolving.
    const std::uint64_t stringBase = m_strings.getTotal();
    VOerrno result = VO_EOK;
    for (std::uint32_t k = 0; k < m_tableCount && result == VO_EOK; ++k) {
        result = readSectionTag(reader, k);
        if (result == VO_EOK) result = m_tables[k]->patch(reader, static_cast<unsigned long>(limit),
                                                          static_cast<unsigned long>(stringBase));
    }

    if (!readMagic(reader, "PRTS")) return voErrnoSilent(VO_ENOEXEC);
    std::uint64_t length = 0;
    if (reader.read(&length, 8) != VO_EOK || length > remaining(reader)) return voErrnoSilent(VO_ENOBUFS);
    if (length > 0) {
        char* copy = static_cast<char*>(m_pool.allocate(static_cast<std::size_t>(length), 1));
        if (!copy) return voErrnoSilent(VO_ENOMEM);
        std::memcpy(copy, buffer + reader.getPosition(), static_cast<std::size_t>(length));
        std::uint64_t base = 0;
        if (VOerrno added = m_strings.addBlock(copy, length, &m_pool, base)) {
            m_pool.deallocate(copy, static_cast<std::size_t>(length));
            return added;
        }
        m_patchStrings = copy;
        m_patchStringsSize = length;
    }
    return result;
}

// ---- extensions ------------------------------------------------------------------------

VOerrno Database::addExtension(VoXmlTreeIterator& root, int extensionId, Table::DuplicateBehaviour behaviour) {
    if (VOerrno version = checkVersion(root, m_schemaVersion)) return version;
    void* memory = m_pool.allocate(sizeof(Layer), alignof(Layer));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    Layer* layer = ::new (memory) Layer;

    std::uint64_t size = 0;
    for (std::uint32_t k = 0; k < m_tableCount; ++k)
        size += static_cast<std::uint64_t>(m_tables[k]->countNewRows(root, behaviour)) * m_tables[k]->getStride();
    unsigned char* data = nullptr;
    if (size) {
        data = static_cast<unsigned char*>(m_pool.allocate(static_cast<std::size_t>(size), 8));
        if (!data) {
            layer->~Layer();
            m_pool.deallocate(layer, sizeof(Layer));
            return voErrnoSilent(VO_ENOMEM);
        }
        std::memset(data, 0, static_cast<std::size_t>(size));
    }
    layer->data = data;
    layer->dataSize = size;
    layer->id = extensionId;
    layer->pool = &m_pool;
    if (m_extensions.pushBack(layer) != VO_EOK) {
        releaseExtension(layer);
        return voErrnoSilent(VO_ENOMEM);
    }

    VoSerialiseBuffer writer(data, static_cast<unsigned long>(size));
    for (std::uint32_t k = 0; k < m_tableCount; ++k)
        if (VOerrno result =
                m_tables[k]->addExtension(root, writer, static_cast<unsigned int>(extensionId), behaviour))
            return result;
    return VO_EOK;
}

VOerrno Database::addExtension(VoIAllocPool* pool, unsigned char* buffer, unsigned long size, int extensionId) {
    VoSerialiseBuffer reader(buffer, size, size);
    if (!buffer || !readMagic(reader, "SBDV")) return voErrnoSilent(VO_ENOEXEC);
    std::uint32_t version = 0;
    if (reader.read(&version, 4) != VO_EOK) return voErrnoSilent(VO_ENOEXEC);
    if (version != m_schemaVersion) return kDatabaseWrongSchemaVersion;

    // From here the buffer is ours: kept, or given back on failure.
    auto fail = [&](VOerrno code, Layer* layer) {
        for (std::uint32_t k = 0; k < m_tableCount; ++k)
            m_tables[k]->removeLayer(static_cast<unsigned int>(extensionId), buffer, size);
        if (layer) {
            layer->~Layer();
            m_pool.deallocate(layer, sizeof(Layer));
        }
        if (pool) pool->deallocate(buffer, size);
        return code;
    };
    void* memory = m_pool.allocate(sizeof(Layer), alignof(Layer));
    if (!memory) return fail(voErrnoSilent(VO_ENOMEM), nullptr);
    Layer* layer = ::new (memory) Layer;
    layer->data = buffer;
    layer->dataSize = size;
    layer->id = extensionId;
    layer->pool = pool;

    const std::uint64_t stringBase = m_strings.getTotal();
    for (std::uint32_t k = 0; k < m_tableCount; ++k) {
        VOerrno result = readSectionTag(reader, k);
        if (result == VO_EOK)
            result = m_tables[k]->addExtension(reader, static_cast<unsigned int>(extensionId),
                                               static_cast<unsigned long>(stringBase));
        if (result) return fail(result, layer);
    }
    if (!readMagic(reader, "PRTS")) return fail(voErrnoSilent(VO_ENOEXEC), layer);
    std::uint32_t length = 0;
    if (reader.read(&length, 4) != VO_EOK || length > remaining(reader)) return fail(voErrnoSilent(VO_ENOBUFS), layer);
    const char* strings = reinterpret_cast<const char*>(buffer + reader.getPosition());
    if (m_extensions.pushBack(layer) != VO_EOK) return fail(voErrnoSilent(VO_ENOMEM), layer);
    std::uint64_t base = 0;
    if (VOerrno added = m_strings.addBlock(strings, length, nullptr, base)) {
        m_extensions.popBack();
        return fail(added, layer);
    }
    layer->strings = strings;
    layer->stringsSize = length;
    return VO_EOK;
}

}  // namespace vorn::database
