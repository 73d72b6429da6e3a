#include "ZNDX/Core/PNode.h"

#include <cmath>
#include <cstring>
#include <new>

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PDatabaseClone.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PParser.h"
#include "ZNDX/Core/PPrintf.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

// Attributes and flags of these records come from the library's table.
PElement PNode::s_element("NODE", &createInstance<PNode>, &PObject::s_element, nullptr, 0, 0);
PElement PNode::s_transformElement("TRANSFORM", nullptr, nullptr, nullptr, 0, 0);
PElement PNode::s_boundingBoxElement("BOUNDINGBOX", nullptr, nullptr, nullptr, 0, 0);
PElement PRootNode::s_element("ROOTNODE", &createInstance<PRootNode>, &PNode::s_element, nullptr, 0, 0);
PElement PJointNode::s_element("JOINTNODE", &createInstance<PJointNode>, &PNode::s_element, nullptr, 0, 0);
PElement PBundleNode::s_element("BUNDLENODE", &createInstance<PBundleNode>, &PNode::s_element, nullptr, 0, 0);
PElement PCameraNode::s_element("CAMERANODE", &createInstance<PCameraNode>, &PNode::s_element, nullptr, 0, 0);
PElement PSkeleton::s_element("SKELETON", &createInstance<PSkeleton>, &PObject::s_element, nullptr, 0, 0);
PElement PSkeleton::s_inverseBindMatrixElement("INVERSEBINDMATRIX", nullptr, nullptr, nullptr, 0, 0);
PElement PVisibleRenderNode::s_element("VISIBLERENDERNODE", &createInstance<PVisibleRenderNode>, &PNode::s_element,
                                       nullptr, 0, 0);
PElement PRenderNode::s_element("RENDERNODE", &createInstance<PRenderNode>, &PVisibleRenderNode::s_element, nullptr,
                                0, 0);

unsigned PNode::s_stopTraversalAttributeIndex = 0;
unsigned PNode::s_nicknameAttributeIndex = 0;
unsigned PCameraNode::s_isPerspectiveAttributeIndex = 0;
unsigned PCameraNode::s_nearPlaneAttributeIndex = 0;
unsigned PCameraNode::s_farPlaneAttributeIndex = 0;
unsigned PCameraNode::s_topAttributeIndex = 0;
unsigned PCameraNode::s_bottomAttributeIndex = 0;
unsigned PCameraNode::s_leftAttributeIndex = 0;
unsigned PCameraNode::s_rightAttributeIndex = 0;
unsigned PCameraNode::s_aspectAttributeIndex = 0;
unsigned PCameraNode::s_FOVAttributeIndex = 0;
unsigned PSkeleton::s_matrixCountAttributeIndex = 0;

namespace {

constexpr float kPi = 3.14159265358979323846f;

const PDataType* floatType() { return PDataType::getById(PDataType::getIdByName("float")); }

PResult readMatrix(PParser& parser, Matrix4& matrix) {
    float values[16];
    const PResult result = parser.get(floatType(), values, 16);
    if (result != PRESULT_OK) return result;
    for (int c = 0; c < 4; ++c)
        matrix.setCol(c, Vector4(values[c * 4], values[c * 4 + 1], values[c * 4 + 2], values[c * 4 + 3]));
    return PRESULT_OK;
}

PResult writeMatrix(PParser& parser, const PElement& element, const Matrix4& matrix) {
    float values[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) values[c * 4 + r] = matrix.getElem(c, r);
    PResult result = parser.openElement(element);
    if (result == PRESULT_OK) result = parser.put(floatType(), values, 16);
    if (result == PRESULT_OK) result = parser.closeElement(element);
    return result;
}

// Moves past the end of an element whose content was read with get: onto
// the next element (or the parent's end).
PResult finishElement(PParser& parser) {
    if (!parser.processTag(true) || !parser.processTag(true))
        return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
    return PRESULT_OK;
}

// Leaves the parser on the end of the current element, its content and
// children skipped. A form that sizes its elements (binary) tells through
// canHoldContent how much is left, and that is passed over whole: walking
// it would take data for elements. Other forms are walked.
PResult skipElement(PParser& parser) {
    constexpr std::uint64_t kUnbounded = ~std::uint64_t(0);
    if (!parser.canHoldContent(kUnbounded)) {
        std::uint64_t low = 0, high = kUnbounded;  // low fits, high does not
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (parser.canHoldContent(middle) ? low : high) = middle;
        }
        const PDataType* bytes = PDataType::getById(PDataType::getIdByName("uchar"));
        unsigned char scratch[4096];
        for (std::uint64_t left = low; left > 0;) {
            const unsigned chunk = unsigned(left < sizeof scratch ? left : sizeof scratch);
            const PResult result = parser.get(bytes, scratch, chunk);
            if (result != PRESULT_OK) return result;
            left -= chunk;
        }
        if (!parser.processTag(true))
            return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
        return parser.getCurrentElement() == &PElement::s_terminator ? PRESULT_OK : PRESULT_BAD_DATA;
    }
    for (int depth = 1; depth > 0;) {
        if (!parser.processTag(true))
            return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
        if (parser.getCurrentElement() == &PElement::s_terminator)
            --depth;
        else
            ++depth;
    }
    return PRESULT_OK;
}

