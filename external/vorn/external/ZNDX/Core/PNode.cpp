#include "ZNDX/Core/PNode.h"

#include <algorithm>

namespace ZNDX {

PElement PNode::s_element("NODE", &createInstance<PNode>, &PObject::s_element, nullptr, 0, PElement::FLAG_LISTABLE);
PElement PRootNode::s_element("ROOTNODE", &createInstance<PRootNode>, &PNode::s_element, nullptr, 0, 0);
PElement PRenderNode::s_element("RENDERNODE", &createInstance<PRenderNode>, &PNode::s_element, nullptr, 0, 0);
PElement PCamera::s_element("CAMERANODE", &createInstance<PCamera>, &PNode::s_element, nullptr, 0, 0);

PNode::PNode(PDatabase& database, const char* name) : PObject(database, name) {}

PNode::~PNode() {
    // A node owns its subtree.
    while (!m_children.empty()) {
        PNode* child = m_children.back();
        m_children.pop_back();
        child->setParent(nullptr);
        delete child;
    }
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
