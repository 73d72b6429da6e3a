#pragma once
// Intrusive red-black tree over caller-owned nodes. The caller's storage
// holds the nil node followed by the header node; the root is the header's
// left child and the header is the root's parent.
//
// Interface supplies, all static: getParent/setParent, getLeft/setLeft,
// getRight/setRight (NodePtr), getKey(NodePtr) (ordered with <),
// isRed(NodePtr) and setRed(NodePtr, bool).

#include <initializer_list>

namespace vorn {

template <class Interface, class NodePtr>
class VoRedBlackTree {
public:
    explicit VoRedBlackTree(NodePtr nil) : m_nil(nil) {}

    // Makes the tree empty; nil and header become black and point at nil.
    void initialise() {
        for (NodePtr node : {m_nil, getHeader()}) {
            Interface::setRed(node, false);
            Interface::setParent(node, m_nil);
            Interface::setLeft(node, m_nil);
            Interface::setRight(node, m_nil);
        }
    }

    NodePtr getNil() const { return m_nil; }
    NodePtr getHeader() const { return m_nil + 1; }
    NodePtr getRoot() const { return Interface::getLeft(getHeader()); }
    bool isEmpty() const { return getRoot() == m_nil; }

    // A smaller key goes left, an equal or greater one right.
    NodePtr insert(NodePtr node) {
        NodePtr parent = getHeader();
        NodePtr walk = getRoot();
        bool left = true;
        while (walk != m_nil) {
            parent = walk;
            left = Interface::getKey(node) < Interface::getKey(walk);
            walk = left ? Interface::getLeft(walk) : Interface::getRight(walk);
        }
        Interface::setParent(node, parent);
        if (left) Interface::setLeft(parent, node);
        else Interface::setRight(parent, node);
        Interface::setLeft(node, m_nil);
        Interface::setRight(node, m_nil);
        Interface::setRed(node, true);
        insertFixUp(node);
        return getRoot();
    }

    void deleteNode(NodePtr node) {
        NodePtr moved = node;  // the node that leaves its place
        bool movedWasRed = Interface::isRed(moved);
        NodePtr child;
        if (Interface::getLeft(node) == m_nil) {
            child = Interface::getRight(node);
            transplant(node, child);
        } else if (Interface::getRight(node) == m_nil) {
            child = Interface::getLeft(node);
            transplant(node, child);
        } else {
            moved = minimum(Interface::getRight(node));
            movedWasRed = Interface::isRed(moved);
            child = Interface::getRight(moved);
            if (Interface::getParent(moved) == node) {
                Interface::setParent(child, moved);
            } else {
                transplant(moved, child);
                Interface::setRight(moved, Interface::getRight(node));
                Interface::setParent(Interface::getRight(moved), moved);
            }
            transplant(node, moved);
            Interface::setLeft(moved, Interface::getLeft(node));
            Interface::setParent(Interface::getLeft(moved), moved);
            Interface::setRed(moved, Interface::isRed(node));
        }
        if (!movedWasRed) deleteFixUp(child);
        // The nil node's parent was only borrowed for the fix-up.
        Interface::setParent(m_nil, m_nil);
    }

    void deleteFixUp(NodePtr node) {
        while (node != getRoot() && !Interface::isRed(node)) {
            NodePtr parent = Interface::getParent(node);
            if (node == Interface::getLeft(parent)) {
                NodePtr sibling = Interface::getRight(parent);
                if (Interface::isRed(sibling)) {
                    Interface::setRed(sibling, false);
                    Interface::setRed(parent, true);
                    rotateLeft(parent);
                    sibling = Interface::getRight(parent);
                }
                if (!Interface::isRed(Interface::getLeft(sibling)) && !Interface::isRed(Interface::getRight(sibling))) {
                    Interface::setRed(sibling, true);
                    node = parent;
                } else {
                    if (!Interface::isRed(Interface::getRight(sibling))) {
                        Interface::setRed(Interface::getLeft(sibling), false);
                        Interface::setRed(sibling, true);
                        rotateRight(sibling);
                        sibling = Interface::getRight(parent);
                    }
                    Interface::setRed(sibling, Interface::isRed(parent));
                    Interface::setRed(parent, false);
                    Interface::setRed(Interface::getRight(sibling), false);
                    rotateLeft(parent);
                    node = getRoot();
                }
            } else {
                NodePtr sibling = Interface::getLeft(parent);
                if (Interface::isRed(sibling)) {
                    Interface::setRed(sibling, false);
                    Interface::setRed(parent, true);
                    rotateRight(parent);
                    sibling = Interface::getLeft(parent);
                }
                if (!Interface::isRed(Interface::getRight(sibling)) && !Interface::isRed(Interface::getLeft(sibling))) {
                    Interface::setRed(sibling, true);
                    node = parent;
                } else {
                    if (!Interface::isRed(Interface::getLeft(sibling))) {
                        Interface::setRed(Interface::getRight(sibling), false);
                        Interface::setRed(sibling, true);
                        rotateLeft(sibling);
                        sibling = Interface::getLeft(parent);
                    }
                    Interface::setRed(sibling, Interface::isRed(parent));
                    Interface::setRed(parent, false);
                    Interface::setRed(Interface::getLeft(sibling), false);
                    rotateRight(parent);
                    node = getRoot();
                }
            }
        }
        Interface::setRed(node, false);
    }

