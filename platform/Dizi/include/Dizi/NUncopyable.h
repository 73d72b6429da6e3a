#pragma once

// Base for objects that must never be copied or moved.
class NUncopyable {
public:
    NUncopyable() = default;
    NUncopyable(const NUncopyable&) = delete;
    NUncopyable& operator=(const NUncopyable&) = delete;

protected:
    ~NUncopyable() = default;
};
