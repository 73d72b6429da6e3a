#pragma once
// Connects the front-end update to the game's services ("fe"). No front-end
// flow runs yet: it has no message queue of its own.

namespace vorn {
class VoIAllocPool;
class VoMessageQueue;
}  // namespace vorn

namespace game::FE {

class UpdateGlue {
public:
    explicit UpdateGlue(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    ~UpdateGlue() = default;
    UpdateGlue(const UpdateGlue&) = delete;
    UpdateGlue& operator=(const UpdateGlue&) = delete;

    vorn::VoMessageQueue* getMessageQueue() const { return nullptr; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace game::FE
