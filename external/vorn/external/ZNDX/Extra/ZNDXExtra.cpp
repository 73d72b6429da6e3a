#include "ZNDX/Extra/ZNDXExtra.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"

namespace ZNDX {

PElement PSegmentSet::s_element("SEGMENTSET", &createInstance<PSegmentSet>, &PObject::s_element, nullptr, 0, 0);

namespace Extra {

PSegmentSet* createSegmentSet(PDatabase& database, const char* name, unsigned vertexCount, unsigned streamCount,
                              const PRenderStreamDefinition* streams, PResult* result) {
    PResult code = PRESULT_OK;
    auto fail = [&](PObject* a, PObject* b) -> PSegmentSet* {
        delete a;
        delete b;
        if (result) *result = code;
        return nullptr;
    };
    if (!name) {
        code = PRESULT_INVALID_ARGUMENT;
        return fail(nullptr, nullptr);
    }
    auto* set = static_cast<PSegmentSet*>(database.createObject(PSegmentSet::s_element, name, &code));
    if (!set) return fail(nullptr, nullptr);
    const std::string blockName = std::string(name) + "_vertices";
    auto* block = static_cast<PDataBlock*>(database.createObject(PDataBlock::s_element, blockName.c_str(), &code));
    if (!block) return fail(set, nullptr);
    if ((code = block->setInterleavedStreams(vertexCount, streamCount, streams)) != PRESULT_OK) return fail(set, block);
    if ((code = database.postCreateObject(*block)) != PRESULT_OK) return fail(set, block);
    if ((code = database.postCreateObject(*set)) != PRESULT_OK) return fail(set, block);
    set->setVertices(block);
    if (result) *result = PRESULT_OK;
    return set;
}

PCameraNode* simpleAddCamera(PNode& node, float nearPlane, float farPlane, float zoom) {
    PDatabase& database = node.getDatabase();
    char name[64];
    for (unsigned i = 0;; ++i) {
        std::snprintf(name, sizeof name, "%s_camera%u", node.getName(), i);
        if (!database.getObject(name)) break;
    }
    auto* camera = static_cast<PCameraNode*>(database.createObject(PCameraNode::s_element, name, nullptr));
    if (!camera) return nullptr;
    if (database.postCreateObject(*camera) != PRESULT_OK || node.addChild(*camera) != PRESULT_OK) {
        delete camera;
        return nullptr;
    }
    // 0 keeps the camera's own setting; the zoom is the cotangent of half
    // the vertical field of view.
    if (nearPlane > 0.0f) camera->setNearPlane(nearPlane);
    if (farPlane > 0.0f) camera->setFarPlane(farPlane);
    if (zoom > 0.0f) camera->setFOV(2.0f * std::atan(1.0f / zoom) * 57.29577951308232f);
    camera->updateProjectionMatrix();
    return camera;
}

PResult instanceSegments(PRenderNode& renderNode, PSegmentSet& segmentSet, PShaderInstance& shaderInstance) {
    if (!segmentSet.getVertices()) return PRESULT_INVALID_ARGUMENT;
    renderNode.addInstance({&segmentSet, &shaderInstance});
    return PRESULT_OK;
}

namespace {

void drawNode(const PNode& node, PRenderInterface& renderInterface) {
    if (node.isType(PRenderNode::s_element)) {
        const auto& renderNode = static_cast<const PRenderNode&>(node);
        if (renderNode.isVisible())
            for (const PRenderNode::Instance& instance : renderNode.getInstances())
                renderInterface.drawInstance(renderNode, *instance.segmentSet, *instance.shaderInstance);
    }
    for (const PNode* child = node.getFirstChild(); child; child = child->getNextSibling()) drawNode(*child, renderInterface);
}

}  // namespace

PResult renderDatabase(unsigned database, PRenderInterface& renderInterface, unsigned width, unsigned height, int,
                       const PRenderFilter*) {
    PDatabase* found = PLinkResolver::checkIfLoaded(database);
    if (!found) return PRESULT_NOT_FOUND;
    if (!found->isLoaded()) return PRESULT_FAILED;
    renderInterface.beginFrame(width, height);
    for (const PListNode* node = found->getSceneRoots().getHead(); node; node = node->next)
        drawNode(*static_cast<const PSceneRootNode*>(node)->root, renderInterface);
    return PRESULT_OK;
}

}  // namespace Extra
}  // namespace ZNDX
