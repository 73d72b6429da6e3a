// Typed reads, row objects, foreign keys, iterators and their filters, and
// the conversions of XML values.

#include <cmath>
#include <functional>

#include "DatabaseTestSupport.h"
#include "database/SimpleDatabaseObject.h"

using namespace dbtest;

namespace {

const char kRows[] = R"(
  <Maker><id>10</id><name>Alpha</name></Maker>
  <Car><id>1</id><name>roadster</name><speed>1.5</speed><fast>true</fast><maker>10</maker></Car>
  <Car><id>2</id><name>coupe</name><speed>-0.0</speed><fast>0</fast><maker>11</maker></Car>
  <Car><id>3</id><name>ster</name><speed>0.0</speed><fast>TRUE</fast><maker>10</maker></Car>
  <Maker><id>11</id><name>Beta</name></Maker>
  <Car><id>2</id><name>coupe</name><speed>2</speed><fast>1</fast><maker>12</maker></Car>)";

class DatabaseReadTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        t = std::make_unique<TestDatabase>();
        ASSERT_EQ(t->populateXml(document(kRows)), VO_EOK);
        car = &t->table("Car");
        maker = &t->table("Maker");
    }
    void TearDown() override {
        t.reset();
        DatabaseTest::TearDown();
    }
    std::vector<unsigned long> rows(Table::Iterator& it) {
        std::vector<unsigned long> out;
        for (; it.isValid(); ++it)
            for (unsigned long i = 0; i < it.getCurrentIndex() + 1; ++i)
                if (car->getItemAtIndex(i) == *it) out.push_back(i);
        return out;
    }
    std::unique_ptr<TestDatabase> t;
    const Table* car = nullptr;
    const Table* maker = nullptr;
};

TEST_F(DatabaseReadTest, TypedGettersCheckTableFieldRowAndType) {
    const Database& db = t->db;
    const unsigned char* row = car->getItemAtIndex(0);
    int i = -7;
    float f = -7;
    bool b = false;
    const char* s = "preset";
    EXPECT_EQ(db.getValue(i, "Car", row, "id"), VO_EOK);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(db.getValue(f, "Car", row, "speed"), VO_EOK);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(db.getValue(b, "Car", row, "fast"), VO_EOK);
    EXPECT_TRUE(b);
    EXPECT_EQ(db.getValue(&s, "Car", row, "name"), VO_EOK);
    EXPECT_STREQ(s, "roadster");
    EXPECT_EQ(db.getValueFromIndex(i, 1, maker->getItemAtIndex(1), 0), VO_EOK);
    EXPECT_EQ(i, 11);

    struct Case {
        const char* what;
        std::function<VOerrno()> call;
        VOerrno code;
        VOerrno reported;
    } cases[] = {
        {"unknown table", [&] { return db.getValue(i, "Boat", row, "id"); }, VO_ENOENT, VO_EOK},
        {"table index past the end", [&] { return db.getValueFromIndex(i, 2, row, 0); }, VO_ENOENT, VO_EOK},
        {"negative table index", [&] { return db.getValueFromIndex(i, -1, row, 0); }, VO_ENOENT, VO_EOK},
        {"unknown field", [&] { return db.getValue(i, "Car", row, "wheels"); }, VO_ENOENT, VO_ENOENT},
        {"field index past the end", [&] { return db.getValueFromIndex(i, 0, row, 5); }, VO_EINVAL, VO_EINVAL},
        {"negative field index", [&] { return db.getValueFromIndex(i, 0, row, -1); }, VO_EINVAL, VO_EINVAL},
        {"null field", [&] { return car->getValue(i, row, static_cast<const Field*>(nullptr)); }, VO_EINVAL, VO_EINVAL},
        {"null row", [&] { return db.getValue(i, "Car", nullptr, "id"); }, VO_EINVAL, VO_EINVAL},
        {"row of another table", [&] { return db.getValue(i, "Maker", row, "id"); }, VO_EINVAL, VO_EINVAL},
        {"another type", [&] { return db.getValue(f, "Car", row, "id"); }, VO_ENOATTR, VO_ENOATTR},
        {"string as bool", [&] { return db.getValue(b, "Car", row, "name"); }, VO_ENOATTR, VO_ENOATTR},
        // Its offset lies past the end of a maker's row.
        {"field of another table", [&] { return maker->getValue(i, maker->getItemAtIndex(1), car->getField("maker")); },
         VO_EINVAL, VO_EINVAL},
        {"field of another table, untyped",
         [&] {
             Table::GenericValue value{car->getField("maker"), nullptr};
             const VOerrno code = maker->getValue(value, maker->getItemAtIndex(1), value.field);
             if (value.value) i = 0;
             return code;
         },
         VO_EINVAL, VO_EINVAL},
    };
    for (const Case& c : cases) {
        i = -7;
        f = -7;
        b = false;
        VoErrnoCatch caught;
        EXPECT_EQ(c.call(), c.code) << c.what;
        EXPECT_EQ(caught.m_errno, c.reported) << c.what;
        EXPECT_EQ(i, -7) << c.what;
        EXPECT_EQ(f, -7) << c.what;
        EXPECT_FALSE(b) << c.what;
    }
    // Before population no row is valid.
    TestDatabase fresh;
    EXPECT_EQ(fresh.db.getValue(i, "Car", row, "id"), VO_EINVAL);
}

