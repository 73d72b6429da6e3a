#pragma once
// Every byte the scene graph uses comes through six hooks that the program
// supplies (the game's scene-graph pools, or the engine's aligned allocator
// before they exist). Objects allocate through the object hooks by deriving
// from PMemoryBase.

#include <cstddef>

namespace ZNDX {

// size bytes aligned to 16; null on failure. file and line are not used.
void* PMalloc(std::size_t size, const char* file, int line);
// size bytes with the alignment; at most 16 becomes 16 once size >= 16.
void* PMalloc(std::size_t size, std::size_t alignment, const char* file, int line);
void PFree(void* memory);
// Memory for a scene-graph object, aligned to 16.
void* PMallocObject(std::size_t size);
void PFreeObject(void* memory);
// Storage for an object name, alignment 1.
void* PMallocName(std::size_t size);
void PFreeName(void* memory);

class PMemoryBase {
public:
    // noexcept: a failed allocation makes the new-expression give null,
    // which every creator checks.
    static void* operator new(std::size_t size) noexcept { return PMallocObject(size); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* memory) noexcept { PFreeObject(memory); }
    static void operator delete(void*, void*) noexcept {}
};

class PElement;

class PBase : public PMemoryBase {
public:
    static PElement s_element;
    virtual const PElement& getType() const;
    // True for the class's own element and every base element of it.
    virtual bool isType(const PElement& element) const;
    virtual ~PBase() = default;
};

// A copy of `text` in name storage; null for null text or a failed copy.
char* PStrdupName(const char* text);
// A copy of `text` through PMalloc; null for null text or a failed copy.
char* PStrdup(const char* text);

}  // namespace ZNDX

#define PMALLOC(size) ::ZNDX::PMalloc((size), __FILE__, __LINE__)
#define PMALLOC_ALIGNED(size, alignment) ::ZNDX::PMalloc((size), (alignment), __FILE__, __LINE__)
