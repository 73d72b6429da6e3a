#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Extra/ZNDXExtra.h"

using namespace ZNDX;

TEST(ZNDXDatabase, NamesIdsAndObjects) {
    PResult result = PRESULT_FAILED;
    const unsigned id = PDatabase::create("core_test.ZNDX", nullptr, &result);
    ASSERT_EQ(result, PRESULT_OK);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(PDatabase::create("core_test.ZNDX", nullptr, &result), id);
    EXPECT_EQ(result, PRESULT_ALREADY_EXISTS);

    PDatabase* database = PLinkResolver::writeLock(id, false);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->createObject(PNode::s_element, nullptr, &result), nullptr);
    EXPECT_EQ(result, PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(database->createObject(PRenderInterfaceBound::s_element, "abstract", &result), nullptr);
    EXPECT_EQ(result, PRESULT_UNSUPPORTED);

    PObject* root = database->createObject(PRootNode::s_element, "root", &result);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(database->getObject("root"), nullptr);  // not entered yet
    ASSERT_EQ(database->postCreateObject(*root), PRESULT_OK);
    EXPECT_EQ(database->getObject("root"), root);
    EXPECT_EQ(database->createObject(PNode::s_element, "root", &result), nullptr);
    EXPECT_EQ(result, PRESULT_OUT_OF_MEMORY);  // a taken name

    PObject* plain = database->createObject(PNode::s_element, "plain", &result);
    ASSERT_EQ(database->postCreateObject(*plain), PRESULT_OK);
    EXPECT_EQ(database->addSceneRoot(*static_cast<PRootNode*>(root)), PRESULT_OK);
    EXPECT_TRUE(root->isType(PNode::s_element));
    EXPECT_FALSE(plain->isType(PRootNode::s_element));

    delete plain;  // leaves its database's table
    EXPECT_EQ(database->getObject("plain"), nullptr);
    EXPECT_FALSE(database->isLoaded());
    database->setLoaded();
    PLinkResolver::releaseWriteLock(database);

    EXPECT_EQ(unload(id), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::checkIfLoaded(id), nullptr);
    EXPECT_EQ(unload(id), PRESULT_NOT_FOUND);
    EXPECT_EQ(PLinkResolver::writeLock(id, false), nullptr);
}

TEST(ZNDXDataBlock, InterleavedLayoutAndCounts) {
    PResult result = PRESULT_FAILED;
    const unsigned id = PDatabase::create("block_test.ZNDX", nullptr, &result);
    PDatabase* database = PLinkResolver::checkIfLoaded(id);
    auto* block = static_cast<PDataBlock*>(database->createObject(PDataBlock::s_element, "block", &result));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(database->postCreateObject(*block), PRESULT_OK);
    const PRenderStreamDefinition streams[] = {
        {PDataType::getIdByName("float3"), PRenderDataType::find("Vertex")},
        {PDataType::getIdByName("float3"), PRenderDataType::find("Normal")},
        {PDataType::getIdByName("float2"), PRenderDataType::find("ST")},
    };
    ASSERT_EQ(block->setInterleavedStreams(10, 3, streams), PRESULT_OK);
    ASSERT_EQ(block->getStreams().size(), 3u);
    EXPECT_EQ(block->getStreams()[0].offset, 0u);
    EXPECT_EQ(block->getStreams()[1].offset, 12u);
    EXPECT_EQ(block->getStreams()[2].offset, 24u);
    EXPECT_EQ(block->getStride(), 32u);
    EXPECT_EQ(block->getSize(), 320u);
    EXPECT_NE(block->getLocalBuffer(), nullptr);

    EXPECT_TRUE(block->reduceElementCount(4));
    EXPECT_EQ(block->getElementCount(), 4u);
    EXPECT_FALSE(block->reduceElementCount(11));  // past the capacity
    EXPECT_EQ(block->getElementCount(), 4u);

    const PRenderStreamDefinition unknown[] = {{36, PRenderDataType::find("Vertex")}};
    EXPECT_EQ(block->setInterleavedStreams(1, 1, unknown), PRESULT_INVALID_TYPE);
    const PRenderStreamDefinition untyped[] = {{0, nullptr}};
    EXPECT_EQ(block->setInterleavedStreams(1, 1, untyped), PRESULT_INVALID_TYPE);
    EXPECT_EQ(block->getStride(), 32u);  // a refused layout changes nothing

    PRenderInterface renderInterface;
    PRenderInterfaceBoundData* binding = block->bind(renderInterface);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(renderInterface.getBoundCount(), 1u);
    EXPECT_NE(renderInterface.map(*block, 300, 20), nullptr);
    EXPECT_EQ(renderInterface.map(*block, 300, 21), nullptr);  // past the block
    renderInterface.unmap(*block);
    block->unbind(renderInterface);
    EXPECT_EQ(block->getBinding(), nullptr);
    EXPECT_EQ(renderInterface.getBoundCount(), 0u);
    unload(id);
}

