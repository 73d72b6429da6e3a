#pragma once
// The node hierarchy: nodes with a local and a global transform, a bounding
// box and a singly linked list of children; the root node a database lists
// as a scene root, cameras, joints, bundles, skeletons and the render nodes
// that draw segment sets with shader instances.
// Nodes take no lock: one thread at a time changes a tree (loading runs under
// the database load locks, clone under the link resolver's semaphore).

#include <cstdint>
#include <vector>

#include "ZNDX/Core/PObject.h"
#include "vectormath/vectormath_aos.h"

namespace ZNDX {

class PParser;
class PSegmentSet;
class PShaderInstance;
class PRenderInstance;
class PTraversal;
class PVisibleTraversal;

class PNode : public PObject {
public:
    static PElement s_element;
    static PElement s_transformElement;
    static PElement s_boundingBoxElement;
    static unsigned s_stopTraversalAttributeIndex;
    static unsigned s_nicknameAttributeIndex;

    enum : std::uint8_t { FLAG_STOP_TRAVERSAL = 1u << 0, FLAG_MARK = 1u << 1, FLAG_ENABLED = 1u << 2 };

    PNode(PDatabase& database, const char* name);
    // Destroys the whole subtree (without recursion, so any depth is fine)
    // and leaves the parent's child list.
    ~PNode() override;
    const PElement& getType() const override { return s_element; }

    PResult load(PParser& parser) override;
    PResult saveContent(PParser& parser) const override;
    PResult cloneHier(PObject* clone, PLinkHandler& handler) const override;
    // Copies transform, bounds, traversal id, stop flag and nickname, then
    // clones the children into the target's database.
    PResult cloneContent(PNode& target, PLinkHandler& handler) const;
    using PObject::clone;
    // A deep copy of the subtree into `target` (the node's own database when
    // null); linked nodes are cloned along and links among clones complete.
    PObject* clone(PDatabase* target, PResult* result);

    // Unlinks the child from its old parent, puts it first in this node's
    // list and gives the result of its setParent. 1 for the node itself or
    // one of its ancestors, which would make a cycle.
    PResult addChild(PNode& child);
    virtual PResult setParent(PNode* parent);
    PNode* getParent() const { return static_cast<PNode*>(PObject::getParent()); }
    PNode* getFirstChild() const { return m_firstChild; }
    PNode* getNextSibling() const { return m_nextSibling; }

    virtual void postTransform(PVisibleTraversal&) {}
    virtual void multiThreadedPostTransform(int& postTransformType) { postTransformType = 0; }
    virtual void postMultiThreadedPostTransform() {}
    virtual int getPostTransformType() const { return 0; }
    virtual void userTraversalCallback(PTraversal&) {}
    virtual void userVisibleTraversalCallback(PTraversal&) {}

    const Vectormath::Aos::Matrix4& getLocalMatrix() const { return m_local; }
    void setLocalMatrix(const Vectormath::Aos::Matrix4& local) { m_local = local; }
    const Vectormath::Aos::Matrix4& getGlobalMatrix() const { return m_global; }
    void setGlobalMatrix(const Vectormath::Aos::Matrix4& global) { m_global = global; }
    // Brings the global transform of this node and of each ancestor whose
    // identifier differs up to date, top down, and stamps them with it.
    void generateGlobalTransformWithID(unsigned identifier, PVisibleTraversal* traversal);
    // Places the node at `eye` looking at `target`.
    void setLookat(const Vectormath::Aos::Point3& eye, const Vectormath::Aos::Point3& target,
                   const Vectormath::Aos::Vector3& up);

    const Vectormath::Aos::Vector3& getBoundingBoxMin() const { return m_boundsMin; }
    const Vectormath::Aos::Vector3& getBoundingBoxMax() const { return m_boundsMax; }
    void setBoundingBox(const Vectormath::Aos::Vector3& min, const Vectormath::Aos::Vector3& max) {
        m_boundsMin = min;
        m_boundsMax = max;
    }

    const char* getNickname() const { return m_nickname; }
    // Null clears it; 13 when the copy cannot be made (the old one stays).
    PResult setNickname(const char* name);

