// Patches and extension layers from XML and binary buffers, collapsing,
// layer ids, and the version checks of every document.

#include "DatabaseTestSupport.h"

using namespace dbtest;

namespace {

const char kRows[] = R"(
  <Maker><id>10</id><name>Alpha</name></Maker>
  <Car><id>1</id><name>roadster</name><speed>1.5</speed><fast>1</fast><maker>10</maker></Car>
  <Car><id>7</id><name>coupe</name><speed>2</speed><fast>0</fast><maker>10</maker></Car>)";

class DatabaseExtensionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        t = std::make_unique<TestDatabase>();
        ASSERT_EQ(t->populateXml(document(kRows)), VO_EOK);
    }
    void TearDown() override {
        t.reset();
        DatabaseTest::TearDown();
    }
    VOerrno extend(const std::string& rows, int id, Table::DuplicateBehaviour behaviour = Table::Add,
                   const std::string& version = "3") {
        Document doc(document(rows, "extension", version));
        return t->db.addExtension(doc.root(), id, behaviour);
    }
    VOerrno patch(const std::string& rows, const std::string& limit) {
        Document doc("<patch extensionLimit=\"" + limit + "\"><schemaVersion version=\"3\"/>" + rows + "</patch>");
        return t->db.patch(doc.root());
    }
    std::vector<unsigned> layerIds(const Table& table) {
        std::vector<unsigned> ids;
        for (const Table::Layer* layer = table.getFirstLayer(); layer; layer = layer->next) ids.push_back(layer->id);
        return ids;
    }
    std::string name(const unsigned char* row) {
        const char* text = nullptr;
        if (!row || t->table("Car").getValue(&text, row, "name") != VO_EOK || !text) return "?";
        return text;
    }
    std::unique_ptr<TestDatabase> t;
};

TEST_F(DatabaseExtensionTest, LayersOrderByIdAndRefuseDuplicates) {
    const Table& car = t->table("Car");
    ASSERT_EQ(extend("<Car><id>50</id><name>five</name></Car>", 5), VO_EOK);
    ASSERT_EQ(extend("<Car><id>30</id><name>three</name></Car><Maker><id>3</id></Maker>", 3), VO_EOK);
    EXPECT_EQ(layerIds(car), (std::vector<unsigned>{0, 3, 5}));
    EXPECT_EQ(layerIds(t->table("Maker")), (std::vector<unsigned>{0, 3}));
    EXPECT_EQ(name(car.getItemAtIndex(2)), "three");
    EXPECT_EQ(name(car.getItemAtIndex(3)), "five");
    EXPECT_FALSE(car.isItemInMainDatabase(car.getItemAtIndex(2)));
    unsigned int layer = 0;
    EXPECT_TRUE(car.getLayerId(car.getItemAtIndex(3), layer));
    EXPECT_EQ(layer, 5u);
    {
        VoErrnoCatch caught;
        EXPECT_EQ(extend("<Car><id>51</id></Car>", 5), VO_EDOOFUS);
        EXPECT_EQ(caught.m_errno, VO_EDOOFUS);
    }
    EXPECT_EQ(car.getNumItems(), 4u);
    Table::LayerIterator three = car.getLayerIterator(3, nullptr, nullptr);
    EXPECT_EQ(three.count(), 1u);
    EXPECT_EQ(name(*three), "three");

    EXPECT_FALSE(t->db.hasExtension(0));  // populated from XML
    EXPECT_TRUE(t->db.hasExtension(3));
    EXPECT_TRUE(t->db.hasExtension(5));
    EXPECT_FALSE(t->db.hasExtension(4));
    EXPECT_EQ(t->db.getHighestLayerId(), 5);
    EXPECT_EQ(t->db.getHighestLayerIdLessThan(5), 3);
    EXPECT_EQ(t->db.getHighestLayerIdLessThan(3), -1);
}

TEST_F(DatabaseExtensionTest, ReplaceUpdatesRowsAndCollapseKeepsTheHighestLayer) {
    const Table& car = t->table("Car");
    // Id 7 updates the main row in place; id 8 is new.
    ASSERT_EQ(extend("<Car><id>7</id><name>updated</name></Car><Car><id>8</id><name>eight</name></Car>", 2,
                     Table::Replace),
              VO_EOK);
    EXPECT_EQ(car.getNumItems(), 3u);
    EXPECT_EQ(name(car.getItemAtIndex(1)), "updated");
    float speed = 0;
    EXPECT_EQ(car.getValue(speed, car.getItemAtIndex(1), "speed"), VO_EOK);
    EXPECT_EQ(speed, 2.0f);  // fields not given stay
    // Id 7 again, as a new row of layer 3.
    ASSERT_EQ(extend("<Car><id>7</id><name>seven in three</name></Car>", 3), VO_EOK);
    EXPECT_EQ(name(car.getItemById(7)), "updated");
    t->db.collapseExtensions();
    EXPECT_EQ(name(car.getItemById(7)), "seven in three");
    EXPECT_EQ(car.getFirstLayer()->count, 1u);
    EXPECT_EQ(car.getNumItems(), 3u);
    EXPECT_EQ(name(car.getItemAtIndex(0)), "roadster");
}