// The reciprocal the projections use; a zero extent gives infinity as
// division does.
inline float recip(float value) { return 1.0f / value; }

}  // namespace

PNode::PNode(PDatabase& database, const char* name) : PObject(database, name) {}

PNode::~PNode() {
    if (m_firstChild) {
        // Links among the subtree go before any of its objects does.
        for (PNode* node = this; node;) {
            node->releaseLinks();
            if (node->m_firstChild) {
                node = node->m_firstChild;
                continue;
            }
            while (node != this && !node->m_nextSibling) node = node->getParent();
            node = node == this ? nullptr : node->m_nextSibling;
        }
        destroySubtree(*this);
    }
    PFree(m_nickname);
    m_nickname = nullptr;
    if (PNode* parent = getParent()) {
        if (parent->unlinkChild(*this)) setParent(nullptr);
        PObject::setParent(nullptr);
    }
}

void PNode::destroySubtree(PNode& top) {
    // Bottom-up without recursion: descend to a leaf, destroy it (it leaves
    // its parent's list), continue from the parent.
    PNode* node = &top;
    while (node) {
        if (node->m_firstChild) {
            node = node->m_firstChild;
            continue;
        }
        if (node == &top) break;
        PNode* parent = node->getParent();
        delete node;
        node = parent;
    }
}

bool PNode::unlinkChild(PNode& child) {
    for (PNode** link = &m_firstChild; *link; link = &(*link)->m_nextSibling)
        if (*link == &child) {
            *link = child.m_nextSibling;
            child.m_nextSibling = nullptr;
            return true;
        }
    return false;
}

void PNode::linkChildFirst(PNode& child) {
    child.m_nextSibling = m_firstChild;
    m_firstChild = &child;
}

PResult PNode::setParent(PNode* parent) {
    PObject::setParent(parent);
    return PRESULT_OK;
}

PResult PNode::addChild(PNode& child) {
    // A node under itself would make a cycle no walk or destructor ends;
    // only a node with children can be an ancestor of another.
    if (&child == this) return PRESULT_INVALID_ARGUMENT;
    if (child.m_firstChild)
        for (const PNode* node = getParent(); node; node = node->getParent())
            if (node == &child) return PRESULT_INVALID_ARGUMENT;
    if (PNode* old = child.getParent()) {
        if (old->unlinkChild(child)) child.setParent(nullptr);
    }
    linkChildFirst(child);
    return child.setParent(this);
}

PResult PJointNode::setParent(PNode* parent) {
    PNode::setParent(parent);
    if (!parent || !parent->getFirstChild() || parent->getFirstChild() == this) return PRESULT_OK;
    if (!parent->unlinkChild(*this)) return PRESULT_BAD_DATA;
    parent->linkChildFirst(*this);
    return PRESULT_OK;
}

