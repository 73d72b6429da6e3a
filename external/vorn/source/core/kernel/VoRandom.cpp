#include "core/kernel/VoRandom.h"

namespace vorn {

namespace {
constexpr int kShift = 397;
constexpr std::uint32_t kUpperMask = 0x80000000u;
constexpr std::uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr std::uint32_t kMatrix = 0x9908B0DFu;
}  // namespace

void VoRandom::seed(unsigned int seed) {
    m_state[0] = seed | 1u;
    for (int i = 1; i < kStateSize; ++i) m_state[i] = m_state[i - 1] * 69069u;
    m_index = kStateSize;
}

void VoRandom::regenerate() {
    for (int k = 0; k < kStateSize; ++k) {
        const std::uint32_t next = m_state[(k + 1) % kStateSize];
        const std::uint32_t y = (m_state[k] & kUpperMask) | (next & kLowerMask);
        m_state[k] = m_state[(k + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    m_index = 0;
}

unsigned int VoRandom::rand() {
    if (m_index >= kStateSize) regenerate();
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int VoRandom::getInt(int min, int max) {
    if (min == max) return max;
    const std::uint32_t range = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min);
    return static_cast<int>(static_cast<std::uint32_t>(min) + rand() % range);
}

unsigned int VoRandom::getUInt(unsigned int min, unsigned int max) {
    if (min == max) return max;
    return min + rand() % (max - min);
}

float VoRandom::getFloat(float min, float max) {
    const float scale = (max - min) * (1.0f / 4294967296.0f);
    return min + static_cast<float>(rand()) * scale;
}

}  // namespace vorn
