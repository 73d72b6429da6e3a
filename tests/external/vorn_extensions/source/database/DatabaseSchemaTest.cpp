// Schema construction, fields, the table map, row layout and the string chain.

#include "DatabaseTestSupport.h"

using namespace dbtest;

namespace {

using DatabaseSchemaTest = DatabaseTest;

TEST_F(DatabaseSchemaTest, SchemaWithoutVersionOrTables) {
    TestDatabase empty("<schema/>");
    EXPECT_EQ(empty.db.getSchemaVersion(), 0u);
    EXPECT_EQ(empty.db.getTableCount(), 0u);
    EXPECT_EQ(empty.db.getTable("Car"), nullptr);
    EXPECT_EQ(empty.populateXml(document("", "database", "0")), VO_EOK);
}

TEST_F(DatabaseSchemaTest, FieldsTakeTypeKeyAndFourBytes) {
    VoErrnoCatch caught;
    TestDatabase t(R"(<schema><schemaVersion version="12"/>
      <table name="A">
        <field name="b" type="BOOL"/>
        <field name="s" type="String" size="64"/>
        <field name="f" type="fLoAt"/>
        <field name="plain"/>
        <field name="later" type="int" key="B.id"/>
        <field name="pk" key="PRIMARY"/>
        <field name="odd" type="double"/>
        <field name="g" type="generic"/>
        <field name="nokey" key="nothing"/>
        <field name="missingTable" key="Nope.id"/>
        <field name="missingField" key="B.nope"/>
        <field name="aVeryLongFieldNameThatGoesOnAndOnForever"/>
      </table>
      <table name="B"><field name="id"/></table></schema>)");
    EXPECT_EQ(t.db.getSchemaVersion(), 12u);
    const Table& a = t.table("A");
    ASSERT_EQ(a.getFieldCount(), 12u);
    EXPECT_EQ(a.getStride(), 4u + 12u * 4u);
    struct Case {
        const char* name;
        Field::Type type;
        Field::KeyKind key;
    } cases[] = {{"b", Field::kBool, Field::kKeyNone},      {"s", Field::kString, Field::kKeyNone},
                 {"f", Field::kFloat, Field::kKeyNone},     {"plain", Field::kInt, Field::kKeyNone},
                 {"later", Field::kInt, Field::kKeyForeign}, {"pk", Field::kInt, Field::kKeyPrimary},
                 {"odd", Field::kInt, Field::kKeyNone},     {"g", Field::kGeneric, Field::kKeyNone},
                 {"nokey", Field::kInt, Field::kKeyNone},   {"missingTable", Field::kInt, Field::kKeyForeign},
                 {"missingField", Field::kInt, Field::kKeyForeign}};
    for (unsigned i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].name);
        const Field* field = a.getField(cases[i].name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(a.getFieldIndex(field), i);
        EXPECT_EQ(field->getType(), cases[i].type);
        EXPECT_EQ(field->getKeyKind(), cases[i].key);
        EXPECT_EQ(field->getSize(), 4u);
        EXPECT_EQ(field->getOffset(), 4u * i);
        EXPECT_EQ(field->getFlags(), Field::kLinked);
        EXPECT_EQ(field->getTable(), &a);
    }
    // A key to a table declared later links; missing tables or fields do not.
    EXPECT_EQ(a.getField("later")->getForeignTable(), t.db.getTable("B"));
    EXPECT_EQ(a.getField("later")->getForeignField(), t.db.getTable("B")->getField("id"));
    EXPECT_EQ(a.getField("missingTable")->getForeignTable(), nullptr);
    EXPECT_EQ(a.getField("missingField")->getForeignTable(), nullptr);
    EXPECT_EQ(a.getField("missingField")->getForeignField(), nullptr);
    EXPECT_STREQ(a.getField(11)->getName(), "aVeryLongFieldNameThatGoesOnAnd");
    EXPECT_EQ(a.getFieldIndex("absent"), 0xFFFFFFFFu);
    EXPECT_EQ(a.getField(a.getFieldIndex("absent")), nullptr);
    EXPECT_EQ(a.getField(12ul), nullptr);
    // The last report of the three kinds: unknown type, generic, bad key.
    EXPECT_EQ(caught.m_errno, VO_EBADF);
}

TEST_F(DatabaseSchemaTest, ConstructionReportsEachBadField) {
    const struct {
        const char* field;
        VOerrno code;
    } cases[] = {{R"(<field name="x" type="text"/>)", VO_ENOATTR},
                 {R"(<field name="x" type="generic"/>)", VO_EDOOFUS},
                 {R"(<field name="x" key="primaryish"/>)", VO_EBADF},
                 {R"(<field name="x" type="float" key="T.x"/>)", VO_EOK}};
    for (const auto& c : cases) {
        Document schema(std::string("<schema><table name=\"T\">") + c.field + "</table></schema>");
        VoErrnoCatch caught;
        Database db(pool(), schema.root(), 0);
        EXPECT_EQ(caught.m_errno, c.code) << c.field;
    }
}

