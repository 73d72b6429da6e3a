#include "ZNDX/Core/PElement.h"

#include <cstring>

#include "ZNDX/Core/PSchema.h"

namespace ZNDX {

PElement* PElement::s_first = nullptr;
int PElement::s_elementCount = 0;
unsigned PElement::s_curAttribID = 1;
unsigned PElement::m_attributeTableSize = 0;
const PAttribute** PElement::m_attributeTable = nullptr;
PElement::ListableEntry* PElement::m_databaseListableElements = nullptr;
int PElement::m_databaseListableElementCount = 0;
PElement PElement::s_terminator("/", nullptr, nullptr, nullptr, 0, 0);

namespace {

constexpr unsigned kElementBuckets = 256;

std::uint32_t hashFrom(std::uint32_t h, const char* name) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) h = h * 33u + (*c & 0x1fu);
    return h;
}

}  // namespace

std::uint32_t PHashBucket(const char* name) { return hashFrom(1973u, name); }
std::uint32_t PHashFull(const char* name) { return hashFrom(3677u, name); }

PElement::NameEntry** PElement::getHashTable() {
    static NameEntry* s_table[kElementBuckets] = {};
    return s_table;
}

PElement::PElement(const char* name, CreateFn create, const PElement* parent, const PAttribute* attributes,
                   int attributeCount, unsigned flags)
    : m_name(name),
      m_parent(parent),
      m_create(create),
      m_attributes(attributes),
      m_attributeCount(attributes ? attributeCount : 0),
      m_flags(flags) {
    PSchema::assignLibraryIds();
    if (const PSchema::Row* row = PSchema::findRow(*this)) {
        m_attributes = row->attributes;
        m_attributeCount = row->attributeCount;
        m_flags = row->flags;
    } else {
        for (int i = 0; i < m_attributeCount; ++i) {
            if (m_attributes[i].id) *m_attributes[i].id = s_curAttribID;
            ++s_curAttribID;
            ++m_attributeTableSize;
        }
    }
    registerElement(*this);
}

PElement::PElement(const PElement* parent)
    : m_name(nullptr), m_parent(parent), m_create(nullptr), m_attributes(nullptr), m_attributeCount(0), m_flags(0) {
    PSchema::assignLibraryIds();
    registerElement(*this);
}

PElement::~PElement() { unregisterElement(*this); }

bool PElement::isRegistered() const {
    for (const PElement* e = s_first; e; e = e->m_next)
        if (e == this) return true;
    return false;
}

bool PElement::isA(const PElement& other) const {
    if (other.m_prime != 0 && m_typeProduct != 0) return m_typeProduct % std::int64_t(other.m_prime) == 0;
    for (const PElement* e = this; e; e = e->m_parent)
        if (e == &other) return true;
    return false;
}

PResult PElement::registerElement(PElement& element) {
    if (element.m_name && !(element.m_name[0] != '/' && tokeniseElement(element.m_name))) {
        NameEntry** bucket = &getHashTable()[PHashBucket(element.m_name) % kElementBuckets];
        const std::uint32_t hash = PHashFull(element.m_name);
        bool present = false;
        for (NameEntry* entry = *bucket; entry; entry = entry->next)
            if (entry->hash == hash && std::strcmp(entry->name, element.m_name) == 0) present = true;
        if (!present) {
            element.m_nameEntry = {*bucket, element.m_name, &element, hash};
            *bucket = &element.m_nameEntry;
        }
    }
    if (!element.isRegistered()) {
        element.m_next = s_first;
        s_first = &element;
        ++s_elementCount;
    }
    return PRESULT_OK;
}

PResult PElement::unregisterElement(PElement& element) {
    if (element.m_name) {
        NameEntry** link = &getHashTable()[PHashBucket(element.m_name) % kElementBuckets];
        const std::uint32_t hash = PHashFull(element.m_name);
        // Only its own entry: a twin of a registered name never entered.
        for (; *link; link = &(*link)->next)
            if (*link == &element.m_nameEntry) {
                *link = element.m_nameEntry.next;
                element.m_nameEntry = {};
                break;
            }
    }
    for (PElement** link = &s_first; *link; link = &(*link)->m_next)
        if (*link == &element) {
            *link = element.m_next;
            element.m_next = nullptr;
            --s_elementCount;
            break;
        }
    return PRESULT_OK;
}

const PElement* PElement::tokeniseElement(const char* name) {
    if (!name) return nullptr;
    if (name[0] == '/') return &s_terminator;
    // Both hashes in one pass over the name.
    std::uint32_t bucket = 1973u, hash = 3677u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        bucket = bucket * 33u + (*c & 0x1fu);
        hash = hash * 33u + (*c & 0x1fu);
    }
    for (NameEntry* entry = getHashTable()[bucket % kElementBuckets]; entry; entry = entry->next)
        if (entry->hash == hash && std::strcmp(entry->name, name) == 0) return entry->element;
    return nullptr;
}

const PAttribute* PElement::getAttributeByID(int id) {
    if (id < 1 || unsigned(id) > m_attributeTableSize || !m_attributeTable) return nullptr;
    return m_attributeTable[id - 1];
}

PResult PElement::buildAttributeTable() {
    freeAttributeTable();
    if (m_attributeTableSize == 0) return PRESULT_OK;
    auto** table = static_cast<const PAttribute**>(PMALLOC(sizeof(PAttribute*) * m_attributeTableSize));
    if (!table) return PRESULT_OUT_OF_MEMORY;
    std::memset(table, 0, sizeof(PAttribute*) * m_attributeTableSize);
    for (const PElement* e = s_first; e; e = e->m_next)
        for (int i = 0; i < e->m_attributeCount; ++i) {
            const unsigned* id = e->m_attributes[i].id;
            if (id && *id >= 1 && *id <= m_attributeTableSize) table[*id - 1] = &e->m_attributes[i];
        }
    m_attributeTable = table;
    return PRESULT_OK;
}

