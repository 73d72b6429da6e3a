// Binary table and patch buffers: the layouts read in place, and damaged
// buffers that must end with a clear code and no read outside them.

#include <random>

#include "DatabaseTestSupport.h"

using namespace dbtest;

namespace {

using DatabaseBufferTest = DatabaseTest;

// Two cars, one maker; names "coupe" twice at different offsets.
Bytes validTable() {
    Bytes b;
    b.raw("SBDV").u32(3);
    b.section(0, 2).car(1, 0, 1.5f, true, 10).car(2, 6, -0.0f, false, 10);
    b.section(1, 1).maker(10, 12);
    b.strings32(std::string("coupe\0coupe\0Alpha\0", 18));
    return b;
}

std::string readAll(const Database& db) { return dump(db); }

TEST_F(DatabaseBufferTest, TableBufferIsUsedInPlace) {
    TestDatabase t;
    Bytes bytes = validTable();
    Exact buffer(bytes.data);
    ASSERT_EQ(t.db.populate(nullptr, buffer.memory, buffer.size), VO_EOK);
    EXPECT_TRUE(t.db.hasExtension(0));
    EXPECT_EQ(t.db.getHighestLayerId(), 0);
    const Table& car = t.table("Car");
    ASSERT_EQ(car.getNumItems(), 2u);
    EXPECT_EQ(car.getItemAtIndex(0), buffer.memory + 8 + 8 + 4);
    EXPECT_EQ(t.db.getStringTotal(), 18u);
    // Equal texts at different references both match a string filter.
    Table::Iterator it(car);
    it.initialise("name", "coupe", true);
    EXPECT_EQ(it.count(), 2u);
    EXPECT_EQ(dump(t.db), "T Car 2\nR 0 0 i1 s" + hexOf("coupe") + " f3fc00000 b1 i10\nR 0 0 i2 s" +
                              hexOf("coupe") + " f80000000 b0 i10\nT Maker 1\nR 0 0 i10 s" + hexOf("Alpha") + "\n");
    // A write lands in the loaded buffer.
    const int id = 7;
    ASSERT_EQ(t.table("Car").setValue(car.getItemAtIndex(1), "id", &id), VO_EOK);
    EXPECT_EQ(buffer.memory[8 + 8 + 4 + 24], 7);
    // Populated once until uninitialise.
    EXPECT_EQ(t.db.populate(nullptr, buffer.memory, buffer.size), VO_EALREADY);
    t.db.uninitialise();
    EXPECT_EQ(car.getNumItems(), 0u);
    EXPECT_TRUE(t.db.hasExtension(0));
}

TEST_F(DatabaseBufferTest, DamagedTableBuffers) {
    const auto bytesWith = [](auto change) {
        Bytes b = validTable();
        change(b.data);
        return b.data;
    };
    const std::string strings("coupe\0coupe\0Alpha\0", 18);
    Bytes swapped;
    swapped.raw("SBDV").u32(3).section(1, 1).maker(10, 0).section(0, 0).strings32(strings);
    Bytes secondTagTwo;
    secondTagTwo.raw("SBDV").u32(3).section(0, 0).section(2, 1).maker(10, 0).strings32(strings);
    Bytes noPrts;
    noPrts.raw("SBDV").u32(3).section(0, 0).section(1, 0).raw("PRTX").u32(0);
    Bytes longStrings;
    longStrings.raw("SBDV").u32(3).section(0, 0).section(1, 1).maker(10, 0).raw("PRTS").u32(1000).raw("abc");
    Bytes countPastEnd;
    countPastEnd.raw("SBDV").u32(3).section(0, 0x10000000u).car(1, 0, 0, false, 0).strings32(strings);
    Bytes noNul;
    noNul.raw("SBDV").u32(3).section(0, 2).car(1, 0, 0, false, 0).car(2, 4, 0, false, 0).section(1, 0).strings32(std::string("abc\0tail", 8));
    Bytes emptyStrings;
    emptyStrings.raw("SBDV").u32(3).section(0, 1).car(1, 0, 0, false, 0).section(1, 0).strings32("");

    const struct {
        const char* what;
        std::vector<unsigned char> data;
        VOerrno code;
        VOerrno reported;
        int cars;         // -1: the table has no layer
        bool populated;   // the main block took the buffer
    } cases[] = {
        {"wrong magic", bytesWith([](auto& d) { d[0] = 'X'; }), VO_ENOEXEC, VO_ENOEXEC, -1, false},
        {"three bytes", std::vector<unsigned char>{'S', 'B', 'D'}, VO_ENOEXEC, VO_ENOEXEC, -1, false},
        {"other version", bytesWith([](auto& d) { d[4] = 4; }), static_cast<VOerrno>(90), VO_EOK, -1, false},
        {"sections out of order", swapped.data, VO_ENOEXEC, VO_ENOEXEC, -1, true},
        {"second tag names table 2", secondTagTwo.data, VO_ENOEXEC, VO_ENOEXEC, 0, true},
        {"string tag not PRTS", noPrts.data, VO_ENOEXEC, VO_ENOEXEC, 0, true},
        {"string length past the end", longStrings.data, VO_ENOBUFS, VO_ENOBUFS, 0, true},
        {"row count past the end", countPastEnd.data, VO_ENOEXEC, VO_ENOEXEC, -1, true},
        {"last text without NUL", noNul.data, VO_EOK, VO_EOK, 2, true},
        {"empty string block", emptyStrings.data, VO_EOK, VO_EOK, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase t;
        Exact buffer(c.data);
        VoErrnoCatch caught;
        EXPECT_EQ(t.db.populate(nullptr, buffer.memory, buffer.size), c.code);
        EXPECT_EQ(caught.m_errno, c.reported);
        const Table& car = t.table("Car");
        EXPECT_EQ(car.getFirstLayer() == nullptr, c.cars < 0);
        EXPECT_EQ(car.getNumItems(), c.cars < 0 ? 0u : static_cast<unsigned long>(c.cars));
        EXPECT_EQ(t.db.getMainBlock().data == buffer.memory, c.populated);
        readAll(t.db);
    }
    {
        // Anything after the last NUL resolves to null.
        TestDatabase t;
        Exact buffer(noNul.data);
        ASSERT_EQ(t.db.populate(nullptr, buffer.memory, buffer.size), VO_EOK);
        const char* text = "preset";
        EXPECT_EQ(t.table("Car").getValue(&text, t.table("Car").getItemAtIndex(0), "name"), VO_EOK);
        EXPECT_STREQ(text, "abc");
        EXPECT_EQ(t.table("Car").getValue(&text, t.table("Car").getItemAtIndex(1), "name"), VO_EOK);
        EXPECT_EQ(text, nullptr);
        // A filter text meets the null text without a crash.
        Table::Iterator equal(t.table("Car"));
        equal.initialise("name", "tail", true);
        EXPECT_EQ(equal.count(), 0u);
        Table::Iterator differ(t.table("Car"));
        differ.initialise("name", "abc", false);
        EXPECT_EQ(differ.count(), 1u);
        EXPECT_EQ(*differ, t.table("Car").getItemAtIndex(1));
    }
    {
        // The string section of an empty block: every reference is past it.
        TestDatabase t;
        Exact buffer(emptyStrings.data);
        ASSERT_EQ(t.db.populate(nullptr, buffer.memory, buffer.size), VO_EOK);
        Table::Iterator it(t.table("Car"));
        it.initialise("name", "x", false);
        EXPECT_EQ(it.count(), 1u);
        const int one = 1;
        Table::Iterator id(t.table("Car"));
        id.initialise("id", &one, true);
        EXPECT_EQ(id.count(), 1u);
    }
}

// Every prefix of a buffer from the independent writer, and random byte
// flips: a code or success, never a read outside the buffer.
TEST_F(DatabaseBufferTest, EveryTruncationAndRandomFlips) {
    char dir[] = "/tmp/db_buffer_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    bool ok = false;
    runScript(std::string("gen ") + dir + " 11 6", &ok);
    ASSERT_TRUE(ok);
    runScript(std::string("sbdv ") + dir + "/schema.xml " + dir + "/data.xml " + dir + "/data.sbdv", &ok);
    ASSERT_TRUE(ok);
    runScript(std::string("sbdv ") + dir + "/schema.xml " + dir + "/ext5.xml " + dir + "/ext5.sbdv", &ok);
    ASSERT_TRUE(ok);
    runScript(std::string("pbdv ") + dir + "/schema.xml " + dir + "/patch2.xml " + dir + "/patch2.pbdv", &ok);
    ASSERT_TRUE(ok);
    const std::vector<unsigned char> table = readBytes(std::string(dir) + "/data.sbdv");
    const std::vector<unsigned char> extension = readBytes(std::string(dir) + "/ext5.sbdv");
    const std::vector<unsigned char> patch = readBytes(std::string(dir) + "/patch2.pbdv");
    const std::string schema = readFile(std::string(dir) + "/schema.xml");
    testsupport::RunCommand(std::string("rm -rf ") + dir);
    ASSERT_GT(table.size(), 100u);

    TestDatabase reference(schema);
    {
        Exact whole(table);
        ASSERT_EQ(reference.db.populate(nullptr, whole.memory, whole.size), VO_EOK);
    }
    // Damage in the table buffer, the extension buffer or the patch buffer.
    const auto attempt = [&](int which, const std::vector<unsigned char>& damaged, std::size_t size) {
        TestDatabase t(schema);
        Exact tableBuffer(which == 0 ? damaged : table, which == 0 ? size : table.size());
        const VOerrno populated = t.db.populate(nullptr, tableBuffer.memory, tableBuffer.size);
        if (which == 0) {
            readAll(t.db);
            return populated;
        }
        EXPECT_EQ(populated, VO_EOK);
        if (which == 1) {
            // The database takes the buffer over: a copy from the pool.
            auto* memory = static_cast<unsigned char*>(pool().allocate(size ? size : 1, 8));
            if (size) std::memcpy(memory, damaged.data(), size);
            // Refused by magic or version, the buffer stays the caller's.
            const bool refused = size < 8 || std::memcmp(memory, "SBDV", 4) != 0 ||
                                 std::memcmp(memory + 4, table.data() + 4, 4) != 0;
            const VOerrno result = t.db.addExtension(&pool(), memory, size, 5);
            if (refused) pool().deallocate(memory);
            readAll(t.db);
            return result;
        }
        Exact patchBuffer(damaged, size);
        const VOerrno result = t.db.patch(patchBuffer.memory, patchBuffer.size);
        readAll(t.db);
        return result;
    };
    const std::vector<unsigned char>* sources[] = {&table, &extension, &patch};
    for (int which = 0; which < 3; ++which) {
        const std::vector<unsigned char>& whole = *sources[which];
        EXPECT_EQ(attempt(which, whole, whole.size()), VO_EOK) << which;
        for (std::size_t size = 0; size < whole.size(); ++size)
            EXPECT_NE(attempt(which, whole, size), VO_EOK) << which << " cut at " << size;
        std::mt19937 random(1234 + which);
        for (int round = 0; round < 400; ++round) {
            std::vector<unsigned char> flipped = whole;
            for (int k = 0; k < 1 + round % 4; ++k)
                flipped[random() % flipped.size()] ^= static_cast<unsigned char>(1u << (random() % 8));
            attempt(which, flipped, flipped.size());
        }
    }
}

TEST_F(DatabaseBufferTest, PatchBuffers) {
    TestDatabase t;
    Bytes table = validTable();
    Exact main(table.data);
    ASSERT_EQ(t.db.populate(nullptr, main.memory, main.size), VO_EOK);
    const Table& car = t.table("Car");
    // Patch car 2's name and maker 10's name; a row of another table index
    // and an id no row holds are passed over.
    Bytes patch;
    patch.raw("PBDV").u64(0).u32(3);
    patch.section(0, 3).car(2, 0, 3.0f, true, 11).row(1).u32(1).u32(0).u32(0).u32(0).u32(0).car(99, 0, 0, false, 0);
    patch.section(1, 1).maker(10, 6);
    patch.strings64(std::string("sedan\0Gamma\0", 12));
    {
        Exact buffer(patch.data);
        EXPECT_EQ(t.db.patch(buffer.memory, buffer.size), VO_EOK);
    }
    const char* text = nullptr;
    ASSERT_EQ(car.getValue(&text, car.getItemAtIndex(1), "name"), VO_EOK);
    EXPECT_STREQ(text, "sedan");
    ASSERT_EQ(t.table("Maker").getValue(&text, t.table("Maker").getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_STREQ(text, "Gamma");
    ASSERT_EQ(car.getValue(&text, car.getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_STREQ(text, "coupe");
    EXPECT_EQ(car.getNumItems(), 2u);

    // A second binary patch: the first one's texts stay readable.
    Bytes second;
    second.raw("PBDV").u64(0).u32(3).section(0, 1).car(1, 0, 0, false, 0).section(1, 0).strings64(std::string("wagon\0", 6));
    {
        Exact buffer(second.data);
        EXPECT_EQ(t.db.patch(buffer.memory, buffer.size), VO_EOK);
    }
    ASSERT_EQ(car.getValue(&text, car.getItemAtIndex(0), "name"), VO_EOK);
    EXPECT_STREQ(text, "wagon");
    ASSERT_EQ(car.getValue(&text, car.getItemAtIndex(1), "name"), VO_EOK);
    EXPECT_STREQ(text, "sedan");
    // Run-time strings after both patches keep their own texts too.
    const std::int32_t added = t.db.addString("estate");
    EXPECT_STREQ(t.db.getString(added), "estate");
    EXPECT_STREQ(t.db.getString(static_cast<std::int32_t>(18 + 6)), "Gamma");

    const struct {
        const char* what;
        std::vector<unsigned char> data;
        VOerrno code;
    } bad[] = {
        {"wrong magic", Bytes().raw("SBDV").u64(0).u32(3).data, VO_ENOEXEC},
        {"other version", Bytes().raw("PBDV").u64(0).u32(4).data, static_cast<VOerrno>(90)},
        {"wrong tag", Bytes().raw("PBDV").u64(0).u32(3).section(1, 0).section(0, 0).strings64("").data, VO_ENOEXEC},
        {"count past the end", Bytes().raw("PBDV").u64(0).u32(3).section(0, 1000).data, VO_ENOEXEC},
        {"strings past the end", Bytes().raw("PBDV").u64(0).u32(3).section(0, 0).section(1, 0).raw("PRTS").u64(1u << 30).data,
         VO_ENOBUFS},
    };
    for (const auto& c : bad) {
        Exact buffer(c.data);
        EXPECT_EQ(t.db.patch(buffer.memory, buffer.size), c.code) << c.what;
    }
    EXPECT_EQ(dump(t.db).find("error"), std::string::npos);
}

}  // namespace