TEST_F(DatabaseSchemaTest, TwoTablesOfOneNameTheMapKeepsTheLater) {
    TestDatabase t(R"(<schema><table name="T"><field name="a"/></table><table name="U"/>
                     <table name="T"><field name="a"/><field name="b"/></table></schema>)");
    ASSERT_EQ(t.db.getTableCount(), 3u);
    EXPECT_EQ(t.db.getTable("T"), t.db.getTableAtIndex(2));
    EXPECT_EQ(t.db.getTable("T")->getFieldCount(), 2u);
    EXPECT_EQ(t.db.getTable("t"), nullptr);  // names compare exactly
    EXPECT_EQ(t.db.getTableAtIndex(1)->getFieldCount(), 0u);
    EXPECT_EQ(t.db.getTableAtIndex(3), nullptr);
}

TEST_F(DatabaseSchemaTest, NameHashIsFiveHPlusC) {
    Database::NameHash hash;
    EXPECT_EQ(hash(""), 1u);
    EXPECT_EQ(hash("ab"), (1u * 5 + 'a') * 5 + 'b');
    // Signed characters: a byte above 0x7F counts negative.
    EXPECT_EQ(hash("\xC3"), 5u + static_cast<std::uint32_t>(-61));
}

TEST_F(DatabaseSchemaTest, RowsLayoutLayersAndValidity) {
    TestDatabase t;
    ASSERT_EQ(t.populateXml(document("<Car><id>1</id></Car><Maker><id>4</id></Maker><Car><id>2</id></Car>")), VO_EOK);
    const Table& car = t.table("Car");
    const Table& maker = t.table("Maker");
    ASSERT_EQ(car.getNumItems(), 2u);
    EXPECT_EQ(car.estimateRowCount(), 2u);
    ASSERT_NE(car.getFirstLayer(), nullptr);
    EXPECT_EQ(car.getFirstLayer()->getNumItemsInTotal(), 2u);
    EXPECT_EQ(car.getTableIndex(), 0u);
    EXPECT_EQ(maker.getTableIndex(), 1u);
    const unsigned char* first = car.getItemAtIndex(0);
    const unsigned char* second = car.getItemAtIndex(1);
    EXPECT_EQ(second - first, static_cast<long>(car.getStride()));
    EXPECT_EQ(first[-4], 0x2D);
    EXPECT_EQ(first[-3], 0x2A);
    EXPECT_EQ(first[-2], 0);
    EXPECT_EQ(car.getItemAtIndex(2), nullptr);
    EXPECT_TRUE(car.isItemValid(first));
    EXPECT_FALSE(maker.isItemValid(first));
    EXPECT_FALSE(car.isItemValid(nullptr));
    unsigned int layer = 99;
    EXPECT_TRUE(car.getLayerId(second, layer));
    EXPECT_EQ(layer, 0u);
    EXPECT_TRUE(car.isItemInMainDatabase(second));
    unsigned char stray[8] = {0x2D, 0x2B, 0, 0};
    EXPECT_FALSE(car.isItemValid(stray + 4));
    EXPECT_FALSE(car.getLayerId(stray + 4, layer));
    EXPECT_FALSE(car.isItemInMainDatabase(stray + 4));

    t.db.uninitialise();
    EXPECT_EQ(car.getNumItems(), 0u);
    EXPECT_EQ(t.db.getTable("Car"), &car);
    EXPECT_EQ(t.db.getStringTotal(), 0u);
    // The same object populates again.
    ASSERT_EQ(t.populateXml(document("<Maker><id>9</id><name>again</name></Maker>")), VO_EOK);
    const char* name = nullptr;
    EXPECT_EQ(maker.getValue(&name, maker.getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_STREQ(name, "again");
}

TEST_F(DatabaseSchemaTest, AddStringFindsStoredTextsAndTails) {
    TestDatabase t;
    Database& db = t.db;
    const std::int32_t roadster = db.addString("roadster");
    EXPECT_EQ(roadster, 0);
    EXPECT_EQ(db.getStringTotal(), 9u);
    EXPECT_EQ(db.addString("roadster"), roadster);
    EXPECT_EQ(db.addString("ster"), roadster + 4);
    EXPECT_EQ(db.getStringTotal(), 9u);
    EXPECT_EQ(db.addString("road"), 9);  // a head is no match: it needs its NUL
    EXPECT_EQ(db.addString(""), 8);       // the first NUL
    EXPECT_STREQ(db.getString(roadster + 4), "ster");
    EXPECT_EQ(db.getString(-1), nullptr);
    EXPECT_EQ(db.getString(static_cast<std::int32_t>(db.getStringTotal())), nullptr);
}

// Far more run-time text than the 260-byte block holds: every reference
// handed out keeps resolving to its text.
TEST_F(DatabaseSchemaTest, RunTimeStringsOutgrowTheirBlock) {
    TestDatabase t;
    std::vector<std::pair<std::int32_t, std::string>> stored;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = "text number " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        stored.emplace_back(t.db.addString(text.c_str()), text);
    }
    const std::string big(20000, 'b');
    stored.emplace_back(t.db.addString(big.c_str()), big);
    for (const auto& [reference, text] : stored) {
        ASSERT_GE(reference, 0);
        ASSERT_STREQ(t.db.getString(reference), text.c_str());
        EXPECT_EQ(t.db.addString(text.c_str()), reference);
    }
}

}  // namespace
