#pragma once
// The engine's deterministic random numbers: MT19937 with the seeding of its
// early published form (each word the previous one times 69069), so that a
// seed gives the same sequence on every machine.

#include <cstdint>

namespace vorn {

class VoRandom {
public:
    static constexpr int kStateSize = 624;

    explicit VoRandom(unsigned int seed) { this->seed(seed); }

    // Seeds differing only in the lowest bit give the same sequence.
    void seed(unsigned int seed);
    unsigned int rand();
    // [min, max), or max when both are equal (then nothing is drawn).
    int getInt(int min, int max);
    unsigned int getUInt(unsigned int min, unsigned int max);
    // min + r * ((max - min) * 2^-32) in float; may reach max by rounding.
    float getFloat(float min, float max);

private:
    void regenerate();

    std::uint32_t m_state[kStateSize];
    std::int32_t m_index;
};

}  // namespace vorn
