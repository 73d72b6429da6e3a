#pragma once
// The title's identity. The game derives its own with the numbers the
// network layers ask for; constructing one makes it the process-wide
// instance.

namespace vorn {

class VoTitleID {
public:
    VoTitleID();
    virtual ~VoTitleID();
    VoTitleID(const VoTitleID&) = delete;
    VoTitleID& operator=(const VoTitleID&) = delete;

    // The identity constructed last, or null before any.
    static VoTitleID* getInstance();
};

}  // namespace vorn
