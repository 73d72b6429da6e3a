#pragma once
#include <cstdint>

namespace vorn {
class VoIAllocPool;
}

namespace FRONTIX {

// The front end's double-buffered message queue between the update side
// and the render side. No glyph system reads it yet: it holds no storage
// and carries no messages.
class MessageQueue {
public:
    MessageQueue(vorn::VoIAllocPool& pool, std::int32_t capacity) : m_pool(pool), m_capacity(capacity) {}
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Between frames: hands the update side's messages to the render side.
    void singleThreadedUpdate() {}

    std::int32_t getCapacity() const { return m_capacity; }
    std::int32_t getMessageCount() const { return 0; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    std::int32_t m_capacity;
};

}  // namespace FRONTIX
