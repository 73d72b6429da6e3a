#include "debug/VoTextureViewer.h"

#include <cstring>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Extra/ZNDXExtra.h"
#include "core/kernel/VoError.h"
#include "graphics/VoShaderPack.h"

namespace vorn {

using namespace ZNDX;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

const char* const VoTextureViewer::s_databaseName = "textureviewer.ZNDX";

const float VoTextureViewer::s_screenPositions[kVertexCount][2] = {
    {-1, 0.6f},    {-1, 1},       {-0.6f, 1},    {-0.6f, 0.6f}, {-0.6f, 0.3f}, {-0.6f, 0.6f},
    {-0.3f, 0.6f}, {-0.3f, 0.3f}, {-0.3f, 0.6f}, {-0.3f, 1},    {0, 1},        {0, 0.6f},
    {0, 0.3f},     {0, 0.6f},     {0.3f, 0.6f},  {0.3f, 0.3f},  {0.3f, 0.6f},  {0.3f, 1},
    {0.6f, 1},     {0.6f, 0.6f},  {0.6f, 0.3f},  {0.6f, 0.6f},  {0.9f, 0.6f},  {0.9f, 0.3f},
};

const float VoTextureViewer::s_cubeDirections[kVertexCount][3] = {
    {-1, 1, 1},   {1, 1, 1},   {1, 1, -1},  {-1, 1, -1},  {-1, 1, -1}, {1, 1, -1},  {1, -1, -1},  {-1, -1, -1},
    {1, 1, 1},    {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1},   {-1, 1, 1},  {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1},
    {1, 1, -1},   {1, 1, 1},   {1, -1, 1},  {1, -1, -1},  {-1, -1, -1}, {1, -1, -1}, {1, -1, 1},   {-1, -1, 1},
};

namespace {

// Creates an object of the class in the database and enters it; null when
// either step fails (the object is then gone).
template <class T>
T* makeObject(PDatabase& database, const char* name) {
    auto* object = static_cast<T*>(database.createObject(T::s_element, name, nullptr));
    if (object && database.postCreateObject(*object) != PRESULT_OK) {
        delete object;
        object = nullptr;
    }
    return object;
}

}  // namespace

bool VoTextureViewer::createDatabase(PRenderInterface&, VoShaderPack& shaders, PCubeMapTexture* texture) {
    unload();
    PResult result = PRESULT_OK;
    const unsigned id = PDatabase::create(s_databaseName, nullptr, &result);
    if (result != PRESULT_OK) {
        voError("Could not create the runtime database.");
        return false;
    }
    PDatabase* database = PLinkResolver::writeLock(id, false);
    if (!database) {
        voError("Could not lock database.");
        ZNDX::unload(id);
        return false;
    }
    auto fail = [&](const char* message) {
        voError("%s", message);
        PLinkResolver::releaseWriteLock(database);
        ZNDX::unload(id);
        return false;
    };

    PShaderGroup* group = shaders.getShaderGroup("debugcube");
    if (!group) return fail("Error creating shader group");

    const PRenderStreamDefinition streams[2] = {
        {PDataType::getIdByName("float2"), PRenderDataType::find("ScreenVertex")},
        {PDataType::getIdByName("float3"), PRenderDataType::find("ST")},
    };
    PSegmentSet* segments = Extra::createSegmentSet(*database, "cubeview", kVertexCount, 2, streams, &result);
    if (!segments || !segments->getVertices()->getLocalBuffer()) return fail("Error creating the segment set");
    {
        PDataBlock& vertices = *segments->getVertices();
        const unsigned stride = vertices.getStride();
        std::uint8_t* out = vertices.getLocalBuffer();
        for (unsigned i = 0; i < kVertexCount; ++i, out += stride) {
            std::memcpy(out, s_screenPositions[i], sizeof s_screenPositions[i]);
            std::memcpy(out + vertices.getStreams()[1].offset, s_cubeDirections[i], sizeof s_cubeDirections[i]);
        }
    }

    auto* root = makeObject<PRootNode>(*database, "root");
    if (!root || database->addSceneRoot(*root) != PRESULT_OK) return fail("Failed to create the scene graph.");
    PCameraNode* camera = Extra::simpleAddCamera(*root, 0.0f, 10.0f, 10.0f);
    if (!camera) return fail("Failed to create the scene graph.");
    camera->setLookat(Point3(0, 50, 50), Point3(0, 0, 0), Vector3(0, 1, 0));

    auto* shaderInstance = makeObject<PShaderInstance>(*database, "shaderInstance");
    if (!shaderInstance) return fail("Failed to create the scene graph.");
    shaderInstance->setShader(group);
    shaderInstance->setParameter("uniform_scale", 1.0f, 0);
    shaderInstance->setTextureParameter("cubeTexture", 0, texture);
    shaderInstance->updateRenderSortHash();

    auto* renderNode = makeObject<PRenderNode>(*database, "renderNode");
    if (!renderNode || root->addChild(*renderNode) != PRESULT_OK) return fail("Failed to create the scene graph.");
    renderNode->setVisible(true);
    if (Extra::instanceSegments(*renderNode, *segments, *shaderInstance) != PRESULT_OK ||
        !Extra::simpleAddCamera(*root, 0.0f, 0.0f, 2.4142137f))
        return fail("Failed to create the scene graph.");

    database->setLoaded();
    PLinkResolver::releaseWriteLock(database);
    m_database = id;
    return true;
}

PResult VoTextureViewer::render(PRenderInterface& renderInterface, unsigned int width, unsigned int height) {
    return Extra::renderDatabase(m_database, renderInterface, width, height, -1, nullptr);
}

void VoTextureViewer::unload() {
    if (m_database) ZNDX::unload(m_database);
    m_database = 0;
}

}  // namespace vorn
