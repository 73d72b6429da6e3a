#include "ZNDX/Core/PTraversal.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"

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

int PTraversalTransform::preTraversalCallback(PNode& node) {
    const PNode* parent = node.getParent();
    node.setGlobalMatrix(parent ? parent->getGlobalMatrix() * node.getLocalMatrix() : node.getLocalMatrix());
    return 1;
}

namespace {

// Pre-order from the root until a visit succeeds, never above the root.
template <class Visit>
void visitorWalk(PNode& root, Visit visit) {
    if (visit(root)) return;
    PNode* node = &root;
    for (;;) {
        if (PNode* child = node->getFirstChild()) {
            node = child;
        } else {
            while (node != &root && !node->getNextSibling()) node = node->getParent();
            if (node == &root) return;
            node = node->getNextSibling();
        }
        if (visit(*node)) return;
    }
}

bool nicknameMatches(const char* name, const char* nickname) {
    if (!name || !nickname || name[0] == '#') return false;
    const char* hash = std::strchr(name, '#');
    const std::size_t length = hash ? static_cast<std::size_t>(hash - name) : std::strlen(name);
    return std::strlen(nickname) == length && std::memcmp(name, nickname, length) == 0;
}

}  // namespace

bool PVisitorFindCamera::visit(PNode& node) {
    if (!node.isType(PCameraNode::s_element) || !node.isEnabled()) return false;
    auto& camera = static_cast<PCameraNode&>(node);
    if (!camera.isPerspective() && !m_acceptOrthographic) return false;
    m_camera = &camera;
    return true;
}

PCameraNode* PVisitorFindCamera::find(PNode& root) {
    m_camera = nullptr;
    visitorWalk(root, [this](PNode& node) { return visit(node); });
    return m_camera;
}

bool PVisitorFindNicknamedNode::visit(PNode& node) {
    if (!nicknameMatches(m_name, node.getNickname())) return false;
    m_found = &node;
    return true;
}

PNode* PVisitorFindNicknamedNode::findNode(const char* name) {
    m_name = name;
    m_found = nullptr;
    visitorWalk(m_root, [this](PNode& node) { return visit(node); });
    return m_found;
}

bool PVisitorFindNicknamedNodes::visit(PNode& node) {
    for (unsigned i = 0; i < m_count; ++i)
        if (!m_results[i] && nicknameMatches(m_names[i], node.getNickname())) m_results[i] = &node;
    return false;
}

void PVisitorFindNicknamedNodes::findNodes(const char* const* names, PNode** results, unsigned count) {
    if (!results) count = 0;
    for (unsigned i = 0; i < count; ++i) results[i] = nullptr;
    if (!names) count = 0;
    m_names = names;
    m_results = results;
    m_count = count;
    visitorWalk(m_root, [this](PNode& node) { return visit(node); });
}

// Visible traversals

PVisibleTraversal::PVisibleTraversal(unsigned id, PCameraNode* camera, unsigned sortCapacity, unsigned depthCapacity)
    : m_traversalID(id), m_camera(camera) {
    const unsigned long long total = static_cast<unsigned long long>(sortCapacity) + depthCapacity;
    if (total && total <= 0xFFFFFFFFull / sizeof(PBTreeNode))
        m_buffer = static_cast<PBTreeNode*>(PMALLOC(sizeof(PBTreeNode) * total));
    // Without the buffer both trees have no room, so nothing is collected.
    if (m_buffer) {
        m_sortAllocator.m_capacity = sortCapacity;
        m_sortAllocator.m_nodes = m_buffer;
        m_depthAllocator.m_capacity = depthCapacity;
        m_depthAllocator.m_nodes = m_buffer + sortCapacity;
    }
}

PVisibleTraversal::~PVisibleTraversal() { PFree(m_buffer); }

void PVisibleTraversal::mark(PNode& node) {
    if (node.getTraversalID() != m_traversalID) {
        node.setMark(false);
        node.setTraversalID(m_traversalID);
    }
    node.postTransform(*this);
}

