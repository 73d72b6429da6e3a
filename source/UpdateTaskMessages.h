#pragma once
// Messages for the update task's queue "update_task" beyond the life-cycle
// ones the application posts.

#include <cstdint>
#include <cstring>

#include "core/parallel/VoMessageQueue.h"

namespace TZK4::UpdateMessage {

// A quality or volume option from the front end: a 32-bit value read as an
// integer or a float by category, and the category's name.
class ChangeQualityMessage : public vorn::VoMessage {
public:
    static constexpr std::size_t kNameCapacity = 64;

    ChangeQualityMessage() { m_categoryName[0] = 0; }
    const char* getId() const override { return "ChangeQualityMessage"; }

    // A name that does not fit leaves the one held before.
    void setCategoryName(const char* name) {
        if (name && std::strlen(name) + 1 < kNameCapacity) std::memcpy(m_categoryName, name, std::strlen(name) + 1);
    }
    const char* getCategoryName() const { return m_categoryName; }

    void setIntValue(std::int32_t value) { std::memcpy(&m_value, &value, sizeof m_value); }
    void setFloatValue(float value) { std::memcpy(&m_value, &value, sizeof m_value); }
    std::int32_t getIntValue() const {
        std::int32_t value;
        std::memcpy(&value, &m_value, sizeof value);
        return value;
    }
    float getFloatValue() const {
        float value;
        std::memcpy(&value, &m_value, sizeof value);
        return value;
    }

private:
    std::uint32_t m_value = 0;
    char m_categoryName[kNameCapacity];
};

}  // namespace TZK4::UpdateMessage
