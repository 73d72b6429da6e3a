#pragma once
#include <cstdint>

namespace vorn {

// An interned name: a pointer to the repository's copy of the text, or null.
// Two ids of one repository are equal exactly when their pointers are.
class VoID {
public:
    VoID() = default;
    explicit VoID(const char* stored) : m_str(stored) {}

    const char* getCStr() const { return m_str; }
    bool isNull() const { return m_str == nullptr; }
    bool operator==(const VoID& other) const { return m_str == other.m_str; }
    bool operator!=(const VoID& other) const { return m_str != other.m_str; }

private:
    const char* m_str = nullptr;
};

}  // namespace vorn
