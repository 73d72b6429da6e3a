// Render-instance lists drawn through a render interface that records every
// call: passes begin and end only when the shader or pass changes, instance
// parameters are set only when the shader instance changes, pass choice by
// the primary and secondary masks, layer exclusion and missing shaders.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLayer.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "render/VoRenderInstanceList.h"

using namespace ZNDX;

namespace {

std::string g_trace;

class CountingShader : public PShader {
public:
    explicit CountingShader(std::string name) : m_name(std::move(name)) {}
    void pass(PRenderInterface&, unsigned index) override { g_trace += "begin " + m_name + std::to_string(index) + " "; }
    void endPass(PRenderInterface&) override { g_trace += "end " + m_name + " "; }
    void setInstanceParameters(PRenderInterface&, PShaderInstance& instance, PCameraNode*, unsigned) override {
        g_trace += std::string("inst ") + instance.getName() + " ";
    }
    void setParameters(PRenderInterface&, PRenderInstance&, PCameraNode*, unsigned) override { ++parameters; }
    void setStreams(PRenderInterface&, PRenderInstance&) override { ++streams; }
    void releaseStreams(PRenderInterface&, PRenderInstance&) override { --streams; }

    int parameters = 0;
    int streams = 0;  // set and not yet released

private:
    std::string m_name;
};

class FakeRenderInterface : public PRenderInterface {
public:
    PShader* selectShader(PShaderGroup& group) override {
        ++selections;
        auto found = shaders.find(&group);
        return found == shaders.end() ? nullptr : found->second;
    }
    std::map<const PShaderGroup*, PShader*> shaders;
    int selections = 0;
};

class DrawnInstance : public PRenderInstance {
public:
    static PElement s_element;
    DrawnInstance(PDatabase& database, const char* name) : PRenderInstance(database, name) {}
    const PElement& getType() const override { return s_element; }
    void submit(PRenderInterface&) override { g_trace += "draw " + label + " "; }
    std::string label;  // its place in the list (object names are unique per database)
};
PElement DrawnInstance::s_element("RENDERLISTTESTINSTANCE", &createInstance<DrawnInstance>, &PRenderInstance::s_element,
                                  nullptr, 0, 0);

class RenderLists : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        id = PDatabase::create("render lists", nullptr, nullptr);
        database = PLinkResolver::checkIfLoaded(id);
        g_trace.clear();
    }
    void TearDown() override { unload(id); }

    template <class T>
    T* make(const std::string& name) {
        auto* made = static_cast<T*>(database->createObject(T::s_element, name.c_str(), nullptr));
        database->postCreateObject(*made);
        return made;
    }
    // A group with passes of these masks, drawn by `shader` (none: no shader).
    PShaderGroup* group(const std::string& name, std::vector<std::uint64_t> passes, PShader* shader) {
        auto* made = make<PShaderGroup>(name);
        for (std::uint64_t mask : passes) made->addPass(mask);
        if (shader) renderInterface.shaders[made] = shader;
        return made;
    }
    PShaderInstance* material(const std::string& name, PShaderGroup* of) {
        auto* made = make<PShaderInstance>(name);
        made->setShader(of);
        return made;
    }
    // A chain of instances in the order given; a null material gives an
    // element without an instance.
    PBTreeNode* chain(const std::vector<PShaderInstance*>& materials, const std::vector<std::uint32_t>& layers = {}) {
        list.assign(materials.size(), PBTreeNode{});
        for (unsigned i = 0; i < materials.size(); ++i) {
            DrawnInstance* instance = nullptr;
            if (materials[i]) {
                instance = make<DrawnInstance>("ri" + std::to_string(counter++));
                instance->label = "r" + std::to_string(i);
                instance->setShaderInstanceLink(materials[i]);
                if (i < layers.size()) instance->setLayerUnion(layers[i]);
            }
            list[i] = PBTreeNode{i + 1 < materials.size() ? &list[i + 1] : nullptr, nullptr, nullptr, instance};
        }
        return list.empty() ? nullptr : list.data();
    }

    unsigned id = 0;
    PDatabase* database = nullptr;
    FakeRenderInterface renderInterface;
    std::vector<PBTreeNode> list;
    unsigned counter = 0;
};

}  // namespace