    NodePtr minimum(NodePtr node) const {
        while (Interface::getLeft(node) != m_nil) node = Interface::getLeft(node);
        return node;
    }
    // The next node in key order, nil after the last.
    NodePtr successor(NodePtr node) const {
        if (Interface::getRight(node) != m_nil) return minimum(Interface::getRight(node));
        NodePtr parent = Interface::getParent(node);
        while (parent != getHeader() && node == Interface::getRight(parent)) {
            node = parent;
            parent = Interface::getParent(parent);
        }
        return parent == getHeader() ? m_nil : parent;
    }
    // The leftmost node whose key is not less than `key`, nil if none.
    template <class Key>
    NodePtr lowerBound(const Key& key) const {
        NodePtr found = m_nil;
        for (NodePtr walk = getRoot(); walk != m_nil;) {
            if (Interface::getKey(walk) < key) {
                walk = Interface::getRight(walk);
            } else {
                found = walk;
                walk = Interface::getLeft(walk);
            }
        }
        return found;
    }

private:
    void insertFixUp(NodePtr node) {
        while (Interface::isRed(Interface::getParent(node))) {
            NodePtr parent = Interface::getParent(node);
            NodePtr grand = Interface::getParent(parent);
            if (parent == Interface::getLeft(grand)) {
                NodePtr uncle = Interface::getRight(grand);
                if (Interface::isRed(uncle)) {
                    Interface::setRed(parent, false);
                    Interface::setRed(uncle, false);
                    Interface::setRed(grand, true);
                    node = grand;
                } else {
                    if (node == Interface::getRight(parent)) {
                        node = parent;
                        rotateLeft(node);
                        parent = Interface::getParent(node);
                    }
                    Interface::setRed(parent, false);
                    Interface::setRed(grand, true);
                    rotateRight(grand);
                }
            } else {
                NodePtr uncle = Interface::getLeft(grand);
                if (Interface::isRed(uncle)) {
                    Interface::setRed(parent, false);
                    Interface::setRed(uncle, false);
                    Interface::setRed(grand, true);
                    node = grand;
                } else {
                    if (node == Interface::getLeft(parent)) {
                        node = parent;
                        rotateRight(node);
                        parent = Interface::getParent(node);
                    }
                    Interface::setRed(parent, false);
                    Interface::setRed(grand, true);
                    rotateLeft(grand);
                }
            }
        }
        Interface::setRed(getRoot(), false);
    }

    void replaceChild(NodePtr parent, NodePtr old, NodePtr replacement) {
        if (Interface::getLeft(parent) == old) Interface::setLeft(parent, replacement);
        else Interface::setRight(parent, replacement);
    }

    void rotateLeft(NodePtr node) {
        NodePtr pivot = Interface::getRight(node);
        Interface::setRight(node, Interface::getLeft(pivot));
        if (Interface::getLeft(pivot) != m_nil) Interface::setParent(Interface::getLeft(pivot), node);
        Interface::setParent(pivot, Interface::getParent(node));
        replaceChild(Interface::getParent(node), node, pivot);
        Interface::setLeft(pivot, node);
        Interface::setParent(node, pivot);
    }
    void rotateRight(NodePtr node) {
        NodePtr pivot = Interface::getLeft(node);
        Interface::setLeft(node, Interface::getRight(pivot));
        if (Interface::getRight(pivot) != m_nil) Interface::setParent(Interface::getRight(pivot), node);
        Interface::setParent(pivot, Interface::getParent(node));
        replaceChild(Interface::getParent(node), node, pivot);
        Interface::setRight(pivot, node);
        Interface::setParent(node, pivot);
    }

    // Puts `replacement` where `node` hangs; nil's parent is set as well,
    // which the deletion fix-up reads.
    void transplant(NodePtr node, NodePtr replacement) {
        replaceChild(Interface::getParent(node), node, replacement);
        Interface::setParent(replacement, Interface::getParent(node));
    }

    NodePtr m_nil;
};

}  // namespace vorn