PResult PNode::setNickname(const char* name) {
    if (!name) {
        PFree(m_nickname);
        m_nickname = nullptr;
        return PRESULT_OK;
    }
    char* copy = PStrdup(name);
    if (!copy) return PRESULT_OUT_OF_MEMORY;
    PFree(m_nickname);
    m_nickname = copy;
    return PRESULT_OK;
}

void PNode::setLookat(const Point3& eye, const Point3& target, const Vector3& up) {
    // lookAt gives the view matrix; the node holds where the eye is.
    m_local = Vectormath::Aos::orthoInverse(Matrix4::lookAt(eye, target, up));
}

void PNode::generateGlobalTransformWithID(unsigned identifier, PVisibleTraversal*) {
    // The path up to the first current ancestor (stamped, or past the
    // root), updated top down. Without memory for a long path, each pass
    // updates the 64 levels nearest the current part, found again from here.
    constexpr unsigned kHeld = 64;
    PNode* local[kHeld];
    unsigned depth = 0;
    for (PNode* node = this; node && node->m_traversalID != identifier; node = node->getParent()) ++depth;
    PNode** path = local;
    unsigned size = kHeld;
    if (depth > kHeld) {
        if (auto* held = static_cast<PNode**>(PMALLOC(sizeof(PNode*) * depth))) {
            path = held;
            size = depth;
        }
    }
    while (m_traversalID != identifier) {
        unsigned count = 0;
        unsigned next = 0;  // ring position once more than `size` are met
        for (PNode* node = this; node && node->m_traversalID != identifier; node = node->getParent()) {
            path[next] = node;
            next = (next + 1) % size;
            if (count < size) ++count;
        }
        // path[next - 1] is the topmost held; walk down from it.
        for (unsigned i = 0; i < count; ++i) {
            PNode* n = path[(next + size - 1 - i) % size];
            const PNode* parent = n->getParent();
            n->m_global = parent ? parent->m_global * n->m_local : n->m_local;
            n->m_traversalID = identifier;
            n->m_flags &= ~FLAG_MARK;
        }
    }
    if (path != local) PFree(path);
}

PResult PNode::load(PParser& parser) {
    int stop = 0;
    if (parser.getInt(s_stopTraversalAttributeIndex, stop)) setStopTraversal(stop != 0);
    const char* nickname = nullptr;
    if (parser.getString(s_nicknameAttributeIndex, nickname)) setNickname(nickname);
    PResult result = PObject::load(parser);
    if (result != PRESULT_OK) return result;

    if (parser.getCurrentElement() != &s_transformElement) return PRESULT_FORMAT_ERROR;
    if ((result = readMatrix(parser, m_local)) != PRESULT_OK) return result;
    if ((result = finishElement(parser)) != PRESULT_OK) return result;
    if (parser.getCurrentElement() != &s_boundingBoxElement) return PRESULT_FORMAT_ERROR;
    float bounds[6];
    if ((result = parser.get(floatType(), bounds, 6)) != PRESULT_OK) return result;
    m_boundsMin = Vector3(bounds[0], bounds[1], bounds[2]);
    m_boundsMax = Vector3(bounds[3], bounds[4], bounds[5]);
    if ((result = finishElement(parser)) != PRESULT_OK) return result;

    // Children, each put first: the list ends up in reverse file order.
    PDatabase& database = getDatabase();
    for (const PElement* element = parser.getCurrentElement();
         element && element != &PElement::s_terminator; element = parser.getCurrentElement()) {
        const PElement::CreateFn create = element->getCreateFunction();
        if (!element->isA(PNode::s_element) || !create) {
            // Content this node does not know, such as a kind without
            // objects yet: skipped whole rather than read as the node's end.
            if ((result = skipElement(parser)) != PRESULT_OK) return result;
        } else if (PObject* object = create(database, s_objectBeingLoadedName)) {
            if (!object->getName()) {
                delete object;
                if ((result = skipElement(parser)) != PRESULT_OK) return result;
            } else {
                const PResult loaded = object->load(parser);
                database.postCreateObject(*object);
                if (loaded != PRESULT_OK) {
                    delete object;
                    if (loaded != PRESULT_DISCARD_OBJECT) return loaded;
                } else if (object->isType(PNode::s_element)) {
                    auto* child = static_cast<PNode*>(object);
                    if (PNode* old = child->getParent())
                        if (old->unlinkChild(*child)) child->setParent(nullptr);
                    linkChildFirst(*child);
                    child->setParent(this);
                } else {
                    ZNDX_PRINTF("PNode::load : Expected PNode, found %s whilst loading node children\n",
                                element->getName());
                }
            }
        } else if ((result = skipElement(parser)) != PRESULT_OK) {
            return result;
        }
        if (!parser.processTag(true))
            return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
    }
    if (!parser.getCurrentElement()) return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
    return PRESULT_OK;
}

