#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLayer.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

const std::string kScript = TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/layer_files.py";

class ReadStream : public PStream {
public:
    explicit ReadStream(std::string data) : PStream("layers", "test:", 2048, 0), m_data(std::move(data)) {
        m_status = PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_at);
        std::memcpy(destination, m_data.data() + m_at, n);
        m_at += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        m_at = std::min(m_data.size(), m_at + count);
        return m_at < m_data.size();
    }
    bool putInternal(const void*, unsigned) override { return false; }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }
    std::string m_data;
    std::size_t m_at = 0;
};

class Layers : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        id = PDatabase::create("layers", nullptr, nullptr);
        database = PLinkResolver::checkIfLoaded(id);
    }
    void TearDown() override {
        unload(id);
        GameFolderTest::TearDown();
    }
    // A name no other test uses: layers are process-wide.
    static std::string unique(const char* name) {
        static int counter = 0;
        return "layertest" + std::to_string(++counter) + name;
    }
    unsigned id = 0;
    PDatabase* database = nullptr;
};

TEST_F(Layers, NamesGiveDoublingBitsOnceEach) {
    const std::string a = unique("a"), b = unique("b"), c = unique("c");
    EXPECT_EQ(PLayer::getLayerByName(a.c_str(), false), nullptr);
    EXPECT_EQ(PLayer::getLayerByName(nullptr, true), nullptr);
    PLayer* la = PLayer::getLayerByName(a.c_str(), true);
    PLayer* lb = PLayer::getLayerByName(b.c_str(), true);
    PLayer* lc = PLayer::getLayerByName(c.c_str(), true);
    ASSERT_TRUE(la && lb && lc);
    if (la->getLayerBit()) {
        EXPECT_EQ(lb->getLayerBit(), la->getLayerBit() * 2);
        EXPECT_EQ(lc->getLayerBit(), la->getLayerBit() * 4);
    }
    EXPECT_EQ(PLayer::getLayerByName(b.c_str(), true), lb);
    EXPECT_EQ(PLayer::s_firstLayer, lc);
    // setName refuses null and a name in use.
    PLayer spare;
    EXPECT_EQ(spare.setName(nullptr), PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(spare.setName(b.c_str()), PRESULT_INVALID_TYPE);
}

TEST_F(Layers, ConcurrentLoadsNamingOneNewLayerShareIt) {
    for (int round = 0; round < 20; ++round) {
        const std::string name = unique("shared");
        std::vector<PLayer*> got(8, nullptr);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < got.size(); ++t)
            threads.emplace_back([&, t] { got[t] = PLayer::getLayerByName(name.c_str(), true); });
        for (std::thread& thread : threads) thread.join();
        for (PLayer* layer : got) EXPECT_EQ(layer, got[0]);
        unsigned sameName = 0;
        for (PLayer* layer = PLayer::s_firstLayer; layer; layer = layer->getNext())
            sameName += std::strcmp(layer->getName(), name.c_str()) == 0;
        EXPECT_EQ(sameName, 1u);
    }
}

