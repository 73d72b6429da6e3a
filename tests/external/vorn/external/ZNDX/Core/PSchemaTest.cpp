#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PUtility.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

// Registered by this file's static initialisers, which may run before or
// after the library's; its ids must follow the library's either way.
unsigned s_earlyAttributeId = 0;
const PAttribute kEarlyAttributes[] = {{"schemaTestEarly", &s_earlyAttributeId, PAttribute::PATTRIBUTE_INT}};
// Whether the node record was built when this file started.
const bool s_nodeBuiltFirst = PNode::s_element.getName() != nullptr;
PElement s_early("SCHEMATESTEARLY", nullptr, &PObject::s_element, kEarlyAttributes, 1, 0);

const PAttribute* attributeNamed(const PElement& element, const char* name) {
    for (int i = 0; i < element.getAttributeCount(); ++i)
        if (std::strcmp(element.getAttributes()[i].name, name) == 0) return &element.getAttributes()[i];
    return nullptr;
}

}  // namespace

TEST(PSchema, LibraryIdsComeFirstInTableOrder) {
    // Whichever file started first, the library owns ids 1 to 257.
    EXPECT_GE(s_earlyAttributeId, 258u) << "node record built first: " << s_nodeBuiltFirst;
    unsigned expected = 1;
    for (int r = 0; r < PSchema::getRowCount(); ++r) {
        const PSchema::Row& row = PSchema::getRows()[r];
        // The record carries the table's attributes, wherever it is defined.
        EXPECT_EQ(row.record->getAttributes(), row.attributes) << r;
        EXPECT_EQ(row.record->getAttributeCount(), row.attributeCount) << r;
        EXPECT_EQ(row.record->getFlags(), row.flags) << r;
        for (int i = 0; i < row.attributeCount; ++i) EXPECT_EQ(*row.attributes[i].id, expected++) << r << " " << i;
    }
    EXPECT_EQ(expected, 258u);
    EXPECT_EQ(PSchema::getRowCount(), 112);

    struct Case {
        const PElement* element;
        const char* attribute;
        unsigned id;
        PAttribute::PAttributeType type;
    } cases[] = {
        {&PBinaryObject::s_element, "binaryDataSize", 1, PAttribute::PATTRIBUTE_INT},
        {&PCameraNode::s_element, "FOV", 10, PAttribute::PATTRIBUTE_FLOAT},
        {&PDataBlock::s_element, "elementCount", 13, PAttribute::PATTRIBUTE_INT},
        {&PDatabase::s_libraryElement, "type", 18, PAttribute::PATTRIBUTE_STRING},
        {&PNode::s_element, "stopTraversal", 52, PAttribute::PATTRIBUTE_INT},
        {&PNode::s_element, "nickname", 53, PAttribute::PATTRIBUTE_STRING},
        {&PObject::s_element, "id", 54, PAttribute::PATTRIBUTE_STRING},
        {&PShaderGroupPass::s_element, "2SidedStencilFrontFunc", 125, PAttribute::PATTRIBUTE_STRING},
        {&PCoreDX11State::s_element, "fillMode", 239, PAttribute::PATTRIBUTE_STRING},
        {&PNTextureScalingObject::s_element, "scale", 253, PAttribute::PATTRIBUTE_VEC4},
        {&PNVector4Object::s_element, "data", 257, PAttribute::PATTRIBUTE_VEC4},
    };
    for (const Case& c : cases) {
        const PAttribute* attribute = attributeNamed(*c.element, c.attribute);
        ASSERT_NE(attribute, nullptr) << c.attribute;
        EXPECT_EQ(*attribute->id, c.id) << c.attribute;
        EXPECT_EQ(attribute->type, c.type) << c.attribute;
    }
    EXPECT_EQ(PCameraNode::s_FOVAttributeIndex, 10u);
    EXPECT_EQ(PDataBlock::s_elementCountAttributeIndex, 13u);

    // An element without attributes takes no id.
    const unsigned next = PElement::s_curAttribID;
    {
        PElement bare("SCHEMATESTBARE", nullptr, nullptr, nullptr, 0, 0);
        EXPECT_EQ(PElement::s_curAttribID, next);
    }
}