TEST_F(DatabaseReadTest, SetValueWritesInPlace) {
    Table& table = t->table("Car");
    const unsigned char* row = table.getItemAtIndex(1);
    const int id = 42;
    const float speed = 9.25f;
    const bool fast = true;
    EXPECT_EQ(table.setValue(row, "id", &id), VO_EOK);
    EXPECT_EQ(table.setValue(row, "speed", &speed), VO_EOK);
    EXPECT_EQ(table.setValue(row, "fast", &fast), VO_EOK);
    EXPECT_EQ(table.setValue(row, "name", "a name never stored"), VO_EOK);
    EXPECT_EQ(table.getItemById(42), row);
    const char* name = nullptr;
    EXPECT_EQ(table.getValue(&name, row, "name"), VO_EOK);
    EXPECT_STREQ(name, "a name never stored");
    float readSpeed = 0;
    EXPECT_EQ(table.getValue(readSpeed, row, "speed"), VO_EOK);
    EXPECT_EQ(readSpeed, speed);
    // Earlier texts are still there.
    EXPECT_EQ(table.getValue(&name, table.getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_STREQ(name, "roadster");

    VoErrnoCatch caught;
    EXPECT_EQ(table.setValue(row, "wheels", &id), VO_ENOATTR);
    EXPECT_EQ(table.setValue(maker->getItemAtIndex(0), "id", &id), VO_EINVAL);
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
    TestDatabase generic(R"(<schema><table name="G"><field name="g" type="generic"/></table></schema>)");
    ASSERT_EQ(generic.populateXml(document("<G/>", "database", "0")), VO_EOK);
    EXPECT_EQ(generic.table("G").setValue(generic.table("G").getItemAtIndex(0), "g", &id), VO_ENOENT);
}

TEST_F(DatabaseReadTest, ForeignKeysAndIds) {
    // Car 1 names maker 10; car 2 (the first of two) maker 11; the last names a
    // maker that does not exist.
    EXPECT_EQ(car->getForeignItem(car->getItemAtIndex(0), "maker"), maker->getItemAtIndex(0));
    EXPECT_EQ(car->getForeignItem(car->getItemAtIndex(1), "maker"), maker->getItemAtIndex(1));
    EXPECT_EQ(car->getForeignItem(car->getItemAtIndex(3), "maker"), nullptr);
    EXPECT_EQ(t->db.getForeignItem("Car", car->getItemAtIndex(0), "maker"), maker->getItemAtIndex(0));
    EXPECT_EQ(t->db.getForeignItem("Boat", car->getItemAtIndex(0), "maker"), nullptr);
    EXPECT_EQ(car->getForeignItem(car->getItemAtIndex(0), "id"), nullptr);
    EXPECT_EQ(car->getForeignItem(maker->getItemAtIndex(0), "maker"), nullptr);
    // The first row in row order wins.
    EXPECT_EQ(car->getItemById(2), car->getItemAtIndex(1));
    EXPECT_EQ(car->getItemById(4), nullptr);
    TestDatabase noId(R"(<schema><table name="T"><field name="x"/></table></schema>)");
    ASSERT_EQ(noId.populateXml(document("<T><x>0</x></T>", "database", "0")), VO_EOK);
    EXPECT_EQ(noId.table("T").getItemById(0), nullptr);
}

TEST_F(DatabaseReadTest, IteratorFilters) {
    const int two = 2;
    const float zero = 0.0f, negativeZero = -0.0f;
    const bool yes = true;
    Table::Iterator it(*car);
    EXPECT_FALSE(it.isValid());
    EXPECT_EQ(*it, nullptr);
    EXPECT_EQ(it.count(), 0u);
    EXPECT_TRUE(it.initialise("id", &two, true));
    EXPECT_TRUE(it.addFilter("fast", &yes, true));
    EXPECT_EQ(rows(it), (std::vector<unsigned long>{3}));

    // Three filters at most; a fourth changes nothing.
    Table::Iterator three(*car);
    EXPECT_TRUE(three.addFilter("fast", &yes, true));
    EXPECT_TRUE(three.addFilter("id", &two, false));
    EXPECT_TRUE(three.addFilter("name", "ster", false));
    EXPECT_FALSE(three.addFilter("maker", &two, true));
    EXPECT_FALSE(three.addFilter("wheels", &two, true));
    EXPECT_FALSE(three.addFilter("id", nullptr, true));
    EXPECT_FALSE(three.addFilter(maker->getField("id"), &two, true));
    EXPECT_EQ(three.getFilterCount(), 3u);
    EXPECT_EQ(three.count(), 1u);
    EXPECT_EQ(*three, car->getItemAtIndex(0));

    // Floats compare bits: 0.0 and -0.0 differ.
    Table::Iterator positive(*car);
    positive.initialise("speed", &zero, true);
    EXPECT_EQ(rows(positive), (std::vector<unsigned long>{2}));
    Table::Iterator negative(*car);
    negative.initialise("speed", &negativeZero, true);
    EXPECT_EQ(rows(negative), (std::vector<unsigned long>{1}));

    // Strings compare texts: "ster" is stored as the tail of "roadster".
    Table::Iterator byName(*car);
    byName.initialise("name", "coupe", true);
    EXPECT_EQ(byName.count(), 2u);
    Table::Iterator tail(*car);
    tail.initialise("name", "ster", true);
    EXPECT_EQ(rows(tail), (std::vector<unsigned long>{2}));

    // An inequality on a value no row holds accepts every row, and goes.
    Table::Iterator absent(*car);
    const int seven = 7;
    EXPECT_TRUE(absent.initialise("id", &seven, false));
    EXPECT_EQ(absent.getFilterCount(), 0u);
    EXPECT_EQ(absent.count(), 4u);

    // No match: not valid, nothing to count.
    Table::Iterator none(*car);
    EXPECT_TRUE(none.initialise("id", &seven, true));
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(*none, nullptr);
    EXPECT_EQ(none.count(), 0u);
}

TEST_F(DatabaseReadTest, IteratorPositionResetAndScope) {
    Table::Iterator it(*car);
    {
        const int local = 2;
        ASSERT_TRUE(it.initialise("id", &local, true));
    }
    // The filter now points into the table, not at the local.
    volatile int overwrite[16];
    for (int i = 0; i < 16; ++i) overwrite[i] = 99;
    (void)overwrite;
    EXPECT_EQ(it.count(), 2u);
    EXPECT_EQ(*it, car->getItemAtIndex(1));
    ++it;
    EXPECT_EQ(*it, car->getItemAtIndex(3));
    EXPECT_EQ(it.count(), 2u);
    ++it;
    EXPECT_FALSE(it.isValid());
    ++it;
    EXPECT_FALSE(it.isValid());
    EXPECT_EQ(it.count(), 2u);
    it.reset();
    EXPECT_EQ(*it, car->getItemAtIndex(1));

    // initialise without a field goes on from the current row.
    EXPECT_TRUE(it.initialise(static_cast<const char*>(nullptr), nullptr, true));
    EXPECT_EQ(*it, car->getItemAtIndex(3));
    EXPECT_FALSE(it.initialise(static_cast<const char*>(nullptr), nullptr, true));

    Table::Iterator all(*car);
    EXPECT_TRUE(all.initialise(static_cast<const Field*>(nullptr), nullptr, true));
    EXPECT_EQ(*all, car->getItemAtIndex(0));
}

TEST_F(DatabaseReadTest, LayerIterators) {
    const int two = 2;
    Table::LayerIterator main = car->getLayerIterator(0, "id", &two);
    EXPECT_EQ(main.count(), 2u);
    Table::LayerIterator all = car->getLayerIterator(0, nullptr, nullptr);
    EXPECT_EQ(all.count(), 4u);
    EXPECT_EQ(*all, car->getItemAtIndex(0));
    Table::LayerIterator missing = car->getLayerIterator(5, nullptr, nullptr);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.count(), 0u);
    EXPECT_EQ(missing.getBegin(), 4u);
    EXPECT_EQ(missing.getEnd(), 4u);
}

TEST_F(DatabaseReadTest, SimpleDatabaseObjects) {
    SimpleDatabaseObject object;
    EXPECT_FALSE(object.initialised());
    {
        VoErrnoCatch caught;
        bool b = true;
        EXPECT_FALSE(object.initialise(nullptr, t->db));
        EXPECT_EQ(caught.m_errno, VO_EINVAL);
        EXPECT_FALSE(object.getBoolValue("fast", b));
        EXPECT_EQ(caught.m_errno, VO_EDOOFUS);
        EXPECT_TRUE(b);
    }
    ASSERT_TRUE(object.initialise(maker->getItemAtIndex(1), t->db));
    EXPECT_TRUE(object.initialised());
    EXPECT_EQ(object.getTable(), maker);
    EXPECT_EQ(object.getDatabaseItem(), maker->getItemAtIndex(1));
    int id = 0;
    const char* name = nullptr;
    EXPECT_TRUE(object.getIntValue("id", id));
    EXPECT_EQ(id, 11);
    EXPECT_TRUE(object.getStringValue("name", &name));
    EXPECT_STREQ(name, "Beta");
    float f = 0;
    EXPECT_FALSE(object.getFloatValue("id", f));
    unsigned char stray[8] = {1, 2, 0, 0};
    EXPECT_FALSE(object.initialise(stray + 4, t->db));
    EXPECT_EQ(object.getDatabaseItem(), nullptr);
}

// Conversions from XML text where they differ from SQL's.
TEST_F(DatabaseReadTest, XmlValueConversions) {
    const struct {
        const char* text;
        int value;
    } ints[] = {{"010", 8},       {"0x10", 16},   {"-0x10", -16},         {"+7", 7},  {"4294967295", -1},
                {"2147483648", -2147483647 - 1}, {"12abc", 12}, {"abc", 0}, {"0X1f", 31}, {"08", 0},
                {"99999999999999999999", -1}};
    const struct {
        const char* text;
        bool value;
    } bools[] = {{"true", true}, {"TrUe", true}, {"1", true}, {"yes", false}, {"2", false}, {"true ", false},
                 {"01", false},  {"false", false}};
    const struct {
        const char* text;
        std::uint32_t bits;
    } floats[] = {{"-0.0", 0x80000000u}, {"0", 0u}, {"1e3", 0x447a0000u}, {"0x1p-1", 0x3f000000u},
                  {"1e50", 0x7f800000u}, {"inf", 0x7f800000u}};
    std::string rows;
    for (const auto& c : ints) rows += std::string("<Car><id>") + c.text + "</id></Car>";
    for (const auto& c : bools) rows += std::string("<Car><fast>") + c.text + "</fast></Car>";
    for (const auto& c : floats) rows += std::string("<Car><speed>") + c.text + "</speed></Car>";
    TestDatabase d;
    ASSERT_EQ(d.populateXml(document(rows)), VO_EOK);
    const Table& table = d.table("Car");
    unsigned long index = 0;
    for (const auto& c : ints) {
        int v = 0;
        EXPECT_EQ(table.getValue(v, table.getItemAtIndex(index++), "id"), VO_EOK);
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const auto& c : bools) {
        bool v = false;
        EXPECT_EQ(table.getValue(v, table.getItemAtIndex(index++), "fast"), VO_EOK);
        EXPECT_EQ(v, c.value) << c.text;
    }
    for (const auto& c : floats) {
        float v = 0;
        EXPECT_EQ(table.getValue(v, table.getItemAtIndex(index++), "speed"), VO_EOK);
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        EXPECT_EQ(bits, c.bits) << c.text;
    }
    // Missing fields are zero bytes: no string was ever stored, so reference
    // 0 resolves to nothing.
    const char* name = "preset";
    EXPECT_EQ(table.getValue(&name, table.getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_EQ(name, nullptr);
}

}  // namespace
