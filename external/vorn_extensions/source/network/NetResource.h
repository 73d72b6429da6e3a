#pragma once
// The network's service registry, in which the session manager interface
// is bound. No network service is made yet: it holds nothing.

namespace vorn {

class NetResource {
public:
    NetResource() = default;
    NetResource(const NetResource&) = delete;
    NetResource& operator=(const NetResource&) = delete;

    // The service bound under its type; none is bound yet.
    template <class T>
    T* get() const {
        return nullptr;
    }
};

}  // namespace vorn
