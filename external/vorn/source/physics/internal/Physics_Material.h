#pragma once
// Surface materials as the geometries find them by four-character code.

#include <cstdint>

namespace Physics {

struct PhysicsMaterial {
    std::uint32_t fourCC = 0;
    float friction = 1.0f;
    float restitution = 0.0f;
    bool ellipsoid = false;
};

class PhysicsMaterialManager {
public:
    PhysicsMaterialManager() = default;
    PhysicsMaterialManager(PhysicsMaterial* materials, std::uint32_t count) { setMaterials(materials, count); }

    void setMaterials(PhysicsMaterial* materials, std::uint32_t count) {
        m_materials = materials;
        m_count = count;
        m_setUp = true;
    }
    // Null before set-up and when there are no materials at all; an unknown
    // code gives the first material.
    const PhysicsMaterial* findMaterialFromFourCC(std::uint32_t code) const {
        if (!m_setUp || m_materials == nullptr || m_count == 0) return nullptr;
        for (std::uint32_t i = 0; i < m_count; ++i)
            if (m_materials[i].fourCC == code) return &m_materials[i];
        return &m_materials[0];
    }

private:
    PhysicsMaterial* m_materials = nullptr;
    std::uint32_t m_count = 0;
    bool m_setUp = false;
};

}  // namespace Physics
