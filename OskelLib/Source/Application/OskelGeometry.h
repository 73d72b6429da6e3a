#pragma once
// Points, sizes and rectangles of the application shell (origin top left,
// y growing downwards).

template <typename T>
struct NPointT {
    T x{};
    T y{};
    friend bool operator==(const NPointT& a, const NPointT& b) { return a.x == b.x && a.y == b.y; }
};

template <typename T>
struct NSizeT {
    T width{};
    T height{};
    friend bool operator==(const NSizeT& a, const NSizeT& b) { return a.width == b.width && a.height == b.height; }
};

template <typename T>
struct NRectangleT {
    NPointT<T> origin{};
    NSizeT<T> size{};
    NRectangleT() = default;
    NRectangleT(T x, T y, T width, T height) : origin{x, y}, size{width, height} {}
    bool IsEmpty() const { return size.width == T{} || size.height == T{}; }
    friend bool operator==(const NRectangleT& a, const NRectangleT& b) {
        return a.origin == b.origin && a.size == b.size;
    }
};

using NPoint = NPointT<float>;
using NSize = NSizeT<float>;
using NRectangle = NRectangleT<float>;
