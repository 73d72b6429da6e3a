#include "binding/VoRegistry.h"

#include <cstring>
#include <initializer_list>

namespace vorn {

void VoProperty::clear() {
    m_name = nullptr;
    m_type = 0;
    m_stride = 0;
    m_parent = nullptr;
    m_left = nullptr;
    m_right = nullptr;
    m_balance = 0;
    m_refCount = 0;
    m_count = 0;
    m_data = nullptr;
    m_baseReference = nullptr;
    m_baseAtRegistration = nullptr;
    m_flagged = false;
    m_registry = nullptr;
}

VoProperty* VoProperty::initPool(std::uint32_t count) {
    if (count == 0) return this;
    for (std::uint32_t i = 0; i + 1 < count; ++i) this[i].m_parent = &this[i + 1];
    this[count - 1].m_parent = nullptr;
    return this;
}

void VoProperty::abandon() {
    m_count = 0;
    if (m_refCount == 0) backToPool();
}

std::uint32_t VoProperty::release() {
    if (m_refCount > 0) {
        --m_refCount;
        if (m_refCount != 0) return static_cast<std::uint32_t>(m_refCount);
    }
    if (m_count == 0) backToPool();
    return 0;
}

void* VoProperty::getPtr(std::uint32_t type, std::uint32_t index, bool flagged) const {
    if (type != m_type || (m_flagged && !flagged) || index >= m_count) return nullptr;
    // In 64 bits: a 32-bit product wraps for blocks past 4 GiB.
    std::uintptr_t address;
    if (m_stride != 0)
        address = reinterpret_cast<std::uintptr_t>(m_data) + std::uint64_t(index) * m_stride;
    else
        address = reinterpret_cast<std::uintptr_t>(reinterpret_cast<char* const*>(m_data)[index]);
    if (m_baseReference)
        address += reinterpret_cast<std::uintptr_t>(*m_baseReference) -
                   reinterpret_cast<std::uintptr_t>(m_baseAtRegistration);
    return reinterpret_cast<void*>(address);
}

bool VoProperty::setPtr(std::uint32_t type, std::uint32_t count, void* data, const char* const* baseReference,
                        std::uint32_t stride, bool flagged) {
    if (type != m_type || (!m_flagged && flagged) || m_count == 0 || count == 0) return false;
    m_stride = stride;
    m_count = count;
    m_data = static_cast<char*>(data);
    m_baseReference = baseReference;
    m_baseAtRegistration = baseReference ? *baseReference : nullptr;
    return true;
}

VoProperty* VoProperty::topmost() {
    VoProperty* node = this;
    while (node->m_parent) node = node->m_parent;
    return node;
}

void VoProperty::rotate() {
    VoProperty* parent = m_parent;
    if (!parent) return;
    const bool rightRotation = parent->m_left == this;
    if (rightRotation) {
        parent->m_left = m_right;
        if (m_right) m_right->m_parent = parent;
        m_right = parent;
    } else {
        parent->m_right = m_left;
        if (m_left) m_left->m_parent = parent;
        m_left = parent;
    }
    m_parent = parent->m_parent;
    if (m_parent) {
        if (m_parent->m_left == parent)
            m_parent->m_left = this;
        else
            m_parent->m_right = this;
    }
    parent->m_parent = this;

    // Height differences after a rotation, for any balances before it.
    const std::int32_t p = parent->m_balance;
    const std::int32_t x = m_balance;
    if (rightRotation) {
        const std::int32_t newP = p + 1 - (x < 0 ? x : 0);
        parent->m_balance = newP;
        m_balance = x + 1 + (newP > 0 ? newP : 0);
    } else {
        const std::int32_t newP = p - 1 - (x > 0 ? x : 0);
        parent->m_balance = newP;
        m_balance = x - 1 + (newP < 0 ? newP : 0);
    }
}

VoProperty* VoProperty::insert(VoProperty* root) {
    m_parent = m_left = m_right = nullptr;
    m_balance = 0;
    if (!root) return this;

    VoProperty* node = root;
    for (;;) {
        const int order = std::strcmp(m_name, node->m_name);
        if (order == 0) return nullptr;
        VoProperty*& place = order < 0 ? node->m_left : node->m_right;
        if (!place) {
            place = this;
            m_parent = node;
            break;
        }
        node = place;
    }

    VoProperty* child = this;
    VoProperty* last = this;
    while (VoProperty* parent = child->m_parent) {
        parent->m_balance += parent->m_left == child ? -1 : 1;
        last = parent;
        if (parent->m_balance == 0) break;
        if (parent->m_balance == 1 || parent->m_balance == -1) {
            child = parent;
            continue;
        }
        // Off by two: the child is on the heavy side and not balanced.
        if ((child->m_balance > 0) == (parent->m_balance > 0)) {
            child->rotate();
            last = child;
        } else {
            VoProperty* grandchild = child->m_balance > 0 ? child->m_right : child->m_left;
            grandchild->rotate();
            grandchild->rotate();
            last = grandchild;
        }
        break;
    }
    return last->topmost();
}

void VoProperty::swapPlaces(VoProperty* other) {
    VoProperty* const a = this;
    VoProperty* const b = other;
    VoProperty* const ap = a->m_parent;
    VoProperty* const al = a->m_left;
    VoProperty* const ar = a->m_right;
    VoProperty* const bp = b->m_parent;
    VoProperty* const bl = b->m_left;
    VoProperty* const br = b->m_right;
    auto swapped = [a, b](VoProperty* node) { return node == a ? b : node == b ? a : node; };

    if (ap && ap != b) (ap->m_left == a ? ap->m_left : ap->m_right) = b;
    if (bp && bp != a) (bp->m_left == b ? bp->m_left : bp->m_right) = a;
    for (VoProperty* child : {al, ar})
        if (child && child != b) child->m_parent = b;
    for (VoProperty* child : {bl, br})
        if (child && child != a) child->m_parent = a;

    a->m_parent = swapped(bp);
    a->m_left = swapped(bl);
    a->m_right = swapped(br);
    b->m_parent = swapped(ap);
    b->m_left = swapped(al);
    b->m_right = swapped(ar);
    const std::int32_t balance = a->m_balance;
    a->m_balance = b->m_balance;
    b->m_balance = balance;
}

VoProperty* VoProperty::remove() {
    // The node that leaves: the in-order neighbour on the heavier side, or
    // this one when it is a leaf.
    VoProperty* leaving = this;
    if (m_balance >= 0 && m_right) {
        leaving = m_right;
        while (leaving->m_left) leaving = leaving->m_left;
    } else if (m_balance < 0 && m_left) {
        leaving = m_left;
        while (leaving->m_right) leaving = leaving->m_right;
    }
    if (VoProperty* child = leaving->m_left ? leaving->m_left : leaving->m_right) child->rotate();
    if (leaving != this) swapPlaces(leaving);
    return unlinkLeaf();
}

VoProperty* VoProperty::unlinkLeaf() {
    VoProperty* parent = m_parent;
    m_parent = m_left = m_right = nullptr;
    m_balance = 0;
    if (!parent) return nullptr;

    bool fromLeft = parent->m_left == this;
    (fromLeft ? parent->m_left : parent->m_right) = nullptr;

    VoProperty* node = parent;
    VoProperty* last = parent;
    while (node) {
        last = node;
        node->m_balance += fromLeft ? 1 : -1;
        if (node->m_balance == 1 || node->m_balance == -1) break;  // height unchanged
        VoProperty* top = node;
        if (node->m_balance != 0) {
            VoProperty* heavy = node->m_balance > 0 ? node->m_right : node->m_left;
            if (heavy->m_balance == 0) {
                heavy->rotate();
                last = heavy;
                break;  // same height as before
            }
            if ((heavy->m_balance > 0) == (node->m_balance > 0)) {
                heavy->rotate();
                top = heavy;
            } else {
                VoProperty* inner = heavy->m_balance > 0 ? heavy->m_right : heavy->m_left;
                inner->rotate();
                inner->rotate();
                top = inner;
            }
            last = top;
        }
        // The subtree got lower: carry on upwards.
        node = top->m_parent;
        if (node) fromLeft = node->m_left == top;
    }
    return last->topmost();
}

void VoProperty::backToPool() {
    VoRegistry* registry = m_registry;
    // Only a registered property reaches its registry's root; a free one
    // walks the free list instead, so a second return changes nothing.
    if (!registry || topmost() != registry->m_root) return;
    registry->m_root = remove();
    registry->pushFree(this);
}

void VoRegistry::pushFree(VoProperty* property) {
    property->m_left = property->m_right = nullptr;
    property->m_balance = 0;
    property->m_parent = *m_freeList;
    *m_freeList = property;
}

VoProperty* VoRegistry::addProperty(const char* name, std::uint32_t type, std::uint32_t count, void* data,
                                    const char* const* baseReference, std::uint32_t stride, bool flagged) {
    VoProperty* property = *m_freeList;
    if (!property || !name) return nullptr;
    *m_freeList = property->m_parent;
    property->m_name = name;
    VoProperty* root = property->insert(m_root);
    if (!root) {
        property->m_parent = *m_freeList;
        *m_freeList = property;
        return nullptr;
    }
    m_root = root;
    property->m_type = type;
    property->m_stride = stride;
    property->m_count = count;
    property->m_data = static_cast<char*>(data);
    property->m_baseReference = baseReference;
    property->m_baseAtRegistration = baseReference ? *baseReference : nullptr;
    property->m_flagged = flagged;
    property->m_registry = this;
    property->m_refCount = 0;
    return property;
}

void VoRegistry::delAllProperties() {
    while (VoProperty* root = m_root) {
        m_root = root->remove();
        pushFree(root);
    }
}

}  // namespace vorn
