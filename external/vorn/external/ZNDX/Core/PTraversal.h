#pragma once
// Walks over node trees (a pre- and a post-callback per node whose results
// steer the walk) and over all objects of a database (a callback per
// object, row by row through the name table).

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PDatabase;
class PElement;
class PNode;
class PObject;
class PParser;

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

}  // namespace ZNDX
