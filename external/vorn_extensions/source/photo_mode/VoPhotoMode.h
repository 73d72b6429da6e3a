#pragma once
// The engine's photo-mode switch. Nothing turns it on yet: it stays off.

namespace vorn {

class VoIAllocPool;

class VoPhotoMode {
public:
    explicit VoPhotoMode(VoIAllocPool& pool) : m_pool(pool) {}
    VoPhotoMode(const VoPhotoMode&) = delete;
    VoPhotoMode& operator=(const VoPhotoMode&) = delete;

    bool isEnabled() const { return false; }

private:
    [[maybe_unused]] VoIAllocPool& m_pool;
};

}  // namespace vorn
