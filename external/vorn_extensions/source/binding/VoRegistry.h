#pragma once
// Named, typed views of data that another system owns. A publisher states
// that the data of a name and value type is a number of elements at an
// address; holders read element pointers through the property, checking the
// type. Properties come from a fixed pool the owner provides, so publishing
// allocates nothing; the registry keeps them in an AVL tree by name.
// No locks: one thread uses a registry and its properties.

#include <cstdint>

namespace vorn {

class VoRegistry;

class VoIProperty {
public:
    virtual const char* getName() const = 0;
    virtual std::uint32_t getType() const = 0;
    virtual std::uint32_t getCount() const = 0;
    // The publisher's withdrawal.
    virtual void abandon() = 0;
    virtual std::uint32_t release() = 0;
    virtual void addRef() = 0;
    virtual void* getPtr(std::uint32_t type, std::uint32_t index, bool flagged) const = 0;
    virtual bool setPtr(std::uint32_t type, std::uint32_t count, void* data, const char* const* baseReference,
                        std::uint32_t stride, bool flagged) = 0;
    virtual ~VoIProperty() = default;
};

class VoProperty : public VoIProperty {
public:
    VoProperty() { clear(); }
    VoProperty(const VoProperty&) = delete;
    VoProperty& operator=(const VoProperty&) = delete;

    // Every field to zero, the registry included.
    void clear();
    // Links this record and the count - 1 records after it into a free list
    // (through the parent field); returns its head. Null or 0: unchanged.
    VoProperty* initPool(std::uint32_t count);

    const char* getName() const override { return m_name; }
    std::uint32_t getType() const override { return m_type; }
    std::uint32_t getCount() const override { return m_count; }
    // Count 0; back to the pool at once when no holder references it, else
    // at the last release.
    void abandon() override;
    // The new reference count; 0 when none is left (the property then goes
    // back to the pool if its publisher has abandoned it).
    std::uint32_t release() override;
    void addRef() override { ++m_refCount; }
    // The element's address, or null for another type, an index at or past
    // the count, or a flagged property read without the flag. Follows a
    // block that moved since the data was set.
    void* getPtr(std::uint32_t type, std::uint32_t index, bool flagged) const override;
    // Re-points the property; false (nothing changed) for another type, the
    // flag on an unflagged property, an abandoned property or a count of 0.
    bool setPtr(std::uint32_t type, std::uint32_t count, void* data, const char* const* baseReference,
                std::uint32_t stride, bool flagged) override;

    // Tree operations. `insert` gives the new root, or null when the name is
    // taken; `remove` gives the new root (null when the tree became empty).
    VoProperty* insert(VoProperty* root);
    VoProperty* remove();
    // One rotation of this node above its parent, balances kept right.
    void rotate();

    VoProperty* getParent() const { return m_parent; }
    VoProperty* getLeft() const { return m_left; }
    VoProperty* getRight() const { return m_right; }
    std::int32_t getBalance() const { return m_balance; }
    std::int32_t getRefCount() const { return m_refCount; }
    VoRegistry* getRegistry() const { return m_registry; }

private:
    friend class VoRegistry;

    void swapPlaces(VoProperty* other);
    // Unlinks this leaf and rebalances; the new root.
    VoProperty* unlinkLeaf();
    void backToPool();
    VoProperty* topmost();

    const char* m_name;
    std::uint32_t m_type;
    std::uint32_t m_stride;  // 0: data is an array of element pointers
    VoProperty* m_parent;    // next free record while in the pool
    VoProperty* m_left;
    VoProperty* m_right;
    std::int32_t m_balance;  // right height minus left height
    std::int32_t m_refCount;
    std::uint32_t m_count;
    char* m_data;
    const char* const* m_baseReference;
    const char* m_baseAtRegistration;
    bool m_flagged;
    VoRegistry* m_registry;
};

class VoRegistry {
public:
    // `freeList` is the owner's variable holding the first free property
    // (the result of initPool).
    explicit VoRegistry(VoProperty** freeList) : m_freeList(freeList) {}
    VoRegistry(const VoRegistry&) = delete;
    VoRegistry& operator=(const VoRegistry&) = delete;

    // A registered property, or null when the pool is empty, the name is
    // already registered or missing. The reference count starts at 0.
    VoProperty* addProperty(const char* name, std::uint32_t type, std::uint32_t count, void* data,
                            const char* const* baseReference, std::uint32_t stride, bool flagged);
    // Every property back to the pool, references or not.
    void delAllProperties();

    VoProperty* getRoot() const { return m_root; }

private:
    friend class VoProperty;

    void pushFree(VoProperty* property);

    VoProperty* m_root = nullptr;
    VoProperty** m_freeList;
};

}  // namespace vorn
