#include "ZNDX/Core/PTraversal.h"

#include "ZNDX/Core/PNode.h"

namespace ZNDX {

unsigned PTraversal::s_nextTraversalID = 0;

int PTraversal::preTraversalCallback(PNode&) { return 1; }

int PTraversal::postTraversalCallback(PNode&) { return 1; }

int PTraversal::traverseDepthFirstRecurse(PNode& start, int depth) {
    // The recursion of the walk, kept in the nodes' own parent links so that
    // no depth of tree can exhaust the stack. Level 0 holds the start node
    // and, below the top level of a walk, the siblings that follow it.
    PNode* node = &start;
    PNode* stopAfter = nullptr;
    unsigned level = 0;
    for (;;) {
        const int pre = preTraversalCallback(*node);
        if (pre == 0) return 0;
        node->userTraversalCallback(*this);
        if (pre == 3) stopAfter = node;
        if (pre != 2 && node->getFirstChild()) {
            node = node->getFirstChild();
            ++level;
            continue;
        }
        // Post-callbacks up the tree until a node with a next sibling to enter.
        for (;;) {
            PNode* next = node->getNextSibling();
            PNode* parent = node->getParent();
            const int post = postTraversalCallback(*node);
            if (post == 0 || node == stopAfter) return 0;
            if (level == 0) {
                if (depth == 0 || !next) return 1;
                node = next;
                break;
            }
            if (next) {
                node = next;
                break;
            }
            node = parent;
            --level;
        }
    }
}

int PTraversalDelete::postTraversalCallback(PNode& node) {
    while (PNode* child = node.getFirstChild()) delete child;
    return 1;
}

}  // namespace ZNDX
