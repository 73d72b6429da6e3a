#pragma once
// Walks over node trees (a pre- and a post-callback per node whose results
// steer the walk) and over all objects of a database (a callback per
// object, row by row through the name table).

#include <cstdint>

#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PCameraNode;
class PDatabase;
class PElement;
class PNode;
class PObject;
class PParser;
class PTexture;

class PTraversal {
public:
    // Drawn (post-increment) by whoever starts a traversal.
    static unsigned s_nextTraversalID;

    PTraversal() = default;
    explicit PTraversal(unsigned id) : m_traversalID(id) {}
    virtual ~PTraversal() = default;

    // 0 stop now, 1 go on, 2 skip the children, 3 finish this node (its
    // children and post-callback), then stop.
    virtual int preTraversalCallback(PNode& node);
    // 0 stops, anything else goes on.
    virtual int postTraversalCallback(PNode& node);

    // Depth-first from `node` (never its siblings at depth 0): 0 when the
    // walk was stopped, else 1.
    int traverseDepthFirstRecurse(PNode& node, int depth);

    unsigned getTraversalID() const { return m_traversalID; }

protected:
    unsigned m_traversalID = 0;
};

// Destroys a subtree bottom-up: each node destroys its children after they
// have destroyed theirs. The node destructor runs it.
class PTraversalDelete : public PTraversal {
public:
    using PTraversal::PTraversal;
    int postTraversalCallback(PNode& node) override;
};

// Sets each node's global transform to its parent's times its local one.
class PTraversalTransform : public PTraversal {
public:
    using PTraversal::PTraversal;
    int preTraversalCallback(PNode& node) override;
};

// The first enabled camera in pre-order below a root (the root included):
// perspective ones, and orthographic ones when accepted.
class PVisitorFindCamera : public PTraversal {
public:
    explicit PVisitorFindCamera(bool acceptOrthographic = false) : m_acceptOrthographic(acceptOrthographic) {}
    bool visit(PNode& node);
    // Null when none.
    PCameraNode* find(PNode& root);
    PCameraNode* getCamera() const { return m_camera; }

private:
    bool m_acceptOrthographic;
    PCameraNode* m_camera = nullptr;
};

// A name matches a nickname when its part before the first '#' equals it;
// a name starting with '#' matches nothing.
class PVisitorFindNicknamedNode {
public:
    explicit PVisitorFindNicknamedNode(PNode& root) : m_root(root) {}
    PNode* findNode(const char* name);
    bool visit(PNode& node);

private:
    const char* m_name = nullptr;
    PNode& m_root;
    PNode* m_found = nullptr;
};

class PVisitorFindNicknamedNodes {
public:
    explicit PVisitorFindNicknamedNodes(PNode& root) : m_root(root) {}
    // Each result is the first node in pre-order that matches its name.
    void findNodes(const char* const* names, PNode** results, unsigned count);
    bool visit(PNode& node);

private:
    PNode& m_root;
    PNode** m_results = nullptr;
    const char* const* m_names = nullptr;
    unsigned m_count = 0;
};

// Visits every node of a subtree once per frame: stamps it with the
// traversal's identifier (clearing its mark bit when the stamp changes) and
// lets it hand its render instances over through postTransform.
class PVisibleTraversal {
public:
    // Room for `sortCapacity` and `depthCapacity` records in the frame's
    // two trees; a record past them is reported and not drawn.
    explicit PVisibleTraversal(unsigned id, PCameraNode* camera = nullptr, unsigned sortCapacity = 0,
                               unsigned depthCapacity = 0);
    virtual ~PVisibleTraversal();
    PVisibleTraversal(const PVisibleTraversal&) = delete;
    PVisibleTraversal& operator=(const PVisibleTraversal&) = delete;

    // The node and its subtree (never the node's siblings).
    virtual void traverseDepthFirstRecurseEntry(PNode& node);
    virtual void traverseBreadthFirstRecurseEntry(PNode& node);
    // As the entries, after the node's global transform is brought up to
    // date with the identifier.
    virtual void traverseBreadthFirst(PNode& node);
    virtual void traverseDepthFirst(PNode& node);
    // Receives a node's render-instance list; the base ignores it.
    virtual void addRenderInstanceList(PRenderInstance* list);

