#pragma once
// The node hierarchy: nodes with a local transform and children, the root
// node a database lists as a scene root, render nodes that draw segment
// sets with shader instances, and cameras.

#include <vector>

#include "ZNDX/Core/PObject.h"
#include "vectormath/vectormath_aos.h"

namespace ZNDX {

class PSegmentSet;
class PShaderInstance;

class PNode : public PObject {
public:
    static PElement s_element;
    PNode(PDatabase& database, const char* name);
    const PElement& getType() const override { return s_element; }

    // The node owns the child from now on; 1 when it already has a parent
    // or is this node.
    PResult addChild(PNode& child);
    const std::vector<PNode*>& getChildren() const { return m_children; }
    ~PNode() override;

    // Places the node at `eye` looking at `target`.
    void setLookat(const Vectormath::Aos::Point3& eye, const Vectormath::Aos::Point3& target,
                   const Vectormath::Aos::Vector3& up);
    const Vectormath::Aos::Matrix4& getLocalMatrix() const { return m_local; }

private:
    std::vector<PNode*> m_children;
    Vectormath::Aos::Matrix4 m_local = Vectormath::Aos::Matrix4::identity();
};

class PRootNode : public PNode {
public:
    static PElement s_element;
    PRootNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PRenderNode : public PNode {
public:
    static PElement s_element;
    struct Instance {
        PSegmentSet* segmentSet;
        PShaderInstance* shaderInstance;
    };

    PRenderNode(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }

    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }
    void addInstance(const Instance& instance) { m_instances.push_back(instance); }
    const std::vector<Instance>& getInstances() const { return m_instances; }

private:
    bool m_visible = false;
    std::vector<Instance> m_instances;
};

// A camera node; its three settings are what simpleAddCamera was given:
// the near and far planes (0 leaves the renderer's own) and the zoom, the
// cotangent of half the vertical field of view.
class PCamera : public PNode {
public:
    static PElement s_element;
    PCamera(PDatabase& database, const char* name) : PNode(database, name) {}
    const PElement& getType() const override { return s_element; }

    float m_near = 0.0f;
    float m_far = 0.0f;
    float m_zoom = 0.0f;
};

}  // namespace ZNDX