void PElement::freeAttributeTable() {
    PFree(m_attributeTable);
    m_attributeTable = nullptr;
}

PResult PElement::assignPrimes() {
    PPrimeGenerator primes;
    if (primes.calcPrimes(unsigned(s_elementCount)) != PRESULT_OK) return PRESULT_OUT_OF_MEMORY;
    int greatest = 0;
    for (PElement* e = s_first; e; e = e->m_next) e->m_height = 0;
    for (PElement* e = s_first; e; e = e->m_next) {
        int distance = 1;
        for (const PElement* a = e->m_parent; a; a = a->m_parent, ++distance) {
            auto* ancestor = const_cast<PElement*>(a);  // descriptors are never const objects
            if (ancestor->m_height < distance) ancestor->m_height = distance;
            if (distance > greatest) greatest = distance;
        }
    }
    unsigned next = 0;
    for (int height = greatest; height >= 0; --height)
        for (PElement* e = s_first; e; e = e->m_next)
            if (e->m_height == height && next < primes.getCount()) e->m_prime = primes.getPrime(next++);
    for (PElement* e = s_first; e; e = e->m_next) {
        std::int64_t product = e->m_prime;
        for (const PElement* a = e->m_parent; a; a = a->m_parent)
            if (a->m_prime) product *= std::int64_t(a->m_prime);
        e->m_typeProduct = product;
    }
    return PRESULT_OK;
}

void PElement::freeDatabaseListables() {
    PFree(m_databaseListableElements);
    m_databaseListableElements = nullptr;
    m_databaseListableElementCount = 0;
}

PResult PElement::sortDatabaseListables() {
    freeDatabaseListables();
    int count = 0;
    for (const PElement* e = s_first; e; e = e->m_next)
        if (e->m_flags & FLAG_LISTABLE) ++count;
    ListableEntry* table = nullptr;
    if (count > 0) {
        table = static_cast<ListableEntry*>(PMALLOC(sizeof(ListableEntry) * unsigned(count)));
        if (!table) return PRESULT_OUT_OF_MEMORY;
        int i = 0;
        for (const PElement* e = s_first; e; e = e->m_next)
            if (e->m_flags & FLAG_LISTABLE) table[i++] = {e, 0};
    }
    // Parent steps from `e` up to `ancestor`; -1 when it is not one.
    auto steps = [](const PElement* e, const PElement* ancestor) {
        int n = 0;
        for (; e; e = e->m_parent, ++n)
            if (e == ancestor) return n;
        return -1;
    };
    for (int i = 0; i < count; ++i) {
        int anchor = i - 1;
        int chosen = -1;
        for (; anchor >= 0 && chosen < 0; --anchor) {
            int best = -1;
            for (int j = i; j < count; ++j) {
                const int n = steps(table[j].element, table[anchor].element);
                if (n > 0 && (chosen < 0 || n < best)) {
                    chosen = j;
                    best = n;
                }
            }
            if (chosen >= 0) break;
        }
        int depth = 0;
        if (chosen >= 0) {
            depth = table[anchor].depth + 1;
        } else {
            for (int j = i; j < count && chosen < 0; ++j) {
                bool hasAncestor = false;
                for (int k = i; k < count && !hasAncestor; ++k)
                    if (k != j && steps(table[j].element, table[k].element) > 0) hasAncestor = true;
                if (!hasAncestor) chosen = j;
            }
            if (chosen < 0) chosen = i;
        }
        const ListableEntry picked = table[chosen];
        table[chosen] = table[i];
        table[i] = {picked.element, depth};
    }
    for (PElement* e = s_first; e; e = e->m_next) e->m_listableIndex = -1;
    for (int i = 0; i < count; ++i) const_cast<PElement*>(table[i].element)->m_listableIndex = i;
    m_databaseListableElements = table;
    m_databaseListableElementCount = count;
    return PRESULT_OK;
}

PPrimeGenerator::~PPrimeGenerator() { PFree(m_primes); }

PResult PPrimeGenerator::calcPrimes(unsigned count) {
    PFree(m_primes);
    m_primes = nullptr;
    m_count = 0;
    if (count == 0) return PRESULT_OK;
    auto* primes = static_cast<std::uint32_t*>(PMALLOC(sizeof(std::uint32_t) * count));
    if (!primes) return PRESULT_OUT_OF_MEMORY;
    constexpr unsigned kWindow = 4000;
    bool crossed[kWindow];
    unsigned held = 0;
    for (std::uint64_t start = 0; held < count; start += kWindow) {
        const std::uint64_t end = start + kWindow;
        std::memset(crossed, 0, sizeof crossed);
        for (std::uint64_t k = 2; k * k <= end; ++k) {
            std::uint64_t m = (start + k - 1) / k * k;
            if (m < 2 * k) m = 2 * k;
            for (; m < end; m += k) crossed[m - start] = true;
        }
        for (std::uint64_t n = start < 2 ? 2 : start; n < end && held < count; ++n)
            if (!crossed[n - start]) primes[held++] = std::uint32_t(n);
    }
    m_primes = primes;
    m_count = count;
    return PRESULT_OK;
}

}  // namespace ZNDX