TEST_F(DatabaseExtensionTest, XmlPatchesAndTheExtensionLimit) {
    const Table& car = t->table("Car");
    ASSERT_EQ(extend("<Car><id>9</id><name>nine</name></Car>", 4), VO_EOK);
    ASSERT_EQ(patch("<Car><id>9</id><name>patched nine</name></Car><Car><id>1</id><speed>4</speed></Car>"
                    "<Car><name>no id</name></Car><Car><id>404</id><name>nobody</name></Car>",
                    "0"),
              VO_EOK);
    EXPECT_EQ(name(car.getItemById(9)), "nine");
    float speed = 0;
    EXPECT_EQ(car.getValue(speed, car.getItemById(1), "speed"), VO_EOK);
    EXPECT_EQ(speed, 4.0f);
    EXPECT_EQ(name(car.getItemById(1)), "roadster");
    EXPECT_EQ(car.getNumItems(), 3u);
    ASSERT_EQ(patch("<Car><id>0x9</id><name>patched nine</name></Car>", "-1"), VO_EOK);
    EXPECT_EQ(name(car.getItemById(9)), "patched nine");
    ASSERT_EQ(patch("<Car><id>9</id><name>limit four</name></Car>", "4"), VO_EOK);
    EXPECT_EQ(name(car.getItemById(9)), "limit four");
}

TEST_F(DatabaseExtensionTest, BinaryExtensionsKeepTheirOwnStrings) {
    const Table& car = t->table("Car");
    Bytes ext;
    ext.raw("SBDV").u32(3).section(0, 2).car(20, 0, 0, false, 10).car(21, 4, 0, false, 10).section(1, 0);
    ext.strings32(std::string("own\0second\0", 11));
    auto* memory = static_cast<unsigned char*>(pool().allocate(ext.data.size(), 8));
    std::memcpy(memory, ext.data.data(), ext.data.size());
    ASSERT_EQ(t->db.addExtension(&pool(), memory, static_cast<unsigned long>(ext.data.size()), 6), VO_EOK);
    EXPECT_EQ(name(car.getItemById(20)), "own");
    EXPECT_EQ(name(car.getItemById(21)), "second");
    EXPECT_EQ(name(car.getItemById(1)), "roadster");
    EXPECT_EQ(car.getForeignItem(car.getItemById(21), "maker"), t->table("Maker").getItemAtIndex(0));
    EXPECT_TRUE(t->db.hasExtension(6));
}

// A binary extension that fails in a later table unlinks the layers it
// gave the earlier ones before its buffer goes back.
TEST_F(DatabaseExtensionTest, FailedBinaryExtensionLeavesNoLayers) {
    const Table& car = t->table("Car");
    ASSERT_EQ(extend("<Maker><id>11</id></Maker>", 6), VO_EOK);
    const struct {
        const char* what;
        Bytes bytes;
        int id;
        VOerrno code;
    } cases[] = {
        {"duplicate id in the second table",
         Bytes().raw("SBDV").u32(3).section(0, 1).car(30, 0, 0, false, 0).section(1, 0).strings32(""), 6, VO_EDOOFUS},
        {"wrong second tag",
         Bytes().raw("SBDV").u32(3).section(0, 1).car(30, 0, 0, false, 0).section(0, 0).strings32(""), 7, VO_EBADF},
        {"no strings", Bytes().raw("SBDV").u32(3).section(0, 1).car(30, 0, 0, false, 0).section(1, 0), 7,
         VO_ENOEXEC},
        {"strings past the end",
         Bytes().raw("SBDV").u32(3).section(0, 1).car(30, 0, 0, false, 0).section(1, 0).raw("PRTS").u32(99), 7,
         VO_ENOBUFS},
        {"count past the end", Bytes().raw("SBDV").u32(3).section(0, 900).car(30, 0, 0, false, 0), 7, VO_ENOBUFS},
    };
    for (const auto& c : cases) {
        auto* memory = static_cast<unsigned char*>(pool().allocate(c.bytes.data.size(), 8));
        std::memcpy(memory, c.bytes.data.data(), c.bytes.data.size());
        EXPECT_EQ(t->db.addExtension(&pool(), memory, static_cast<unsigned long>(c.bytes.data.size()), c.id), c.code)
            << c.what;
        EXPECT_EQ(layerIds(car), (std::vector<unsigned>{0})) << c.what;
        EXPECT_EQ(car.getItemById(30), nullptr) << c.what;
    }
    EXPECT_EQ(t->db.getExtensionCount(), 1u);
}

TEST_F(DatabaseExtensionTest, EveryDocumentChecksTheSchemaVersion) {
    TestDatabase fresh;
    const struct {
        const char* what;
        std::string text;
        VOerrno code;
    } cases[] = {{"no schemaVersion", "<database><Car/></database>", static_cast<VOerrno>(89)},
                 {"another version", document("<Car/>", "database", "4"), static_cast<VOerrno>(90)}};
    for (const auto& c : cases) {
        Document doc(c.text);
        VoErrnoCatch caught;
        EXPECT_EQ(fresh.db.populate(doc.root()), c.code) << c.what;
        EXPECT_EQ(t->db.patch(doc.root()), c.code) << c.what;
        EXPECT_EQ(t->db.addExtension(doc.root(), 1, Table::Add), c.code) << c.what;
        EXPECT_EQ(caught.m_errno, VO_EOK) << c.what;
        EXPECT_EQ(fresh.table("Car").getFirstLayer(), nullptr);
    }
    // Before population an extension has no layer to follow.
    Document ext(document("<Car><id>1</id></Car>", "extension"));
    EXPECT_EQ(fresh.db.addExtension(ext.root(), 1, Table::Add), VO_EDOOFUS);
    // A generic field stops the population at its row.
    TestDatabase generic(R"(<schema><table name="G"><field name="a"/><field name="g" type="generic"/></table></schema>)");
    EXPECT_EQ(generic.populateXml(document("<G><a>1</a><g>x</g></G><G><a>2</a></G>", "database", "0")), VO_EDOOFUS);
}

}  // namespace
