// Dynamic tables from the "dynamic_schema" document.

#include "DatabaseTestSupport.h"
#include "database/VoDynamicTable.h"

using namespace dbtest;

namespace {

class VoDynamicTableTest : public DatabaseTest {
protected:
    VoDynamicTable* create(TestDatabase& t, const std::string& text) {
        Document doc(text);
        const std::uint64_t before = t.db.getDynamicTableCount();
        t.db.createDynamicTables(doc.root());
        return t.db.getDynamicTable(before);
    }
};

TEST_F(VoDynamicTableTest, ColumnsRowsAndIds) {
    TestDatabase t;
    VoDynamicTable* table = create(t, R"(<dynamic_schema><table name="Result">
        <field name="id" type="int"/>
        <field name="label" type="string"/>
        <field name="time" type="float"/>
        <field name="won" type="bool"/>
        <field name="short" type="string" size="4"/>
        <field name="car" type="int" key="Car.id"/>
        <field name="Wrong" type="Int"/>
        <field name="keyed" type="float" key="Car.id"/>
      </table></dynamic_schema>)");
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isStatic());
    EXPECT_EQ(table->estimateRowCount(), 64u);
    ASSERT_EQ(table->getFieldCount(), 6u);
    EXPECT_EQ(table->getFieldIndex("Wrong"), 0xFFFFFFFFu);
    EXPECT_EQ(table->getRowSize(), 4u + 16u + 4u + 1u + 4u + 4u);
    const Field* label = table->getFieldByName("label");
    EXPECT_EQ(label->getOffset(), 4u);
    EXPECT_EQ(label->getFlags() & Field::kDynamic, Field::kDynamic);
    const Field* car = table->getFieldByName("car");
    EXPECT_EQ(car->getKeyKind(), Field::kKeyForeign);
    EXPECT_EQ(car->getForeignTable(), t.db.getTable("Car"));
    EXPECT_TRUE(car->isLinked());

    unsigned char* rows[3];
    for (auto& row : rows) row = table->addItem();
    for (int i = 0; i < 3; ++i) {
        std::int32_t id;
        std::memcpy(&id, rows[i], 4);
        EXPECT_EQ(id, i);
        EXPECT_EQ(table->getItemAtIndex(static_cast<unsigned long>(i)), rows[i]);
        EXPECT_STREQ(reinterpret_cast<const char*>(rows[i] + 4), "");
    }
    EXPECT_EQ(table->getItemById(1), rows[1]);
    EXPECT_EQ(table->getItemById(3), nullptr);
    EXPECT_EQ(table->getItemAtIndex(3), nullptr);
    EXPECT_EQ(table->markItemForDelete(rows[1]), VO_EOK);
    EXPECT_EQ(table->getNumItems(), 3u);
    EXPECT_EQ(table->getItemById(1), rows[1]);
    EXPECT_EQ(table->getMarkedCount(), 1u);
}

TEST_F(VoDynamicTableTest, ForeignKeysAmongDynamicTables) {
    TestDatabase t;
    create(t, R"(<d><table name="Early"><field name="id" type="int"/></table></d>)");
    VoDynamicTable* later = create(t, R"(<d><table name="Late">
        <field name="early" type="int" key="Early.id"/>
        <field name="sibling" type="int" key="Sibling.id"/>
        <field name="nothing" type="int" key="Nothing.id"/>
        <field name="noField" type="int" key="Early.none"/>
        <field name="plain" type="int" key="nodot"/>
      </table><table name="Sibling"><field name="id" type="int"/></table></d>)");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(t.db.getDynamicTableCount(), 3u);
    EXPECT_EQ(later->getTableIndex(), 1u);
    EXPECT_EQ(later->getFieldByName("early")->getForeignTable(), t.db.getDynamicTable("Early"));
    EXPECT_EQ(later->getFieldByName("sibling")->getForeignTable(), t.db.getDynamicTable("Sibling"));
    EXPECT_EQ(later->getFieldByName("nothing")->getForeignTable(), nullptr);
    EXPECT_FALSE(later->getFieldByName("nothing")->isLinked());
    EXPECT_EQ(later->getFieldByName("noField")->getForeignTable(), nullptr);
    EXPECT_EQ(later->getFieldByName("plain")->getKeyKind(), Field::kKeyNone);
    t.db.uninitialise();
    EXPECT_EQ(t.db.getDynamicTableCount(), 0u);
}

// Schemas that would have a row written outside itself: strings without room
// or of absurd size are left out, and an "id" that is no int takes no id.
TEST_F(VoDynamicTableTest, OddSchemasStayInsideTheirRows) {
    TestDatabase t;
    VoErrnoCatch caught;
    VoDynamicTable* table = create(t, R"(<d><table name="Odd">
        <field name="id" type="string" size="2"/>
        <field name="none" type="string" size="0"/>
        <field name="huge" type="string" size="4000000000"/>
        <field name="negative" type="string" size="-1"/>
        <field name="flag" type="bool"/>
      </table><table name="Empty"/></d>)");
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getFieldCount(), 2u);
    EXPECT_EQ(table->getRowSize(), 3u);
    for (int i = 0; i < 5; ++i) ASSERT_NE(table->addItem(), nullptr);
    EXPECT_EQ(table->getItemById(0), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(table->getItemAtIndex(4)), "");
    VoDynamicTable* empty = t.db.getDynamicTable("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->addItem(), nullptr);
    EXPECT_EQ(empty->getItemById(0), nullptr);
}

}  // namespace
