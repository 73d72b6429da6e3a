#include "core/parallel/VoIDRepository.h"

#include <cstring>

namespace vorn {

namespace {

constexpr std::uint32_t c_initialBuckets = 5;
constexpr std::uint64_t c_minFreeBlock = 32;

VoMemoryHeap::VoHeapInitialiser heapDescription() { return VoMemoryHeap::VoHeapInitialiser("unknown", c_minFreeBlock); }

}  // namespace

std::uint64_t VoIDRepository::hash(const char* name) {
    std::uint64_t h = 1;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<std::int64_t>(static_cast<signed char>(*p));
        h = 5 * h + static_cast<std::uint64_t>(c);
    }
    return h;
}

VoIDRepository::VoIDRepository(VoIAllocPool* parent, std::uint32_t tableMemorySize,
                               std::uint32_t stringMemorySize)
    : m_pool(parent),
      m_tableHeap(parent, tableMemorySize, 1, heapDescription()),
      m_stringHeap(parent, stringMemorySize, 1, heapDescription()) {
    void* buckets = m_tableHeap.allocate(sizeof(Node*) * c_initialBuckets, alignof(Node*));
    if (buckets) {
        m_buckets = static_cast<Node**>(buckets);
        m_bucketCount = c_initialBuckets;
        for (std::uint32_t i = 0; i < m_bucketCount; ++i) m_buckets[i] = nullptr;
    }
}

VoIDRepository::~VoIDRepository() {
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        for (Node* node = m_buckets[i]; node;) {
            Node* next = node->next;
            m_tableHeap.deallocate(node);
            node = next;
        }
    }
    m_stringHeap.reinitialise();
    if (m_buckets) m_tableHeap.deallocate(m_buckets);
    m_buckets = nullptr;
    m_bucketCount = 0;
    m_count = 0;
}

VoIDRepository::Node* VoIDRepository::findNode(const char* name, std::uint64_t h) const {
    if (!m_bucketCount) return nullptr;
    for (Node* node = m_buckets[h % m_bucketCount]; node; node = node->next) {
        if (node->hash == h && std::strcmp(node->text, name) == 0) return node;
    }
    return nullptr;
}

void VoIDRepository::growIfNeeded() {
    if (m_count < m_bucketCount) return;  // load factor stays at most 1
    const std::uint32_t count = m_bucketCount * 2 + 1;
    auto* buckets = static_cast<Node**>(m_tableHeap.allocate(sizeof(Node*) * count, alignof(Node*)));
    if (!buckets) return;  // keeps working, only slower
    for (std::uint32_t i = 0; i < count; ++i) buckets[i] = nullptr;
    for (std::uint32_t i = 0; i < m_bucketCount; ++i) {
        for (Node* node = m_buckets[i]; node;) {
            Node* next = node->next;
            Node*& head = buckets[node->hash % count];
            node->next = head;
            head = node;
            node = next;
        }
    }
    m_tableHeap.deallocate(m_buckets);
    m_buckets = buckets;
    m_bucketCount = count;
}

const char* VoIDRepository::intern(const char* name) {
    if (!name || !m_bucketCount) return nullptr;
    const std::uint64_t h = hash(name);
    if (Node* node = findNode(name, h)) {
        ++node->references;
        return node->text;
    }
    const std::size_t length = std::strlen(name);
    auto* text = static_cast<char*>(m_stringHeap.allocate(length + 1, 1));
    if (!text) return nullptr;
    auto* node = static_cast<Node*>(m_tableHeap.allocate(sizeof(Node), alignof(Node)));
    if (!node) {
        m_stringHeap.deallocate(text);
        return nullptr;
    }
    std::memcpy(text, name, length + 1);
    growIfNeeded();
    Node*& head = m_buckets[h % m_bucketCount];
    *node = Node{head, h, text, 1};
    head = node;
    ++m_count;
    return text;
}

const char* VoIDRepository::find(const char* name) const {
    if (!name) return nullptr;
    Node* node = findNode(name, hash(name));
    return node ? node->text : nullptr;
}

bool VoIDRepository::addReference(const char* name) {
    if (!name) return false;
    Node* node = findNode(name, hash(name));
    if (!node) return false;
    ++node->references;
    return true;
}

std::uint32_t VoIDRepository::getReferenceCount(const char* name) const {
    if (!name) return 0;
    Node* node = findNode(name, hash(name));
    return node ? node->references : 0;
}

void VoIDRepository::unregisterName(const char* name) {
    if (!name || !m_bucketCount) return;
    const std::uint64_t h = hash(name);
    for (Node** link = &m_buckets[h % m_bucketCount]; *link; link = &(*link)->next) {
        Node* node = *link;
        if (node->hash != h || std::strcmp(node->text, name) != 0) continue;
        if (--node->references > 0) return;
        *link = node->next;
        m_stringHeap.deallocate(node->text);
        m_tableHeap.deallocate(node);
        --m_count;
        return;
    }
}

}  // namespace vorn