    std::uint8_t getFlags() const { return m_flags; }
    bool isEnabled() const { return m_flags & FLAG_ENABLED; }
    void setIsEnabled(bool enabled) { m_flags = enabled ? m_flags | FLAG_ENABLED : m_flags & ~FLAG_ENABLED; }
    bool getStopTraversal() const { return m_flags & FLAG_STOP_TRAVERSAL; }
    void setStopTraversal(bool stop) {
        m_flags = stop ? m_flags | FLAG_STOP_TRAVERSAL : m_flags & ~FLAG_STOP_TRAVERSAL;
    }
    unsigned getTraversalID() const { return m_traversalID; }
    void setTraversalID(unsigned id) { m_traversalID = id; }
    // A visible traversal clears the mark when it stamps the node anew.
    void setMark(bool mark) { m_flags = mark ? m_flags | FLAG_MARK : m_flags & ~FLAG_MARK; }

    // The children in list order, for range loops.
    class ChildRange {
    public:
        class iterator {
        public:
            explicit iterator(PNode* node) : m_node(node) {}
            PNode* operator*() const { return m_node; }
            iterator& operator++() {
                m_node = m_node->m_nextSibling;
                return *this;
            }
            bool operator!=(const iterator& other) const { return m_node != other.m_node; }

        private:
            PNode* m_node;
        };
        explicit ChildRange(PNode* first) : m_first(first) {}
        iterator begin() const { return iterator(m_first); }
        iterator end() const { return iterator(nullptr); }

    private:
        PNode* m_first;
    };
    ChildRange getChildren() const { return ChildRange(m_firstChild); }

protected:
    friend class PJointNode;

    // Takes the child out of this node's list; false when it is not in it.
    bool unlinkChild(PNode& child);
    void linkChildFirst(PNode& child);

private:
    PNode* m_firstChild = nullptr;
    PNode* m_nextSibling = nullptr;
    Vectormath::Aos::Matrix4 m_local = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Matrix4 m_global = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Vector3 m_boundsMin{0.0f};
    Vectormath::Aos::Vector3 m_boundsMax{0.0f};
    char* m_nickname = nullptr;
    unsigned m_traversalID = 0xFFFFFFFFu;
    std::uint8_t m_flags = FLAG_ENABLED;