    unsigned getTraversalID() const { return m_traversalID; }
    PCameraNode* getCamera() const { return m_camera; }
    PBTreeNodeAllocator& getSortAllocator() { return m_sortAllocator; }
    PBTreeNodeAllocator& getDepthAllocator() { return m_depthAllocator; }
    PRenderInstanceBTree& getSortTree() { return m_sortTree; }
    PRenderInstanceBTree& getDepthTree() { return m_depthTree; }

protected:
    // Pre-order over the node, its subtree and its following siblings and
    // theirs.
    void traverseDepthFirstRecurse(PNode& node);
    // The node and its following siblings, then their children, last
    // sibling's first.
    void traverseBreadthFirstRecurse(PNode& node);
    // Stamps the node and calls its postTransform.
    void mark(PNode& node);

    unsigned m_traversalID;
    PCameraNode* m_camera;
    PBTreeNodeAllocator m_sortAllocator;
    PBTreeNodeAllocator m_depthAllocator;
    PRenderInstanceBTree m_sortTree;
    PRenderInstanceBTree m_depthTree;
    PBTreeNode* m_buffer = nullptr;
};

// Hands every instance of a list to addToRender.
class PVisibleTraversalRender : public PVisibleTraversal {
public:
    using PVisibleTraversal::PVisibleTraversal;
    void addRenderInstanceList(PRenderInstance* list) override;
};

// Brings global transforms up to date as it walks (parent's global times
// local, for each node whose stamp differs) and collects render instances.
class PVisibleTraversalTransformAndRender : public PVisibleTraversalRender {
public:
    using PVisibleTraversalRender::PVisibleTraversalRender;
    void traverseDepthFirst(PNode& node) override;
    void traverseDepthFirstRecurseEntry(PNode& node) override;
    void traverseBreadthFirst(PNode& node) override { traverseDepthFirst(node); }
    void traverseBreadthFirstRecurseEntry(PNode& node) override { traverseDepthFirstRecurseEntry(node); }

protected:
    // The node, its subtree and its following siblings below `parent`.
    void traverseDepthFirstRecurse(PNode* node, PNode& parent);
};

class PDatabaseTraversal {
public:
    virtual ~PDatabaseTraversal() = default;
    // False stops the walk.
    virtual bool callback(PObject& object) = 0;
    // Calls back on every object of the database, rows 0 to 511, each row
    // from its head, until a callback gives false.
    void traverse(const PDatabase& database);
};

// Frames one type's library while saving: the first top-level object of the
// type opens the "LIBRARY" element with its "type" attribute. It also
// gathers the type's top-level objects, which the saver writes inside.
class PDatabaseSaveByTypeTraversal : public PDatabaseTraversal {
public:
    PDatabaseSaveByTypeTraversal(PParser& parser, const PElement* type) : m_parser(parser), m_type(type) {}
    ~PDatabaseSaveByTypeTraversal() override;
    PDatabaseSaveByTypeTraversal(const PDatabaseSaveByTypeTraversal&) = delete;
    PDatabaseSaveByTypeTraversal& operator=(const PDatabaseSaveByTypeTraversal&) = delete;

    bool callback(PObject& object) override;

    // The objects met, in walk order; 13 from getResult when they could
    // not all be held.
    PObject* const* getObjects() const { return m_objects; }
    unsigned getObjectCount() const { return m_objectCount; }

    bool isLibraryOpened() const { return m_libraryOpened; }
    // The first failure of the parser while opening the library.
    PResult getResult() const { return m_result; }

private:
    PParser& m_parser;
    const PElement* m_type;
    bool m_libraryOpened = false;
    PResult m_result = PRESULT_OK;
    PObject** m_objects = nullptr;
    unsigned m_objectCount = 0;
    unsigned m_objectCapacity = 0;
};

// The first texture whose name matches: mode 0 the whole name without
// regard to case, mode 1 containing the pattern; other modes match nothing.
class FindTextureTraversal : public PDatabaseTraversal {
public:
    FindTextureTraversal(int mode, const char* pattern) : m_mode(mode), m_pattern(pattern) {}
    bool callback(PObject& object) override;
    PTexture* getTexture() const { return m_texture; }

private:
    int m_mode;
    const char* m_pattern;
    PTexture* m_texture = nullptr;
};

class PDatabaseReleaseLinkTraversal : public PDatabaseTraversal {
public:
    bool callback(PObject& object) override;
};

// Stops at the first object whose fullyLinked gives non-zero.
class PFullLinkTraversal : public PDatabaseTraversal {
public:
    bool callback(PObject& object) override;
    PResult getLastResult() const { return m_lastResult; }

private:
    PResult m_lastResult = PRESULT_OK;
};

}  // namespace ZNDX