PResult PNode::saveContent(PParser& parser) const {
    PResult result = parser.putInt(s_stopTraversalAttributeIndex, getStopTraversal() ? 1 : 0);
    if (result == PRESULT_OK && m_nickname) result = parser.putString(s_nicknameAttributeIndex, m_nickname);
    if (result == PRESULT_OK) result = PObject::saveContent(parser);
    if (result == PRESULT_OK) result = writeMatrix(parser, s_transformElement, m_local);
    if (result != PRESULT_OK) return result;
    const float bounds[6] = {m_boundsMin.getX(), m_boundsMin.getY(), m_boundsMin.getZ(),
                             m_boundsMax.getX(), m_boundsMax.getY(), m_boundsMax.getZ()};
    result = parser.openElement(s_boundingBoxElement);
    if (result == PRESULT_OK) result = parser.put(floatType(), bounds, 6);
    if (result == PRESULT_OK) result = parser.closeElement(s_boundingBoxElement);
    return result;
}

PResult PNode::cloneHier(PObject* clone, PLinkHandler& handler) const {
    PResult result = PObject::cloneHier(clone, handler);
    if (result != PRESULT_OK) return result;
    return cloneContent(*static_cast<PNode*>(clone), handler);
}

PResult PNode::cloneContent(PNode& target, PLinkHandler& handler) const {
    target.m_local = m_local;
    target.m_boundsMin = m_boundsMin;
    target.m_boundsMax = m_boundsMax;
    target.m_traversalID = m_traversalID;
    target.setStopTraversal(getStopTraversal());
    PResult result = target.setNickname(m_nickname);
    if (result != PRESULT_OK) return result;
    for (PNode* child = m_firstChild; child; child = child->m_nextSibling) {
        PObject* copy = child->PObject::clone(&target.getDatabase(), handler, &result);
        if (!copy) return result != PRESULT_OK ? result : PRESULT_FAILED;
        auto* node = static_cast<PNode*>(copy);
        if (PNode* old = node->getParent())
            if (old->unlinkChild(*node)) node->setParent(nullptr);
        target.linkChildFirst(*node);
        node->setParent(&target);
    }
    return PRESULT_OK;
}

PObject* PNode::clone(PDatabase* target, PResult* result) {
    PDatabase& into = target ? *target : getDatabase();
    PSceneCloner cloner(&getDatabase(), &into);
    // One clone at a time: the clone link requests' free list has no lock.
    if (PLinkResolver::s_semaphore) PSemaphore::wait(PLinkResolver::s_semaphore);
    PResult code = PRESULT_OK;
    PObject* copy = PObject::clone(&into, cloner, &code);
    // A failed clone is gone, with its subtree: its waiting links are only
    // dropped with the cloner.
    if (copy) code = cloner.completeLinks();
    if (PLinkResolver::s_semaphore) PSemaphore::signal(PLinkResolver::s_semaphore);
    if (result) *result = code;
    // Clones already made stay in their databases, which own them.
    return code == PRESULT_OK ? copy : nullptr;
}

// Camera

PCameraNode::PCameraNode(PDatabase& database, const char* name) : PNode(database, name) {
    updateProjectionMatrix();
    updateInverseGlobalMatrix();
}

