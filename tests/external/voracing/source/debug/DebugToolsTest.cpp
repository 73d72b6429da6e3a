#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "User Interface/COskelAlert.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSegmentSet.h"
#include "ZNDX/Core/PShader.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoMemorySystem.h"
#include "debug/VoDebugWriter.h"
#include "debug/VoGraphView.h"
#include "debug/VoTextureViewer.h"
#include "graphics/VoShaderPack.h"

using namespace vorn;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

}  // namespace

TEST(VoDebugWriter, LinesAreCutAt127AndTheCursorMovesDown) {
    VoDebugWriter writer(0.1f, 0.9f, VoColour(0xFFFFFFFF), 0, 1.0f, 0.03f);
    const std::string longText(200, 'x');
    writer.write("%s", longText.c_str());
    EXPECT_EQ(std::string(writer.getLastLine()), longText.substr(0, 127));
    EXPECT_FLOAT_EQ(writer.y, 0.87f);
    EXPECT_EQ(writer.getLastColour().argb, 0xFFFFFFFFu);
    writer.writeColour(VoColour(0xFFFF0000), "speed %d km/h", 212);
    EXPECT_STREQ(writer.getLastLine(), "speed 212 km/h");
    EXPECT_EQ(writer.getLastColour().argb, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(writer.y, 0.84f);
    EXPECT_FLOAT_EQ(writer.x, 0.1f);
}

TEST(VoGraphView, TheRingKeepsTheLast100AndTheStatisticsAll) {
    VoGraphView graph(pool(), nullptr);
    EXPECT_FLOAT_EQ(graph.x, 0.1f);
    EXPECT_FLOAT_EQ(graph.width, 0.4f);
    EXPECT_EQ(graph.backgroundColour, 0x5C000000u);
    ASSERT_NE(graph.getRing(), nullptr);
    double sum = 0;
    for (int i = 1; i <= 150; ++i) {
        graph.addValue(float(i));
        sum += i;
    }
    EXPECT_EQ(graph.getWriteIndex(), 50u);
    EXPECT_EQ(graph.getCount(), 150);
    EXPECT_FLOAT_EQ(graph.getAverage(), float(sum / 150));
    EXPECT_FLOAT_EQ(graph.getMaximum(), 150.0f);
    EXPECT_FLOAT_EQ(graph.getMinimum(), 1.0f);
    EXPECT_FLOAT_EQ(graph.getRing()[49], 150.0f);  // the newest
    EXPECT_FLOAT_EQ(graph.getRing()[50], 51.0f);   // the oldest kept
    graph.display();
    EXPECT_STREQ(graph.getLabel(0), "Max: 150.00");
    EXPECT_STREQ(graph.getLabel(1), "Min: 1.00");
    EXPECT_STREQ(graph.getLabel(2), "Avg: 75.50");
    EXPECT_STREQ(graph.getLabel(3), "150.00: Current");

    graph.reset();
    EXPECT_EQ(graph.getCount(), 0);
    EXPECT_EQ(graph.getWriteIndex(), 50u);
    graph.addValue(-7.0f);  // sets both ends after a reset
    EXPECT_FLOAT_EQ(graph.getMaximum(), -7.0f);
    EXPECT_FLOAT_EQ(graph.getMinimum(), -7.0f);
    EXPECT_FLOAT_EQ(graph.getAverage(), -7.0f);
    graph.addValue(3.0f);
    EXPECT_FLOAT_EQ(graph.getMaximum(), 3.0f);
    EXPECT_FLOAT_EQ(graph.getMinimum(), -7.0f);

    graph.setTitle(std::string(100, 't').c_str());
    EXPECT_EQ(std::strlen(graph.getTitle()), 63u);
}

namespace {

class RecordingLog : public VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char*, const char* format, va_list arguments) override {
        char text[4096];
        std::vsnprintf(text, sizeof text, format, arguments);
        entries.push_back(text);
        return true;
    }
    bool write(const char*) override { return true; }
    std::vector<std::string> entries;
};

// Error boxes are answered at once; their texts are kept.
class TextureViewerTest : public testing::Test {
protected:
    TextureViewerTest() : shaders(pool(), pool()) {
        previous = voGetGlobalAssertLog();
        voSetGlobalAssertLog(&log);
        COskelAlert::SetResponder([this](const COskelAlert& alert) {
            boxes.push_back(alert.GetExplanation().GetString());
            return std::size_t{0};
        });
        cubeDatabase = ZNDX::PDatabase::create("cubemaps.ZNDX", nullptr, nullptr);
        ZNDX::PDatabase* db = ZNDX::PLinkResolver::checkIfLoaded(cubeDatabase);
        cube = static_cast<ZNDX::PCubeMapTexture*>(db->createObject(ZNDX::PCubeMapTexture::s_element, "sky", nullptr));
        db->postCreateObject(*cube);
        EXPECT_EQ(shaders.createDatabase("viewer_shaders.ZNDX", ""), VO_EOK);
        EXPECT_EQ(shaders.createDatabase("viewer_shaders.ZNDX", ""), VO_EAUTH);  // one database per pack
    }
    ~TextureViewerTest() override {
        COskelAlert::SetResponder(nullptr);
        voSetGlobalAssertLog(previous);
        ZNDX::unload(cubeDatabase);
        ZNDX::unload(shaders.getDatabaseId());
    }

