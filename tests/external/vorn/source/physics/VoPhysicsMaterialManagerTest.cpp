#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"
#include "internal/PhysicsTestWorld.h"
#include "physics/VoPhysicsMaterialManager.h"
#include "physics/internal/Physics_Material.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

struct Document {
    Document(vorn::VoIAllocPool& pool, const std::string& text)
        : document(text), stream(document.data(), document.size()), reader(stream, pool, 1 << 16),
          tree(pool, 1 << 14, true) {
        tree.parseDocument(reader);
    }
    std::string document;
    vorn::VoStreamMemoryRO stream;
    vorn::VoXmlTextOrBinaryReader reader;
    vorn::VoXmlTree tree;
};

std::uint32_t code(const char* s) {
    return std::uint8_t(s[0]) | std::uint32_t(std::uint8_t(s[1])) << 8 | std::uint32_t(std::uint8_t(s[2])) << 16 |
           std::uint32_t(std::uint8_t(s[3])) << 24;
}

struct Grip {
    float wet;
};

void readGrip(void* block, const vorn::VoXmlTreeNode* node) {
    const char* v = node->getAttribute("wet");
    static_cast<Grip*>(block)->wet = v != nullptr ? std::strtof(v, nullptr) : -1.0f;
}

struct VoPhysicsMaterialManagerTest : ::testing::Test {
    TestWorld w;
    PhysicsMaterialManager materials{&w.world};
    VoPhysicsMaterialManagerTest() { w.world.m_materialManager = &materials; }
    ~VoPhysicsMaterialManagerTest() override { w.world.m_materialManager = nullptr; }
};

}  // namespace

TEST_F(VoPhysicsMaterialManagerTest, ReadsMaterialsPairsAndDataEntries) {
    vorn::VoPhysicsMaterialManager reader(w.world, w.heap.pool, 2);
    const unsigned int grip = reader.addDataEntry(sizeof(Grip), readGrip, nullptr);
    EXPECT_EQ(grip, 0u);
    EXPECT_EQ(reader.addDataEntry(4, nullptr, nullptr), 1u);
    EXPECT_EQ(reader.addDataEntry(4, nullptr, nullptr), vorn::VoPhysicsMaterialManager::kNoEntry);  // table full
    Document doc(w.heap.pool,
                 "<MATERIALS>"
                 "<MATERIAL name=\"TARM\" friction=\"0.9\" restitution=\"0.1\" colour=\"0xFF00FF00\" wet=\"0.5\"/>"
                 "<MATERIAL name=\"ICE+\" friction=\"0.05\"/>"
                 "</MATERIALS>");
    ASSERT_TRUE(reader.initialise(doc.tree));
    EXPECT_EQ(reader.addDataEntry(4, nullptr, nullptr), vorn::VoPhysicsMaterialManager::kNoEntry);
    ASSERT_EQ(materials.m_count, 3u);
    EXPECT_EQ(materials.m_stride, 96u);  // 64 + 16 + 16
    const PhysicsMaterial* tarmac = materials.getMaterial(0);
    EXPECT_EQ(tarmac->fourCC, code("TARM"));
    EXPECT_FLOAT_EQ(tarmac->friction, 0.9f);
    EXPECT_FLOAT_EQ(tarmac->restitution, 0.1f);
    EXPECT_EQ(tarmac->cfm, 0.01f);
    EXPECT_EQ(tarmac->colour, 0xFF00FF00u);
    EXPECT_FALSE(tarmac->ellipsoid);
    const auto* data = reinterpret_cast<const unsigned char*>(tarmac) + reader.dataEntryOffset(grip);
    EXPECT_FLOAT_EQ(reinterpret_cast<const Grip*>(data)->wet, 0.5f);
    EXPECT_EQ(materials.getMaterial(1)->fourCC, code("ICE+"));
    EXPECT_TRUE(materials.getMaterial(1)->ellipsoid);
    EXPECT_EQ(materials.getMaterial(2)->fourCC, code("ICE!"));
    EXPECT_FALSE(materials.getMaterial(2)->ellipsoid);
    EXPECT_FLOAT_EQ(materials.getMaterial(2)->friction, 0.05f);
}

TEST_F(VoPhysicsMaterialManagerTest, BadMaterialsAreSkippedAndTheRestKept) {
    vorn::VoPhysicsMaterialManager reader(w.world, w.heap.pool, 0);
    Document doc(w.heap.pool,
                 "<MATERIALS>"
                 "<MATERIAL name=\"ABC\" friction=\"0.5\"/>"
                 "<MATERIAL name=\"NEGF\" friction=\"-0.5\"/>"
                 "<MATERIAL name=\"NEGR\" restitution=\"-1\"/>"
                 "<MATERIAL name=\"TEXT\" friction=\"grippy\"/>"
                 "<MATERIAL name=\"HALF\" friction=\"0.5x\"/>"
                 "<MATERIAL name=\"INFY\" restitution=\"inf\"/>"
                 "<MATERIAL friction=\"0.5\"/>"
                 "<MATERIAL name=\"GOOD\" friction=\"0.7\"/>"
                 "</MATERIALS>");
    ASSERT_TRUE(reader.initialise(doc.tree));
    ASSERT_EQ(materials.m_count, 1u);
    EXPECT_EQ(materials.getMaterial(0)->fourCC, code("GOOD"));
    EXPECT_FLOAT_EQ(materials.getMaterial(0)->friction, 0.7f);
    // Every mix of what was read stays a number.
    PhysicsMixMaterial cache;
    PhysicsMaterial other;
    EXPECT_TRUE(std::isfinite(PhysicsMaterialManager::mixMaterialsCached(materials.getMaterial(0), &other, &cache)->friction));
}

TEST_F(VoPhysicsMaterialManagerTest, WithoutTheRootNothingIsRead) {
    vorn::VoPhysicsMaterialManager reader(w.world, w.heap.pool, 0);
    Document doc(w.heap.pool, "<SURFACES><MATERIAL name=\"GOOD\"/></SURFACES>");
    EXPECT_FALSE(reader.initialise(doc.tree));
    EXPECT_FALSE(materials.m_created);
    EXPECT_EQ(materials.findMaterialFromFourCC(code("GOOD")), nullptr);
}