void PCameraNode::updateProjectionMatrix() {
    const float n = m_nearPlane;
    const float f = m_farPlane;
    if (m_isPerspective) {
        const float c = std::tan(kPi / 2.0f - m_FOV * kPi / 360.0f);
        const float depth = recip(n - f);
        m_projection = Matrix4(Vector4(c * recip(m_aspect), 0.0f, 0.0f, 0.0f), Vector4(0.0f, c, 0.0f, 0.0f),
                               Vector4(0.0f, 0.0f, (n + f) * depth, -1.0f), Vector4(0.0f, 0.0f, 2.0f * n * f * depth, 0.0f));
    } else {
        // Depth pair (2n - f, f): the near plane maps to 0, the far one to 1.
        m_projection = Matrix4::orthographic(m_left, m_right, m_bottom, m_top, 2.0f * n - f, f);
    }
}

void PCameraNode::getProjectionMatrix(Matrix4& matrix, float x0, float y0, float x1, float y1) const {
    const float n = m_nearPlane;
    const float f = m_farPlane;
    const float width = recip(x1 - x0);
    const float height = recip(y1 - y0);
    const float depth = recip(n - f);
    if (m_isPerspective) {
        const float t = std::tan(m_FOV * kPi / 360.0f);
        matrix = Matrix4(Vector4(2.0f * recip(t * m_aspect) * width, 0.0f, 0.0f, 0.0f),
                         Vector4(0.0f, 2.0f * recip(t) * height, 0.0f, 0.0f),
                         Vector4((x1 + x0) * width, (y1 + y0) * height, (n + f) * depth, -1.0f),
                         Vector4(0.0f, 0.0f, 2.0f * n * f * depth, 0.0f));
    } else {
        const float rl = recip(m_right - m_left);
        const float tb = recip(m_top - m_bottom);
        // Depth pair (n, f) as the orthographic matrix has it: the near
        // plane maps to -1, the far one to 1.
        matrix = Matrix4(Vector4(2.0f * rl * 2.0f * width, 0.0f, 0.0f, 0.0f),
                         Vector4(0.0f, 2.0f * tb * 2.0f * height, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 2.0f * depth, 0.0f),
                         Vector4(-(x1 + x0) * width - (m_right + m_left) * rl,
                                 -(y1 + y0) * height - (m_top + m_bottom) * tb, (n + f) * depth, 1.0f));
    }
}

void PCameraNode::updateInverseGlobalMatrix() {
    m_inverseGlobal = Vectormath::Aos::inverse(getGlobalMatrix());
    m_viewProjection = m_projection * m_inverseGlobal;
}

float PCameraNode::getDepthOfPoint(const Point3& point) const {
    const Vector4 clip = m_viewProjection * point;
    return m_isPerspective ? clip.getZ() * recip(clip.getW()) : clip.getZ();
}

PResult PCameraNode::load(PParser& parser) {
    int perspective = 1;
    parser.getInt(s_isPerspectiveAttributeIndex, perspective);
    m_isPerspective = perspective != 0 ? 1 : 0;
    parser.getFloat(s_nearPlaneAttributeIndex, m_nearPlane);
    parser.getFloat(s_farPlaneAttributeIndex, m_farPlane);
    if (m_isPerspective) {
        parser.getFloat(s_FOVAttributeIndex, m_FOV);
        parser.getFloat(s_aspectAttributeIndex, m_aspect);
    } else {
        parser.getFloat(s_topAttributeIndex, m_top);
        parser.getFloat(s_bottomAttributeIndex, m_bottom);
        parser.getFloat(s_leftAttributeIndex, m_left);
        parser.getFloat(s_rightAttributeIndex, m_right);
    }
    return PNode::load(parser);
}

