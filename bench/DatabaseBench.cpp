// The game database against SQLite in memory on the same rows: look-ups by
// id (a linear scan) against SELECT by id with and without an index, a
// two-filter count against SELECT COUNT(*), foreign-key navigation against a
// join, collapsing three layers against DELETE, and population from a
// binary buffer against population from XML.

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "database/Database.h"

using namespace vorn;
using namespace vorn::database;

namespace {

constexpr int kRows = 100000;
constexpr int kMakers = 1000;

const char kSchema[] = R"(<schema><schemaVersion version="1"/>
  <table name="Car"><field name="id"/><field name="name" type="string"/><field name="speed" type="float"/>
    <field name="fast" type="bool"/><field name="maker" key="Maker.id"/></table>
  <table name="Maker"><field name="id"/><field name="name" type="string"/></table></schema>)";

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

struct CarRow {
    int id, name, maker;
    float speed;
    bool fast;
};

std::vector<CarRow> cars(int rows) {
    std::mt19937 random(7);
    std::vector<CarRow> out;
    for (int i = 0; i < rows; ++i)
        out.push_back({i * 2, static_cast<int>(random() % 50), static_cast<int>(random() % kMakers),
                       static_cast<float>(random() % 1000) / 4.0f, random() % 2 == 0});
    return out;
}

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::string nameOf(int n) { return "name" + std::to_string(n); }

// The SBDV buffer of the rows, with 50 names and the makers.
std::vector<unsigned char> tableBuffer(const std::vector<CarRow>& rows, int makers) {
    std::string strings;
    std::vector<std::uint32_t> offsets;
    for (int n = 0; n < 50; ++n) {
        offsets.push_back(static_cast<std::uint32_t>(strings.size()));
        strings += nameOf(n) + '\0';
    }
    std::vector<unsigned char> b = {'S', 'B', 'D', 'V'};
    put32(b, 1);
    put32(b, 0x2A2B0000u);
    put32(b, static_cast<std::uint32_t>(rows.size()));
    for (const CarRow& r : rows) {
        put32(b, 0x00002A2Du);
        std::uint32_t speed;
        std::memcpy(&speed, &r.speed, 4);
        for (std::uint32_t v : {static_cast<std::uint32_t>(r.id), offsets[static_cast<std::size_t>(r.name)], speed,
                                static_cast<std::uint32_t>(r.fast), static_cast<std::uint32_t>(r.maker)})
            put32(b, v);
    }
    put32(b, 0x2A2B0001u);
    put32(b, static_cast<std::uint32_t>(makers));
    for (int m = 0; m < makers; ++m) {
        put32(b, 0x00012A2Du);
        put32(b, static_cast<std::uint32_t>(m));
        put32(b, offsets[static_cast<std::size_t>(m % 50)]);
    }
    b.insert(b.end(), {'P', 'R', 'T', 'S'});
    put32(b, static_cast<std::uint32_t>(strings.size()));
    b.insert(b.end(), strings.begin(), strings.end());
    return b;
}

std::string xmlDocument(const std::vector<CarRow>& rows, int makers) {
    std::string doc = "<database><schemaVersion version=\"1\"/>";
    for (const CarRow& r : rows)
        doc += "<Car><id>" + std::to_string(r.id) + "</id><name>" + nameOf(r.name) + "</name><speed>" +
               std::to_string(r.speed) + "</speed><fast>" + (r.fast ? "1" : "0") + "</fast><maker>" +
               std::to_string(r.maker) + "</maker></Car>";
    for (int m = 0; m < makers; ++m)
        doc += "<Maker><id>" + std::to_string(m) + "</id><name>" + nameOf(m % 50) + "</name></Maker>";
    return doc + "</database>";
}

struct Ours {
    explicit Ours(const std::vector<CarRow>& rows) : buffer(tableBuffer(rows, kMakers)) {
        if (VoXmlTreeFactory().getTree() == nullptr) VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        schema.open(pool(), kSchema, sizeof kSchema - 1);
        VoXmlTreeIterator root = schema.getIterator();
        db = std::make_unique<Database>(pool(), root, 0);
        db->populate(nullptr, buffer.data(), buffer.size());
    }
    std::vector<unsigned char> buffer;
    VoXmlTreeFactory schema;
    std::unique_ptr<Database> db;
};

