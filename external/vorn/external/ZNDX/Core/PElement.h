#pragma once
// The registry of element types: every object class and every structural
// element of a scene-graph file has one descriptor, registered by its static
// constructor. Attributes get dense ids from 1; start-up gives each element
// a prime so that a type test is one 64-bit remainder.

#include <cstdint>

#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PObject;

namespace PSchema {
void orderLibraryElements();
}

// The scene graph's name hash: h = h * 33 + (c & 0x1f), from 1973 for table
// positions and from 3677 for the full 32-bit hash.
std::uint32_t PHashBucket(const char* name);
std::uint32_t PHashFull(const char* name);

struct PAttribute {
    enum PAttributeType : int {
        PATTRIBUTE_INT = 1,
        PATTRIBUTE_STRING = 2,
        PATTRIBUTE_FLOAT = 3,
        PATTRIBUTE_VEC2 = 4,
        PATTRIBUTE_VEC3 = 5,
        PATTRIBUTE_VEC4 = 6,
        // Only handed to writers: a link attribute written in link form.
        PATTRIBUTE_LINK = 7,
    };

    const char* name;
    unsigned* id;
    PAttributeType type;
};

class PElement {
public:
    using CreateFn = PObject* (*)(PDatabase& database, const char* name);

    // One entry of the element name table.
    struct NameEntry {
        NameEntry* next;
        const char* name;
        PElement* element;
        std::uint32_t hash;
    };

    // A record of the library's own table (PSchema.h) takes the table's
    // attributes and flags; the arguments' are ignored.
    PElement(const char* name, CreateFn create, const PElement* parent, const PAttribute* attributes,
             int attributeCount, unsigned flags);
    // Anonymous: only for type tests.
    explicit PElement(const PElement* parent);
    ~PElement();
    PElement(const PElement&) = delete;
    PElement& operator=(const PElement&) = delete;

    enum : unsigned { FLAG_LISTABLE = 1u << 0 };

    const char* getName() const { return m_name; }
    const PElement* getParent() const { return m_parent; }
    CreateFn getCreateFunction() const { return m_create; }
    const PAttribute* getAttributes() const { return m_attributes; }
    int getAttributeCount() const { return m_attributeCount; }
    unsigned getFlags() const { return m_flags; }
    int getListableIndex() const { return m_listableIndex; }
    std::uint32_t getPrime() const { return m_prime; }
    std::int64_t getTypeProduct() const { return m_typeProduct; }
    const PElement* getNext() const { return m_next; }

    // True when this element is `other` or derives from it: the prime test
    // once primes are assigned, the parent walk for an element registered
    // after that (whose prime is still 0).
    bool isA(const PElement& other) const;

    static PResult registerElement(PElement& element);
    static PResult unregisterElement(PElement& element);
    // The registered element of that name; s_terminator for any name
    // beginning with '/'; null otherwise.
    static const PElement* tokeniseElement(const char* name);
    // Null when id is 0 or past the table.
    static const PAttribute* getAttributeByID(int id);
    static PResult buildAttributeTable();
    static void freeAttributeTable();
    static PResult assignPrimes();
    static PResult sortDatabaseListables();
    static void freeDatabaseListables();

    struct ListableEntry {
        const PElement* element;
        int depth;
    };

    static PElement* s_first;
    static int s_elementCount;
    static unsigned s_curAttribID;
    static unsigned m_attributeTableSize;
    static const PAttribute** m_attributeTable;
    static ListableEntry* m_databaseListableElements;
    static int m_databaseListableElementCount;
    static PElement s_terminator;

    static NameEntry** getHashTable();

private:
    friend void PSchema::orderLibraryElements();

    PElement* m_next = nullptr;
    const char* m_name;
    const PElement* m_parent;
    CreateFn m_create;
    const PAttribute* m_attributes;
    int m_attributeCount;
    unsigned m_flags;
    int m_listableIndex = -1;
    std::uint32_t m_prime = 0;
    std::int64_t m_typeProduct = 0;
    NameEntry m_nameEntry{};
    // Work field of assignPrimes.
    int m_height = 0;

    bool isRegistered() const;
};

class PPrimeGenerator {
public:
    PPrimeGenerator() = default;
    ~PPrimeGenerator();
    PPrimeGenerator(const PPrimeGenerator&) = delete;
    PPrimeGenerator& operator=(const PPrimeGenerator&) = delete;

    // The first `count` primes; 13 when they cannot be held.
    PResult calcPrimes(unsigned count);
    unsigned getCount() const { return m_count; }
    std::uint32_t getPrime(unsigned index) const { return m_primes[index]; }

private:
    std::uint32_t* m_primes = nullptr;
    unsigned m_count = 0;
};

// The create function of a class's element.
template <class T>
PObject* createInstance(PDatabase& database, const char* name) {
    return new T(database, name);
}

}  // namespace ZNDX
