#include "ZNDX/Core/PNode.h"

#include <algorithm>

namespace ZNDX {

const PElement PNode::s_element = {"NODE", &PObject::s_element, &createInstance<PNode>};
const PElement PRootNode::s_element = {"ROOTNODE", &PNode::s_element, &createInstance<PRootNode>};
const PElement PRenderNode::s_element = {"RENDERNODE", &PNode::s_element, &createInstance<PRenderNode>};
const PElement PCamera::s_element = {"CAMERA", &PNode::s_element, &createInstance<PCamera>};

PNode::PNode(PDatabase& database, const char* name) : PObject(database, name) {}

PNode::~PNode() {
    for (PNode* child : m_children) child->setParent(nullptr);
    if (auto* parent = dynamic_cast<PNode*>(getParent()))
        parent->m_children.erase(std::remove(parent->m_children.begin(), parent->m_children.end(), this),
                                 parent->m_children.end());
}

PResult PNode::addChild(PNode& child) {
    if (&child == this || child.getParent()) return PRESULT_INVALID_ARGUMENT;
    child.setParent(this);
    m_children.push_back(&child);
    return PRESULT_OK;
}

void PNode::setLookat(const Vectormath::Aos::Point3& eye, const Vectormath::Aos::Point3& target,
                      const Vectormath::Aos::Vector3& up) {
    // lookAt gives the view matrix; the node holds where the eye is.
    m_local = Vectormath::Aos::orthoInverse(Vectormath::Aos::Matrix4::lookAt(eye, target, up));
}

}  // namespace ZNDX