PResult PCameraNode::saveContent(PParser& parser) const {
    PResult result = parser.putInt(s_isPerspectiveAttributeIndex, m_isPerspective);
    if (result == PRESULT_OK) result = parser.putFloat(s_nearPlaneAttributeIndex, m_nearPlane);
    if (result == PRESULT_OK) result = parser.putFloat(s_farPlaneAttributeIndex, m_farPlane);
    if (m_isPerspective) {
        if (result == PRESULT_OK) result = parser.putFloat(s_FOVAttributeIndex, m_FOV);
        if (result == PRESULT_OK) result = parser.putFloat(s_aspectAttributeIndex, m_aspect);
    } else {
        if (result == PRESULT_OK) result = parser.putFloat(s_topAttributeIndex, m_top);
        if (result == PRESULT_OK) result = parser.putFloat(s_bottomAttributeIndex, m_bottom);
        if (result == PRESULT_OK) result = parser.putFloat(s_leftAttributeIndex, m_left);
        if (result == PRESULT_OK) result = parser.putFloat(s_rightAttributeIndex, m_right);
    }
    if (result == PRESULT_OK) result = PNode::saveContent(parser);
    return result;
}

PResult PCameraNode::cloneHier(PObject* clone, PLinkHandler& handler) const {
    const PResult result = PNode::cloneHier(clone, handler);
    if (result != PRESULT_OK) return result;
    auto* camera = static_cast<PCameraNode*>(clone);
    camera->m_isPerspective = m_isPerspective;
    camera->m_nearPlane = m_nearPlane;
    camera->m_farPlane = m_farPlane;
    if (m_isPerspective) {
        camera->m_aspect = m_aspect;
        camera->m_FOV = m_FOV;
    } else {
        camera->setOrthographicBounds(m_top, m_bottom, m_left, m_right);
    }
    camera->updateProjectionMatrix();
    return PRESULT_OK;
}

// Skeleton

PSkeleton::~PSkeleton() { PFree(m_matrices); }

PResult PSkeleton::setMatrixCount(unsigned count) {
    if (count > m_matrixCount) {
        if (count > (~std::size_t(0)) / sizeof(Matrix4)) return PRESULT_OUT_OF_MEMORY;
        auto* matrices = static_cast<Matrix4*>(PMALLOC(sizeof(Matrix4) * count));
        if (!matrices) return PRESULT_OUT_OF_MEMORY;
        for (unsigned i = 0; i < count; ++i) new (&matrices[i]) Matrix4(i < m_matrixCount ? m_matrices[i] : Matrix4::identity());
        PFree(m_matrices);
        m_matrices = matrices;
    }
    m_matrixCount = count;
    return PRESULT_OK;
}

PResult PSkeleton::load(PParser& parser) {
    int count = 0;
    if (!parser.getInt(s_matrixCountAttributeIndex, count)) return PRESULT_FORMAT_ERROR;
    // The count comes from the file: 64 bytes a matrix must be there.
    if (count < 0 || !parser.canHoldContent(std::uint64_t(count) * 64u)) return PRESULT_BAD_DATA;
    PResult result = setMatrixCount(unsigned(count));
    if (result != PRESULT_OK) return result;
    if ((result = PObject::load(parser)) != PRESULT_OK) return result;
    for (unsigned i = 0; i < m_matrixCount; ++i) {
        if (parser.getCurrentElement() != &s_inverseBindMatrixElement) return PRESULT_FORMAT_ERROR;
        if ((result = readMatrix(parser, m_matrices[i])) != PRESULT_OK) return result;
        if ((result = finishElement(parser)) != PRESULT_OK) return result;
    }
    return PRESULT_OK;
}

PResult PSkeleton::saveContent(PParser& parser) const {
    PResult result = parser.putInt(s_matrixCountAttributeIndex, int(m_matrixCount));
    if (result == PRESULT_OK) result = PObject::saveContent(parser);
    for (unsigned i = 0; i < m_matrixCount && result == PRESULT_OK; ++i)
        result = writeMatrix(parser, s_inverseBindMatrixElement, m_matrices[i]);
    return result;
}

PResult PSkeleton::cloneHier(PObject* clone, PLinkHandler& handler) const {
    PResult result = PObject::cloneHier(clone, handler);
    if (result != PRESULT_OK) return result;
    auto* skeleton = static_cast<PSkeleton*>(clone);
    if ((result = skeleton->setMatrixCount(m_matrixCount)) != PRESULT_OK) return result;
    for (unsigned i = 0; i < m_matrixCount; ++i) skeleton->m_matrices[i] = m_matrices[i];
    return PRESULT_OK;
}

}  // namespace ZNDX