struct Sql {
    explicit Sql(const std::vector<CarRow>& rows, bool index) {
        sqlite3_open(":memory:", &db);
        exec("CREATE TABLE car (id INTEGER, name TEXT, speed REAL, fast INTEGER, maker INTEGER)");
        exec("CREATE TABLE maker (id INTEGER, name TEXT)");
        exec("BEGIN");
        sqlite3_stmt* insert;
        sqlite3_prepare_v2(db, "INSERT INTO car VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (const CarRow& r : rows) {
            sqlite3_bind_int(insert, 1, r.id);
            const std::string name = nameOf(r.name);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, r.speed);
            sqlite3_bind_int(insert, 4, r.fast);
            sqlite3_bind_int(insert, 5, r.maker);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        for (int m = 0; m < kMakers; ++m)
            exec("INSERT INTO maker VALUES (" + std::to_string(m) + ", '" + nameOf(m % 50) + "')");
        exec("COMMIT");
        if (index) {
            exec("CREATE INDEX car_id ON car (id)");
            exec("CREATE INDEX maker_id ON maker (id)");
        }
    }
    ~Sql() { sqlite3_close(db); }
    void exec(const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        return statement;
    }
    sqlite3* db = nullptr;
};

std::vector<int> probes(int count) {
    std::mt19937 random(11);
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<int>(random() % kRows) * 2);
    return out;
}

void OursGetItemById(benchmark::State& state) {
    Ours ours(cars(kRows));
    const Table& car = *ours.db->getTable("Car");
    const std::vector<int> ids = probes(16);
    long allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        for (int id : ids) benchmark::DoNotOptimize(car.getItemById(id));
        gCounting = false;
        allocations += gAllocations;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ids.size()));
}

void SqlSelectById(benchmark::State& state) {
    Sql sql(cars(kRows), state.range(0) != 0);
    sqlite3_stmt* select = sql.prepare("SELECT rowid FROM car WHERE id = ? LIMIT 1");
    const std::vector<int> ids = probes(16);
    for (auto _ : state) {
        for (int id : ids) {
            sqlite3_bind_int(select, 1, id);
            sqlite3_step(select);
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            sqlite3_reset(select);
        }
    }
    sqlite3_finalize(select);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ids.size()));
}

void OursTwoFilterCount(benchmark::State& state) {
    Ours ours(cars(kRows));
    const Table& car = *ours.db->getTable("Car");
    const bool fast = true;
    int maker = 0;
    long allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        Table::Iterator it(car);
        it.initialise("fast", &fast, true);
        it.addFilter("maker", &maker, true);
        benchmark::DoNotOptimize(it.count());
        gCounting = false;
        allocations += gAllocations;
        maker = (maker + 37) % kMakers;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}

void SqlTwoFilterCount(benchmark::State& state) {
    Sql sql(cars(kRows), false);
    sqlite3_stmt* select = sql.prepare("SELECT COUNT(*) FROM car WHERE fast = 1 AND maker = ?");
    int maker = 0;
    for (auto _ : state) {
        sqlite3_bind_int(select, 1, maker);
        sqlite3_step(select);
        benchmark::DoNotOptimize(sqlite3_column_int(select, 0));
        sqlite3_reset(select);
        maker = (maker + 37) % kMakers;
    }
    sqlite3_finalize(select);
}

void OursForeignItem(benchmark::State& state) {
    Ours ours(cars(kRows));
    const Table& car = *ours.db->getTable("Car");
    const std::vector<int> ids = probes(64);
    for (auto _ : state)
        for (int id : ids) benchmark::DoNotOptimize(car.getForeignItem(car.getItemAtIndex(static_cast<unsigned long>(id / 2)), "maker"));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ids.size()));
}

void SqlJoin(benchmark::State& state) {
    Sql sql(cars(kRows), state.range(0) != 0);
    sqlite3_stmt* select =
        sql.prepare("SELECT m.rowid FROM car AS c JOIN maker AS m ON m.id = c.maker WHERE c.rowid = ? LIMIT 1");
    const std::vector<int> ids = probes(64);
    for (auto _ : state)
        for (int id : ids) {
            sqlite3_bind_int(select, 1, id / 2 + 1);
            sqlite3_step(select);
            benchmark::DoNotOptimize(sqlite3_column_int64(select, 0));
            sqlite3_reset(select);
        }
    sqlite3_finalize(select);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(ids.size()));
}