TEST(ZNDXExtra, RenderDrawsTheVisibleInstancesUnderTheSceneRoots) {
    PResult result = PRESULT_FAILED;
    const unsigned id = PDatabase::create("extra_test.ZNDX", nullptr, &result);
    PDatabase* database = PLinkResolver::writeLock(id, false);
    const PRenderStreamDefinition streams[] = {{PDataType::getIdByName("float2"), PRenderDataType::find("ScreenVertex")}};
    PSegmentSet* segments = Extra::createSegmentSet(*database, "quads", 4, 1, streams, &result);
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->getVertices()->getElementCount(), 4u);
    EXPECT_EQ(Extra::createSegmentSet(*database, "quads", 4, 1, streams, &result), nullptr);

    auto* root = static_cast<PRootNode*>(database->createObject(PRootNode::s_element, "root", nullptr));
    auto* shown = static_cast<PRenderNode*>(database->createObject(PRenderNode::s_element, "shown", nullptr));
    auto* hidden = static_cast<PRenderNode*>(database->createObject(PRenderNode::s_element, "hidden", nullptr));
    auto* shader = static_cast<PShaderInstance*>(database->createObject(PShaderInstance::s_element, "shader", nullptr));
    for (PObject* object : {static_cast<PObject*>(root), static_cast<PObject*>(shown), static_cast<PObject*>(hidden),
                            static_cast<PObject*>(shader)})
        ASSERT_EQ(database->postCreateObject(*object), PRESULT_OK);
    database->addSceneRoot(*root);
    root->addChild(*shown);
    shown->addChild(*hidden);
    EXPECT_EQ(hidden->addChild(*root), PRESULT_INVALID_ARGUMENT);  // a cycle
    shown->setVisible(true);
    Extra::instanceSegments(*shown, *segments, *shader);
    Extra::instanceSegments(*shown, *segments, *shader);
    Extra::instanceSegments(*hidden, *segments, *shader);
    PCameraNode* camera = Extra::simpleAddCamera(*root, 0, 0, 2.4142137f);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->getFOV(), 45.0f, 1e-4f);
    camera->setLookat(Vectormath::Aos::Point3(0, 50, 50), Vectormath::Aos::Point3(0, 0, 0),
                      Vectormath::Aos::Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(camera->getLocalMatrix().getTranslation().getZ(), 50.0f);

    PRenderInterface renderInterface;
    EXPECT_EQ(Extra::renderDatabase(id, renderInterface, 640, 480, -1, nullptr), PRESULT_FAILED);  // still loading
    database->setLoaded();
    PLinkResolver::releaseWriteLock(database);
    EXPECT_EQ(Extra::renderDatabase(id, renderInterface, 640, 480, -1, nullptr), PRESULT_OK);
    EXPECT_EQ(renderInterface.getDrawCount(), 2u);
    EXPECT_EQ(renderInterface.getWidth(), 640u);

    shader->setParameter("uniform_scale", 1.0f, 0);
    EXPECT_EQ(shader->setParameter("uniform_scale", 1.0f, 16), PRESULT_INVALID_INDEX);
    ASSERT_NE(shader->getParameter("uniform_scale"), nullptr);
    EXPECT_EQ(shader->getParameter("uniform_scale")->at(0), 1.0f);
    const std::uint32_t before = shader->getRenderSortHash();
    shader->updateRenderSortHash();
    EXPECT_NE(shader->getRenderSortHash(), before);

    unload(id);
    EXPECT_EQ(Extra::renderDatabase(id, renderInterface, 640, 480, -1, nullptr), PRESULT_NOT_FOUND);
}

TEST(ZNDXDatabase, ThreadsCreatingOneNameGetOneDatabase) {
    std::vector<unsigned> ids(8, 0);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < ids.size(); ++i)
        threads.emplace_back([&ids, i] { ids[i] = PDatabase::create("shared.ZNDX", nullptr, nullptr); });
    for (std::thread& thread : threads) thread.join();
    for (unsigned id : ids) EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(unload(ids[0]), PRESULT_OK);
    EXPECT_EQ(unload(ids[0]), PRESULT_NOT_FOUND);
}