TEST(PSchema, ElementsAreFoundByNameWithTheirParents) {
    for (int r = 0; r < PSchema::getRowCount(); ++r) {
        const PElement* record = PSchema::getRows()[r].record;
        if (record->getName()) EXPECT_EQ(PElement::tokeniseElement(record->getName()), record) << record->getName();
    }
    struct Case {
        const char* name;
        const char* parent;  // null: no parent
        bool creates;
    } cases[] = {
        {"?xml", nullptr, false},
        {"ComputeShaderRenderInstance", "RENDERINSTANCE", false},
        {"DATABLOCKSTREAM", nullptr, false},
        {"LIBRARY", nullptr, false},
        {"CAMERANODE", "NODE", true},
        {"JOINTNODE", "NODE", true},
        {"SKELETON", "XXX", true},
        {"RENDERNODE", "VISIBLERENDERNODE", true},
        {"SKINNODE", "RENDERNODE", false},
        {"MATRIXPALETTEJOINTNODE", "JOINTNODE", false},
        {"DATABLOCK", "RENDERINTERFACEBOUND", true},
    };
    for (const Case& c : cases) {
        const PElement* element = PElement::tokeniseElement(c.name);
        ASSERT_NE(element, nullptr) << c.name;
        if (c.parent) {
            ASSERT_NE(element->getParent(), nullptr) << c.name;
            EXPECT_STREQ(element->getParent()->getName(), c.parent) << c.name;
        } else {
            EXPECT_EQ(element->getParent(), nullptr) << c.name;
        }
        EXPECT_EQ(element->getCreateFunction() != nullptr, c.creates) << c.name;
    }

    // Exactly eight of the library's types are listable.
    std::set<std::string> listable;
    for (int r = 0; r < PSchema::getRowCount(); ++r)
        if (PSchema::getRows()[r].flags & PElement::FLAG_LISTABLE) listable.insert(PSchema::getRows()[r].record->getName());
    EXPECT_EQ(listable, (std::set<std::string>{"DATABLOCK", "MODIFIERNETWORK", "NODE", "SEGMENTSET", "SHADERGROUP",
                                               "SHADERINSTANCE", "SHADERPROGRAM", "TEXTURE"}));
}

TEST(PSchema, StartUpListsTheLibraryAsRegisteredFirst) {
    ASSERT_EQ(ZNDXInit(), PRESULT_OK);
    // The registry runs newest first: every other element, then the
    // library's from its last row to its first.
    std::vector<const PElement*> tail;
    bool inLibrary = false;
    for (const PElement* e = PElement::s_first; e; e = e->getNext()) {
        const bool library = PSchema::findRow(*e) != nullptr;
        if (library) inLibrary = true;
        EXPECT_TRUE(library || !inLibrary) << (e->getName() ? e->getName() : "(anonymous)");
        if (library) tail.push_back(e);
    }
    ASSERT_EQ(int(tail.size()), PSchema::getRowCount());
    for (int r = 0; r < PSchema::getRowCount(); ++r)
        EXPECT_EQ(tail[tail.size() - 1 - r], PSchema::getRows()[r].record) << r;
    // Type tests hold across the table's inheritance.
    EXPECT_TRUE(PSkinNode::s_element.isA(PNode::s_element));
    EXPECT_TRUE(PLODSkinNode::s_element.isA(PVisibleRenderNode::s_element));
    EXPECT_FALSE(PSkeleton::s_element.isA(PNode::s_element));
    EXPECT_TRUE(PCoreDX11Shader::s_element.isA(PShader::s_element));

    // Every stream meaning the library constructs is there by name.
    for (const char* name : {"WorldVertex", "WorldNormal", "ScreenVertex", "SkinnableVertex", "SkinnableNormal",
                             "SkinnableTangent", "SkinnableBinormal", "SkinWeights", "SkinIndices", "Vertex", "Normal",
                             "ST", "Color", "Tangent", "Binormal", "TriangleVertexIndex", "TriangleEdgeIndex",
                             "EdgeVertexIndex", "EdgeFaceIndex", "BoundaryTriangleVertexIndex", "Face", "ScreenPos"})
        EXPECT_NE(PRenderDataType::find(name), nullptr) << name;
}

TEST(PSchema, UtilitiesRunByPriorityLaterRegistrationsFirst) {
    struct Named : PUtility {
        Named(const char* name, int priority) : PUtility(priority), name(name) {}
        const char* name;
    };
    std::vector<std::string> order;
    {
        Named bmp("BMP", 255), cg("Cg", 64), dds("DDS", 255), palette("MatrixPalette", 255);
        for (PUtility* u = PUtility::s_utilities; u; u = u->getNext())
            for (const Named* n : {&bmp, &cg, &dds, &palette})
                if (u == n) order.push_back(n->name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Cg", "MatrixPalette", "DDS", "BMP"}));
    for (PUtility* u = PUtility::s_utilities; u; u = u->getNext()) EXPECT_NE(u->getPriority(), 64);
}
