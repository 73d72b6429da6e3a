#pragma once
// The career's debug exposure: the one instance the developer tools find.
// Nothing is exposed in this build; its update does nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game::career {

class Exposure : public vorn::VoUpdateable {
public:
    Exposure(vorn::VoIAllocPool& pool, vorn::VoGameResource& resource) : m_pool(pool), m_resource(resource) {
        m_instance = this;
    }
    ~Exposure() override {
        if (m_instance == this) m_instance = nullptr;
    }
    Exposure(const Exposure&) = delete;
    Exposure& operator=(const Exposure&) = delete;

    void update(const double&) override {}

    inline static Exposure* m_instance = nullptr;

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
};

}  // namespace game::career
