#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

// Objects of derived classes live in malloc'ed memory.
class COskelMallocated {
public:
    static void* operator new(std::size_t size) {
        void* memory = std::malloc(size == 0 ? 1 : size);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    static void operator delete(void* memory) noexcept { std::free(memory); }
};