// Three layers: the main rows and two extensions of 1,000 rows each whose
// ids overlap the main ones and each other.
std::vector<unsigned char> extensionBuffer(int first) {
    std::vector<CarRow> rows;
    for (int i = 0; i < 1000; ++i) rows.push_back({(first + i * 7) * 2, 1, 1, 1.0f, true});
    return tableBuffer(rows, 0);
}

constexpr int kCollapseRows = 10000;

void OursCollapse(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto ours = std::make_unique<Ours>(cars(kCollapseRows));
        for (int layer : {3, 5}) {
            std::vector<unsigned char> ext = extensionBuffer(layer * 100);
            auto* memory = static_cast<unsigned char*>(pool().allocate(ext.size(), 8));
            std::memcpy(memory, ext.data(), ext.size());
            ours->db->addExtension(&pool(), memory, ext.size(), layer);
        }
        state.ResumeTiming();
        ours->db->collapseExtensions();
        state.PauseTiming();
        ours.reset();
        state.ResumeTiming();
    }
}

void SqlDelete(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Sql sql(cars(kCollapseRows), true);
        sql.exec("ALTER TABLE car ADD COLUMN layer INTEGER DEFAULT 0");
        for (int layer : {3, 5})
            for (int i = 0; i < 1000; ++i)
                sql.exec("INSERT INTO car (id, layer) VALUES (" + std::to_string((layer * 100 + i * 7) * 2) + ", " +
                         std::to_string(layer) + ")");
        state.ResumeTiming();
        sql.exec("DELETE FROM car WHERE EXISTS (SELECT 1 FROM car AS e WHERE e.layer > 0 AND e.id = car.id AND "
                 "e.layer > car.layer)");
    }
}

constexpr int kPopulationRows = 5000;

void OursPopulateBinary(benchmark::State& state) {
    const std::vector<unsigned char> buffer = tableBuffer(cars(kPopulationRows), kMakers);
    VoXmlTreeFactory schema;
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    schema.open(pool(), kSchema, sizeof kSchema - 1);
    VoXmlTreeIterator root = schema.getIterator();
    Database db(pool(), root, 0);
    std::vector<unsigned char> copy = buffer;
    for (auto _ : state) {
        db.populate(nullptr, copy.data(), copy.size());
        db.uninitialise();
    }
}

void OursPopulateXml(benchmark::State& state) {
    const std::string text = xmlDocument(cars(kPopulationRows), kMakers);
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    VoXmlTreeFactory schema, data;
    schema.open(pool(), kSchema, sizeof kSchema - 1);
    data.open(pool(), text.data(), text.size());
    VoXmlTreeIterator root = schema.getIterator();
    VoXmlTreeIterator dataRoot = data.getIterator();
    Database db(pool(), root, 0);
    for (auto _ : state) {
        db.populate(dataRoot);
        db.uninitialise();
    }
}

BENCHMARK(OursGetItemById)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqlSelectById)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursTwoFilterCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqlTwoFilterCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursForeignItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqlJoin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursCollapse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SqlDelete)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OursPopulateBinary)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursPopulateXml)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const auto ratio = [&](const char* label, const char* ours, const char* peer) {
            const double a = times[ours], b = times[peer];
            if (a > 0 && b > 0) std::printf("  %-50s %10.3g\n", label, a / b);
        };
        std::printf("\nDatabase time / peer time, on %d rows:\n", kRows);
        ratio("getItemById / SELECT by id (no index)", "OursGetItemById", "SqlSelectById/0");
        ratio("getItemById / SELECT by id (index)", "OursGetItemById", "SqlSelectById/1");
        ratio("two-filter count / SELECT COUNT(*)", "OursTwoFilterCount", "SqlTwoFilterCount");
        ratio("getForeignItem / join (no index)", "OursForeignItem", "SqlJoin/0");
        ratio("getForeignItem / join (index)", "OursForeignItem", "SqlJoin/1");
        ratio("collapseExtensions / DELETE (10,000 + 2 x 1,000)", "OursCollapse/iterations:5", "SqlDelete/iterations:5");
        ratio("binary population / XML population (5,000)", "OursPopulateBinary", "OursPopulateXml");
    });
}
