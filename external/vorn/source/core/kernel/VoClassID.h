#pragma once
// Class identity without the language's type information: each class that
// takes part in type tests owns one static id that knows its parent's id.

namespace vorn {

class VoClassID {
public:
    // The name is for readers of the declaration only; it is not kept.
    constexpr VoClassID(const VoClassID* parent, const char* /*name*/) : m_parent(parent) {}
    VoClassID(const VoClassID&) = delete;
    VoClassID& operator=(const VoClassID&) = delete;

    const VoClassID* getParent() const { return m_parent; }

    // This id or one of its ancestors is `other` (by address).
    bool isTypeOf(const VoClassID& other) const {
        for (const VoClassID* id = this; id; id = id->m_parent)
            if (id == &other) return true;
        return false;
    }

private:
    const VoClassID* m_parent;
};

// The static id of a class: its s_classID, or s_baseClassID for a base class.
template <class T>
constexpr const VoClassID* voClassIdOf() {
    if constexpr (requires { T::s_classID; }) {
        return &T::s_classID;
    } else {
        return &T::s_baseClassID;
    }
}

}  // namespace vorn
