#pragma once
// Simulated race times for the cars that are not driven. No race reaches it
// yet: it holds no times.

namespace vorn {
class VoIAllocPool;
}

namespace game {

class VirtualTimeGlue {
public:
    explicit VirtualTimeGlue(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    VirtualTimeGlue(const VirtualTimeGlue&) = delete;
    VirtualTimeGlue& operator=(const VirtualTimeGlue&) = delete;

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace game