TEST_F(RenderLists, PassesAndInstanceParametersChangeOnlyWhenTheyMust) {
    CountingShader a("A"), b("B");
    PShaderGroup* ga = group("ga", {0x1}, &a);
    PShaderGroup* gb = group("gb", {0x2, 0x1}, &b);   // first pass does not match
    PShaderGroup* ga2 = group("ga2", {0x4, 0x1}, &a);  // the same shader, another pass
    PShaderInstance* m1 = material("m1", ga);
    PShaderInstance* m2 = material("m2", ga);
    PShaderInstance* n1 = material("n1", gb);
    PShaderInstance* o1 = material("o1", ga2);

    struct Case {
        const char* name;
        std::vector<PShaderInstance*> materials;
        const char* trace;
        int selections;
    };
    const Case cases[] = {
        {"one group, one material", {m1, m1, m1}, "begin A0 inst m1 draw r0 draw r1 draw r2 end A ", 1},
        {"a new material keeps the pass", {m1, m2, m1}, "begin A0 inst m1 draw r0 inst m2 draw r1 inst m1 draw r2 end A ", 1},
        {"a new shader ends the pass", {m1, n1, m1},
         "begin A0 inst m1 draw r0 end A begin B1 inst n1 draw r1 end B begin A0 inst m1 draw r2 end A ", 3},
        {"the same shader in another pass", {m1, o1},
         "begin A0 inst m1 draw r0 end A begin A1 inst o1 draw r1 end A ", 2},
        {"elements without an instance", {nullptr, m1, nullptr}, "begin A0 inst m1 draw r1 end A ", 1},
        {"empty list", {}, "", 0},
    };
    for (const Case& c : cases) {
        g_trace.clear();
        renderInterface.selections = 0;
        vorn::renderRenderInstanceList(chain(c.materials), 3, 0x1, nullptr, renderInterface,
                                       PLayer::s_emptyLayerUnion);
        EXPECT_EQ(g_trace, c.trace) << c.name;
        EXPECT_EQ(renderInterface.selections, c.selections) << c.name;
        EXPECT_EQ(a.streams + b.streams, 0) << c.name;  // every stream set was released
    }
}

TEST_F(RenderLists, ThePassComesFromThePrimaryMaskThenTheSecondary) {
    CountingShader s("S");
    PShaderInstance* m = material("m", group("g", {0x10, 0x20}, &s));
    struct Case {
        std::uint64_t primary, secondary;
        const char* trace;
    };
    const Case cases[] = {
        {0x20, vorn::PRenderState::kNoSecondaryMask, "begin S1 inst m draw r0 end S "},
        {0x30, vorn::PRenderState::kNoSecondaryMask, "begin S0 inst m draw r0 end S "},  // first in group order
        {0x1, 0x20, "begin S1 inst m draw r0 end S "},
        {0x1, vorn::PRenderState::kNoSecondaryMask, ""},  // no secondary: skipped
        {0x1, 0x2, ""},
    };
    for (const Case& c : cases) {
        g_trace.clear();
        vorn::renderRenderInstanceList(chain({m}), 1, c.primary, c.secondary, nullptr, renderInterface,
                                       PLayer::s_emptyLayerUnion);
        EXPECT_EQ(g_trace, c.trace) << std::hex << c.primary << " " << c.secondary;
    }
}

TEST_F(RenderLists, ExcludedLayersSkipTheirInstances) {
    CountingShader s("S");
    PShaderInstance* m = material("m", group("g", {0x1}, &s));
    PBTreeNode* first = chain({m, m, m}, {0x0, 0x4, 0x6});
    vorn::renderRenderInstanceList(first, 1, 0x1, nullptr, renderInterface, PLayer::s_emptyLayerUnion);
    EXPECT_EQ(g_trace, "begin S0 inst m draw r0 draw r1 draw r2 end S ");
    g_trace.clear();
    vorn::renderRenderInstanceList(first, 1, 0x1, nullptr, renderInterface, 0x2);
    EXPECT_EQ(g_trace, "begin S0 inst m draw r0 draw r1 end S ");
    g_trace.clear();
    vorn::cheapRenderRenderInstanceList(first, 0x1, nullptr, renderInterface);  // never excludes
    EXPECT_EQ(g_trace, "begin S0 inst m draw r0 draw r1 draw r2 end S ");
}

TEST_F(RenderLists, AGroupWithoutAShaderIsNotDrawnAndTheListGoesOn) {
    CountingShader s("S");
    PShaderInstance* drawn = material("drawn", group("g", {0x1}, &s));
    PShaderInstance* lost = material("lost", group("none", {0x1}, nullptr));
    PShaderInstance* bare = material("bare", nullptr);
    vorn::renderRenderInstanceList(chain({drawn, lost, bare, drawn}), 1, 0x1, nullptr, renderInterface,
                                   PLayer::s_emptyLayerUnion);
    EXPECT_EQ(g_trace, "begin S0 inst drawn draw r0 draw r3 end S ");

    vorn::PRenderState state(1, 0x1, vorn::PRenderState::kNoSecondaryMask, renderInterface, nullptr);
    EXPECT_EQ(state.submitRenderInstance(*list[1].instance, lost), vorn::PRenderState::kNoShader);
    EXPECT_EQ(state.submitRenderInstance(*list[2].instance, bare), PRESULT_OK);
    EXPECT_EQ(state.submitRenderInstance(*list[0].instance, nullptr), PRESULT_OK);
}

TEST_F(RenderLists, ASceneWithoutARootIsRefused) {
    EXPECT_EQ(vorn::renderScene(renderInterface, nullptr, nullptr, 0x1), 1);
    auto* root = make<PNode>("root");
    EXPECT_EQ(vorn::renderScene(renderInterface, root, nullptr, 0x1), 0);
    EXPECT_EQ(g_trace, "");
}
