#include "physics/VoPhysicsMaterialManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/kernel/VoLog.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlTree.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_World.h"

namespace vorn {

namespace {

// Base record, then each entry's block, in 16-byte steps.
constexpr unsigned int kBaseSize = 64;

struct Field {
    const char* name;
    float Physics::PhysicsMaterial::*member;
    // Mixing takes square roots of these, so a negative value is refused.
    bool nonNegative;
};

constexpr Field kFields[] = {
    {"restitution", &Physics::PhysicsMaterial::restitution, true},
    {"friction", &Physics::PhysicsMaterial::friction, true},
    {"cfm", &Physics::PhysicsMaterial::cfm, true},
    {"correctionVel", &Physics::PhysicsMaterial::correctionVel, true},
    {"minBounceVel", &Physics::PhysicsMaterial::minBounceVel, true},
    {"minSoftK", &Physics::PhysicsMaterial::minSoftK, true},
    {"minSoftS", &Physics::PhysicsMaterial::minSoftS, true},
    {"maxSoftK", &Physics::PhysicsMaterial::maxSoftK, true},
    {"maxSoftS", &Physics::PhysicsMaterial::maxSoftS, true},
    {"speedForMaxSoftness", &Physics::PhysicsMaterial::speedForMaxSoftness, true},
    {"dynamicScale", &Physics::PhysicsMaterial::dynamicScale, false},
    {"dynamicThreshold", &Physics::PhysicsMaterial::dynamicThreshold, false},
};

bool parseFloat(const char* text, float& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

std::uint32_t fourCC(const char* name, char last) {
    return static_cast<std::uint8_t>(name[0]) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(last)) << 24);
}

// Reads one material's values into out; false (with the reason logged) when
// the node is unusable.
bool readMaterial(const VoXmlTreeNode* node, Physics::PhysicsMaterial& out) {
    const char* name = node->getAttribute("name");
    if (name == nullptr || std::strlen(name) != 4) {
        voTrace("Physics material skipped: name \"%s\" is not four letters\n", name != nullptr ? name : "");
        return false;
    }
    out = Physics::PhysicsMaterial();
    for (const Field& f : kFields) {
        const char* text = node->getAttribute(f.name);
        if (text == nullptr) continue;
        float v = 0.0f;
        if (!parseFloat(text, v) || (f.nonNegative && v < 0.0f)) {
            voTrace("Physics material \"%s\" skipped: %s=\"%s\" is not a usable value\n", name, f.name, text);
            return false;
        }
        out.*f.member = v;
    }
    if (const char* colour = node->getAttribute("colour")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(colour, &end, 0);
        if (end == colour || *end != '\0' || v > 0xFFFFFFFFul) {
            voTrace("Physics material \"%s\" skipped: colour=\"%s\" is not a usable value\n", name, colour);
            return false;
        }
        out.colour = static_cast<std::uint32_t>(v);
    }
    out.ellipsoid = name[3] == '+';
    out.fourCC = fourCC(name, name[3]);
    return true;
}

}  // namespace

VoPhysicsMaterialManager::VoPhysicsMaterialManager(Physics::PhysicsWorld& world, VoIAllocPool& pool,
                                                   unsigned int maxEntries)
    : m_world(world), m_pool(pool) {
    if (maxEntries != 0) m_entries = static_cast<Entry*>(m_pool.allocate(sizeof(Entry) * maxEntries, alignof(Entry)));
    m_maxEntries = m_entries != nullptr ? maxEntries : 0;
}

VoPhysicsMaterialManager::~VoPhysicsMaterialManager() {
    finalise();
    if (m_entries != nullptr) m_pool.deallocate(m_entries);
}

unsigned int VoPhysicsMaterialManager::addDataEntry(unsigned int size, DataReader reader, DataRemapper remapper) {
    if (m_initialised || m_entryCount >= m_maxEntries) return kNoEntry;
    Entry& e = m_entries[m_entryCount];
    e.offset = kBaseSize + m_dataSize;
    e.size = size;
    e.reader = reader;
    e.remapper = remapper;
    m_dataSize += (size + 15u) & ~15u;
    return m_entryCount++;
}

unsigned int VoPhysicsMaterialManager::dataEntryOffset(unsigned int entry) const {
    return entry < m_entryCount ? m_entries[entry].offset : kNoEntry;
}

bool VoPhysicsMaterialManager::initialise(VoXmlTree& tree) {
    Physics::PhysicsMaterialManager* manager = m_world.m_materialManager;
    const VoXmlTreeNode* root = tree.getRootElement();
    if (root == nullptr || root->getName() == nullptr || std::strcmp(root->getName(), "MATERIALS") != 0) {
        voTrace("Physics materials not read: the document has no MATERIALS root\n");
        return false;
    }
    if (manager == nullptr) {
        voTrace("Physics materials not read: the world has no material manager\n");
        return false;
    }
    unsigned int count = 0;
    Physics::PhysicsMaterial scratch;
    for (const VoXmlTreeNode* n = root->getFirstNamedChild("MATERIAL"); n != nullptr;
         n = n->getFirstNamedSibling("MATERIAL"))
        if (readMaterial(n, scratch)) count += scratch.ellipsoid ? 2 : 1;
    m_initialised = true;
    if (!manager->createMaterialMemory(count, m_dataSize, 16)) {
        voTrace("Physics materials not read: no memory for %u materials\n", count);
        return false;
    }
    unsigned int index = 0;
    for (const VoXmlTreeNode* n = root->getFirstNamedChild("MATERIAL"); n != nullptr && index < manager->m_count;
         n = n->getFirstNamedSibling("MATERIAL")) {
        Physics::PhysicsMaterial m;
        if (!readMaterial(n, m)) continue;
        const bool pair = m.ellipsoid;
        for (int k = 0; k < (pair ? 2 : 1) && index < manager->m_count; ++k, ++index) {
            Physics::PhysicsMaterial* slot = manager->getMaterial(index);
            *slot = m;
            if (k == 1) {
                // The pair's second material: '!' as fourth letter, no ellipsoid.
                slot->fourCC = (m.fourCC & 0x00FFFFFFu) | (static_cast<std::uint32_t>('!') << 24);
                slot->ellipsoid = false;
            }
            for (unsigned int e = 0; e < m_entryCount; ++e)
                if (m_entries[e].reader != nullptr)
                    m_entries[e].reader(reinterpret_cast<unsigned char*>(slot) + m_entries[e].offset, n);
        }
    }
    return true;
}

void VoPhysicsMaterialManager::finalise() { m_initialised = false; }

}  // namespace vorn
