#pragma once
// Arbitrates the depth of field between its requesters. No requester and no
// post-process plugin reach it yet: its update settles nothing.

namespace game {

class DepthOfFieldArbiter {
public:
    DepthOfFieldArbiter() = default;
    ~DepthOfFieldArbiter() = default;
    DepthOfFieldArbiter(const DepthOfFieldArbiter&) = delete;
    DepthOfFieldArbiter& operator=(const DepthOfFieldArbiter&) = delete;

    void update() {}
};

}  // namespace game