    static void destroySubtree(PNode& top);
};

class PRootNode : public PNode {
public:
    static PElement s_element;
    PRootNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PJointNode : public PNode {
public:
    static PElement s_element;
    PJointNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
    // Also moves the joint first in the parent's list: 17 when the parent
    // has children but the joint is not among them.
    PResult setParent(PNode* parent) override;
};

class PBundleNode : public PNode {
public:
    static PElement s_element;
    PBundleNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PCameraNode : public PNode {
public:
    static PElement s_element;
    static unsigned s_isPerspectiveAttributeIndex;
    static unsigned s_nearPlaneAttributeIndex;
    static unsigned s_farPlaneAttributeIndex;
    static unsigned s_topAttributeIndex;
    static unsigned s_bottomAttributeIndex;
    static unsigned s_leftAttributeIndex;
    static unsigned s_rightAttributeIndex;
    static unsigned s_aspectAttributeIndex;
    static unsigned s_FOVAttributeIndex;

    PCameraNode(PDatabase& database, const char* name);
    const PElement& getType() const override { return s_element; }

    // Load does not recompute the projection: call updateProjectionMatrix.
    PResult load(PParser& parser) override;
    PResult saveContent(PParser& parser) const override;
    PResult cloneHier(PObject* clone, PLinkHandler& handler) const override;

    virtual void updateProjectionMatrix();
    // The projection of the part [x0, x1] x [y0, y1] of the view window,
    // which runs from -1 to 1 both ways.
    virtual void getProjectionMatrix(Vectormath::Aos::Matrix4& matrix, float x0, float y0, float x1, float y1) const;
    // The inverse of the global transform and projection times it.
    void updateInverseGlobalMatrix();
    // Depth of a world point: z / w in perspective, z in orthographic.
    float getDepthOfPoint(const Vectormath::Aos::Point3& point) const;

    bool isPerspective() const { return m_isPerspective != 0; }
    void setIsPerspective(bool perspective) { m_isPerspective = perspective ? 1 : 0; }
    float getFOV() const { return m_FOV; }
    void setFOV(float degrees) { m_FOV = degrees; }
    float getNearPlane() const { return m_nearPlane; }
    void setNearPlane(float plane) { m_nearPlane = plane; }
    float getFarPlane() const { return m_farPlane; }
    void setFarPlane(float plane) { m_farPlane = plane; }
    float getAspect() const { return m_aspect; }
    void setAspect(float aspect) { m_aspect = aspect; }
    float getTop() const { return m_top; }
    float getBottom() const { return m_bottom; }
    float getLeft() const { return m_left; }
    float getRight() const { return m_right; }
    void setOrthographicBounds(float top, float bottom, float left, float right) {
        m_top = top;
        m_bottom = bottom;
        m_left = left;
        m_right = right;
    }
    const Vectormath::Aos::Matrix4& getProjectionMatrix() const { return m_projection; }
    const Vectormath::Aos::Matrix4& getInverseGlobalMatrix() const { return m_inverseGlobal; }
    const Vectormath::Aos::Matrix4& getViewProjectionMatrix() const { return m_viewProjection; }

private:
    std::uint8_t m_isPerspective = 1;
    float m_FOV = 45.0f;
    float m_nearPlane = 0.1f;
    float m_farPlane = 10000.0f;
    float m_aspect = 1.0f;
    float m_top = 1.0f;
    float m_bottom = -1.0f;
    float m_left = -1.0f;
    float m_right = 1.0f;
    Vectormath::Aos::Matrix4 m_projection = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Matrix4 m_inverseGlobal = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Matrix4 m_viewProjection = Vectormath::Aos::Matrix4::identity();
};

class PSkeleton : public PObject {
public:
    static PElement s_element;
    static PElement s_inverseBindMatrixElement;
    static unsigned s_matrixCountAttributeIndex;

    PSkeleton(PDatabase& database, const char* name) : PObject(database, name) {}
    ~PSkeleton() override;
    const PElement& getType() const override { return s_element; }

    PResult load(PParser& parser) override;
    PResult saveContent(PParser& parser) const override;
    PResult cloneHier(PObject* clone, PLinkHandler& handler) const override;

    // Growing keeps the matrices and adds identities (13 when the array
    // cannot be made); shrinking keeps the array.
    PResult setMatrixCount(unsigned count);
    unsigned getMatrixCount() const { return m_matrixCount; }
    Vectormath::Aos::Matrix4* getInverseBindMatrices() const { return m_matrices; }

private:
    Vectormath::Aos::Matrix4* m_matrices = nullptr;
    unsigned m_matrixCount = 0;
};

// A node that the visible traversal draws.
class PVisibleRenderNode : public PNode {
public:
    static PElement s_element;
    PVisibleRenderNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
    int getPostTransformType() const override { return 1; }
    // An enabled node hands its list to the traversal once per stamp.
    void postTransform(PVisibleTraversal& traversal) override;

    // Puts the instance first in the list, owned by this node.
    void addRenderInstanceToList(PRenderInstance& instance);
    PRenderInstance* getRenderInstances() const { return m_renderInstances; }

private:
    PRenderInstance* m_renderInstances = nullptr;
    unsigned m_lastTraversalID = 0xFFFFFFFFu;
};

class PRenderNode : public PVisibleRenderNode {
public:
    static PElement s_element;
    struct Instance {
        PSegmentSet* segmentSet;
        PShaderInstance* shaderInstance;
    };

    PRenderNode(PDatabase& database, const char* name) : PVisibleRenderNode(database, name) {}
    const PElement& getType() const override { return s_element; }
    // Hands its list over after the multi-threaded pass instead.
    void postTransform(PVisibleTraversal&) override {}

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    void addInstance(const Instance& instance) { m_instances.push_back(instance); }
    const std::vector<Instance>& getInstances() const { return m_instances; }

private:
    bool m_visible = false;
    std::vector<Instance> m_instances;
};

}  // namespace ZNDX