    void addShader(const char* name) {
        ZNDX::PDatabase* db = ZNDX::PLinkResolver::writeLock(shaders.getDatabaseId(), false);
        db->postCreateObject(*db->createObject(ZNDX::PShaderGroup::s_element, name, nullptr));
        ZNDX::PLinkResolver::releaseWriteLock(db);
    }

    RecordingLog log;
    VoILog* previous = nullptr;
    std::vector<std::string> boxes;
    VoShaderPack shaders;
    unsigned cubeDatabase = 0;
    ZNDX::PCubeMapTexture* cube = nullptr;
    ZNDX::PRenderInterface renderInterface;
};

TEST_F(TextureViewerTest, BuildsSixFacesAndRendersThem) {
    addShader("debugcube");
    VoTextureViewer viewer;
    ASSERT_TRUE(viewer.createDatabase(renderInterface, shaders, cube));
    EXPECT_TRUE(boxes.empty());
    ZNDX::PDatabase* db = ZNDX::PLinkResolver::checkIfLoaded(viewer.getDatabase());
    ASSERT_NE(db, nullptr);
    EXPECT_STREQ(db->getName(), "textureviewer.ZNDX");
    EXPECT_TRUE(db->isLoaded());
    ASSERT_EQ(db->getSceneRoots().size(), 1u);

    auto* segments = static_cast<ZNDX::PSegmentSet*>(db->getObject("cubeview"));
    ASSERT_NE(segments, nullptr);
    const ZNDX::PDataBlock& vertices = *segments->getVertices();
    EXPECT_EQ(vertices.getElementCount(), 24u);
    EXPECT_EQ(vertices.getStride(), 20u);  // two floats and three floats
    // Corner 6: the second face's third corner.
    float position[2], direction[3];
    std::memcpy(position, vertices.getLocalBuffer() + 6 * 20, sizeof position);
    std::memcpy(direction, vertices.getLocalBuffer() + 6 * 20 + 8, sizeof direction);
    EXPECT_FLOAT_EQ(position[0], -0.3f);
    EXPECT_FLOAT_EQ(position[1], 0.6f);
    EXPECT_FLOAT_EQ(direction[0], 1.0f);
    EXPECT_FLOAT_EQ(direction[1], -1.0f);
    EXPECT_FLOAT_EQ(direction[2], -1.0f);

    auto* instance = static_cast<ZNDX::PShaderInstance*>(db->getObject("shaderInstance"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getShader(), shaders.getShaderGroup("debugcube"));
    EXPECT_EQ(instance->getTextureParameter("cubeTexture"), cube);
    EXPECT_EQ(instance->getParameter("uniform_scale")->at(0), 1.0f);

    EXPECT_EQ(viewer.render(renderInterface, 512, 256), ZNDX::PRESULT_OK);
    EXPECT_EQ(renderInterface.getDrawCount(), 1u);
    EXPECT_EQ(renderInterface.getHeight(), 256u);

    const unsigned id = viewer.getDatabase();
    viewer.unload();
    EXPECT_EQ(viewer.getDatabase(), 0u);
    EXPECT_EQ(ZNDX::PLinkResolver::checkIfLoaded(id), nullptr);
    EXPECT_EQ(viewer.render(renderInterface, 512, 256), ZNDX::PRESULT_NOT_FOUND);
}

TEST_F(TextureViewerTest, FailuresAreShownAndLeaveNothingBehind) {
    VoTextureViewer viewer;
    EXPECT_FALSE(viewer.createDatabase(renderInterface, shaders, cube));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error creating shader group");
    EXPECT_EQ(viewer.getDatabase(), 0u);
    const unsigned before = ZNDX::PLinkResolver::getDatabaseCount();

    // Someone else's database of that name.
    const unsigned taken = ZNDX::PDatabase::create("textureviewer.ZNDX", nullptr, nullptr);
    addShader("debugcube");
    EXPECT_FALSE(viewer.createDatabase(renderInterface, shaders, cube));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Could not create the runtime database.");
    EXPECT_NE(ZNDX::PLinkResolver::checkIfLoaded(taken), nullptr);  // not ours to unload
    ZNDX::unload(taken);
    EXPECT_EQ(ZNDX::PLinkResolver::getDatabaseCount(), before);

    ASSERT_TRUE(viewer.createDatabase(renderInterface, shaders, cube));  // a retry works
    EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
