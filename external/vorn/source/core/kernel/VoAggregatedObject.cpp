#include "core/kernel/VoAggregatedObject.h"

namespace vorn {

const VoClassID VoAggregatedObject::s_baseClassID(nullptr, "VoAggregatedObject");

VoAggregatedObject::iterator_common::iterator_common(const Registry& registry, Position start, bool recursive)
    : m_recursive(recursive), m_depth(1), m_levels{} {
    m_levels[0] = Level{&registry, start, 0};
}

std::uint32_t VoAggregatedObject::iterator_common::nextValid(const VoClassID* id) {
    const VoClassID* base = &VoAggregatedObject::s_baseClassID;
    while (m_depth > 0) {
        Level& level = m_levels[m_depth - 1];
        const Position end = level.registry->end();
        bool descend = false;
        if (level.node != end) {
            if (level.mode == 0 && level.node->first == id) return m_depth;
            if (level.mode == 1 && level.node->first == base) {
                if (id == base) return m_depth;
                descend = true;
            }
        }
        if (!descend) {
            if (m_recursive && level.mode == 0) {
                const Position nested = level.registry->find(base);
                if (nested == end) {
                    level.node = end;
                    --m_depth;
                    continue;
                }
                level.node = nested;
                level.mode = 1;
            } else {
                --m_depth;
                continue;
            }
        }
        const auto* child = static_cast<const VoAggregatedObject*>(level.node->second);
        ++level.node;  // resume after the nested object
        if (m_depth < kMaxDepth) {
            const Registry& registry = child->m_registry;
            m_levels[m_depth] = Level{&registry, registry.find(id), 0};
            ++m_depth;
        }
    }
    return 0;
}

std::uint32_t VoAggregatedObject::iterator_common::advance(const VoClassID* id) {
    if (m_depth == 0) return 0;
    ++m_levels[m_depth - 1].node;
    return nextValid(id);
}

bool VoAggregatedObject::iterator_common::operator==(const iterator_common& other) const {
    if (m_depth == 0 || other.m_depth == 0) return m_depth == other.m_depth;
    return m_levels[m_depth - 1].node == other.m_levels[other.m_depth - 1].node;
}

VoAggregatedObject::VoAggregatedObject(VoIAllocPool& pool)
    : m_registry(pool, 8, 65535, 4.0f, true), m_withoutTable(m_registry.tableSize() < 2) {
    if (m_withoutTable) voErrnoSilent(VO_ENOMEM);
}

void VoAggregatedObject::addObject(const VoClassID* id, void* object) {
    if (!object || m_withoutTable) return;
    for (; id; id = id->getParent()) m_registry.insert(Registry::Entry{id, object});
}

bool VoAggregatedObject::removeObject(const VoClassID* id, void* object) {
    bool all = true;
    for (; id; id = id->getParent()) {
        bool removed = false;
        for (auto node = m_registry.find(id); node != m_registry.end() && node->first == id; ++node) {
            if (node->second != object) continue;
            m_registry.erase(node);
            removed = true;
            break;
        }
        all = all && removed;
    }
    return all;
}

void VoAggregatedObject::debugPrint(VoILog&) const {}

}  // namespace vorn