TEST_F(Layers, LayersFromFiles) {
    const std::string prefix = unique("");
    bool ok = false;
    testsupport::RunCommand("/usr/bin/python3 " + kScript + " " + mFolder + " " + prefix, &ok);
    ASSERT_TRUE(ok);
    struct Case {
        const char* file;
        PResult result;
    } cases[] = {{"layers_ok", PRESULT_OK}, {"layers_twice", PRESULT_INVALID_TYPE},
                 {"layers_unnamed", PRESULT_FORMAT_ERROR}, {"layers_none", PRESULT_OK}};
    for (const Case& c : cases) {
        std::ifstream in(Native(c.file), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        ReadStream stream(bytes.str());
        PBinaryParser parser(stream, *database);
        ASSERT_EQ(parser.checkFormat(), PRESULT_OK) << c.file;
        ASSERT_TRUE(parser.processTag(true)) << c.file;
        PLayerUser user;
        EXPECT_EQ(user.loadLayers(parser), c.result) << c.file;
        if (c.result != PRESULT_OK) continue;
        // Stopped on the element after the layers.
        ASSERT_NE(parser.getCurrentElement(), nullptr);
        EXPECT_STREQ(parser.getCurrentElement()->getName(), "NODE") << c.file;
        if (std::strcmp(c.file, "layers_ok") == 0) {
            const PLayer* red = PLayer::getLayerByName((prefix + "red").c_str(), false);
            const PLayer* green = PLayer::getLayerByName((prefix + "green").c_str(), false);
            ASSERT_TRUE(red && green);
            EXPECT_EQ(user.getLayerUnion(), red->getLayerBit() | green->getLayerBit());
        } else {
            EXPECT_EQ(user.getLayerUnion(), PLayer::s_emptyLayerUnion);
        }
    }
}

TEST_F(Layers, LayersPastTheThirtySecondHaveNoBitAndCountAsPresent) {
    std::set<std::uint32_t> bits;
    PLayer* last = nullptr;
    for (int i = 0; i < 40; ++i) {
        last = PLayer::getLayerByName(unique("many").c_str(), true);
        ASSERT_NE(last, nullptr);
        if (last->getLayerBit()) EXPECT_TRUE(bits.insert(last->getLayerBit()).second);
    }
    EXPECT_EQ(last->getLayerBit(), 0u);
    EXPECT_EQ(PLayer::s_lastLayerId, 0u);
}

class TestInstance : public PRenderInstance {
public:
    static PElement s_element;
    TestInstance(PDatabase& database, const char* name) : PRenderInstance(database, name) {}
    const PElement& getType() const override { return s_element; }
};
PElement TestInstance::s_element("LAYERTESTINSTANCE", &createInstance<TestInstance>, &PRenderInstance::s_element,
                                 nullptr, 0, 0);

TEST_F(Layers, FilterKeepsOrderAndSumsSizes) {
    const std::uint32_t unions[] = {6, 2, 7, 4, 0, 14};
    std::vector<PBTreeNode> records(6);
    for (unsigned i = 0; i < records.size(); ++i) {
        auto* instance = static_cast<TestInstance*>(
            database->createObject(TestInstance::s_element, ("i" + std::to_string(i)).c_str(), nullptr));
        database->postCreateObject(*instance);
        instance->setLayerUnion(unions[i]);
        instance->setProcessBufferSize(10 * (i + 1));
        records[i] = PBTreeNode{i + 1 < records.size() ? &records[i + 1] : nullptr, nullptr, nullptr, instance};
    }
    PBTreeNode* matching = &records[0];
    PBTreeNode* rest = &records[0];
    PProcessBufferSizeRequirements matchingSizes, restSizes;
    PLayer::filter(&records[0], matching, rest, 6, &matchingSizes, &restSizes);
    auto order = [&](PBTreeNode* list) {
        std::vector<long> out;
        for (; list; list = list->next) out.push_back(list - records.data());
        return out;
    };
    EXPECT_EQ(order(matching), (std::vector<long>{0, 2, 5}));
    EXPECT_EQ(order(rest), (std::vector<long>{1, 3, 4}));
    EXPECT_EQ(matchingSizes.m_total, 10u + 30 + 60);
    EXPECT_EQ(matchingSizes.m_largest, 60u);
    EXPECT_EQ(restSizes.m_total, 20u + 40 + 50);
    EXPECT_EQ(restSizes.m_largest, 50u);
    // Mask 0 keeps everything; no size records is fine.
    PLayer::filter(matching, matching, rest, 0, nullptr, nullptr);
    EXPECT_EQ(order(matching), (std::vector<long>{0, 2, 5}));
    EXPECT_EQ(rest, nullptr);
    PLayer::filter(nullptr, matching, rest, 1, nullptr, nullptr);
    EXPECT_EQ(matching, nullptr);
}

}  // namespace