void PVisibleTraversal::traverseDepthFirstRecurse(PNode& start) {
    // Through the nodes' own links, so no depth exhausts the stack; the
    // walk ends on climbing back to the start's parent.
    PNode* const top = start.getParent();
    PNode* node = &start;
    for (;;) {
        mark(*node);
        if (PNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (!node->getNextSibling()) {
            node = node->getParent();
            if (node == top || !node) return;
        }
        node = node->getNextSibling();
    }
}

void PVisibleTraversal::traverseBreadthFirstRecurse(PNode& start) {
    // Each sibling list is marked whole; the children of its last member
    // are walked first, as nested sibling walks would reach them.
    std::vector<PNode*> pending{&start};
    while (!pending.empty()) {
        PNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->getNextSibling()) {
            mark(*node);
            if (PNode* child = node->getFirstChild()) pending.push_back(child);
        }
    }
}

void PVisibleTraversal::traverseDepthFirstRecurseEntry(PNode& node) {
    mark(node);
    if (PNode* child = node.getFirstChild()) traverseDepthFirstRecurse(*child);
}

void PVisibleTraversal::traverseBreadthFirstRecurseEntry(PNode& node) {
    mark(node);
    if (PNode* child = node.getFirstChild()) traverseBreadthFirstRecurse(*child);
}

void PVisibleTraversal::traverseBreadthFirst(PNode& node) {
    node.generateGlobalTransformWithID(m_traversalID, this);
    traverseBreadthFirstRecurseEntry(node);
}

void PVisibleTraversal::traverseDepthFirst(PNode& node) {
    node.generateGlobalTransformWithID(m_traversalID, this);
    traverseDepthFirstRecurseEntry(node);
}

void PVisibleTraversal::addRenderInstanceList(PRenderInstance*) {}

void PVisibleTraversalRender::addRenderInstanceList(PRenderInstance* list) {
    for (PRenderInstance* instance = list; instance; instance = instance->getNext()) instance->addToRender(*this);
}

void PVisibleTraversalTransformAndRender::traverseDepthFirst(PNode& node) {
    node.generateGlobalTransformWithID(m_traversalID, this);
    traverseDepthFirstRecurseEntry(node);
}

void PVisibleTraversalTransformAndRender::traverseDepthFirstRecurseEntry(PNode& node) {
    if (node.getTraversalID() != m_traversalID) {
        node.setMark(false);
        node.setTraversalID(m_traversalID);
        const PNode* parent = node.getParent();
        node.setGlobalMatrix(parent ? parent->getGlobalMatrix() * node.getLocalMatrix() : node.getLocalMatrix());
    }
    node.postTransform(*this);
    if (PNode* child = node.getFirstChild()) traverseDepthFirstRecurse(child, node);
}

void PVisibleTraversalTransformAndRender::traverseDepthFirstRecurse(PNode* node, PNode& parent) {
    // The nodes' parent links stand for the stack of (sibling, parent)
    // pairs; the walk ends on climbing back to `parent`.
    while (node) {
        if (node->getTraversalID() != m_traversalID) {
            node->setMark(false);
            node->setTraversalID(m_traversalID);
            node->setGlobalMatrix(node->getParent()->getGlobalMatrix() * node->getLocalMatrix());
        }
        node->postTransform(*this);
        if (PNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        while (node != &parent && !node->getNextSibling()) node = node->getParent();
        if (node == &parent) return;
        node = node->getNextSibling();
    }
}

// Database traversals

bool FindTextureTraversal::callback(PObject& object) {
    if (!object.isType(PTexture::s_element) || !m_pattern || !object.getName()) return true;
    bool matches = false;
    if (m_mode == 0) matches = strcasecmp(object.getName(), m_pattern) == 0;
    else if (m_mode == 1) matches = std::strstr(object.getName(), m_pattern) != nullptr;
    if (!matches) return true;
    m_texture = static_cast<PTexture*>(&object);
    return false;
}

bool PDatabaseReleaseLinkTraversal::callback(PObject& object) {
    object.releaseLinks();
    return true;
}

bool PFullLinkTraversal::callback(PObject& object) {
    m_lastResult = object.fullyLinked();
    return m_lastResult == PRESULT_OK;
}

}  // namespace ZNDX
