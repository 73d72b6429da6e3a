// Feeds arbitrary bytes to the game database's binary readers. The first byte
// picks the reader: a table buffer ("SBDV") to populate from, or a patch
// buffer ("PBDV") or an extension buffer applied to a database populated
// from a valid buffer; the rest is the buffer. Every row, value, id look-up,
// foreign key and filter is read afterwards, and the extensions collapsed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "database/Database.h"

using namespace vorn;
using namespace vorn::database;

namespace {

const char kSchema[] = R"(<schema><schemaVersion version="3"/>
  <table name="Car"><field name="id"/><field name="name" type="string"/><field name="speed" type="float"/>
    <field name="fast" type="bool"/><field name="maker" key="Maker.id"/></table>
  <table name="Maker"><field name="id"/><field name="name" type="string"/></table></schema>)";

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Two cars and a maker, with their strings.
std::vector<unsigned char> validTable() {
    std::vector<unsigned char> b = {'S', 'B', 'D', 'V'};
    put32(b, 3);
    put32(b, 0x2A2B0000u);
    put32(b, 2);
    for (std::uint32_t id : {1u, 2u}) {
        put32(b, 0x00002A2Du);
        for (std::uint32_t v : {id, 0u, 0x3fc00000u, 1u, 10u}) put32(b, v);
    }
    put32(b, 0x2A2B0001u);
    put32(b, 1);
    put32(b, 0x00012A2Du);
    put32(b, 10);
    put32(b, 6);
    b.insert(b.end(), {'P', 'R', 'T', 'S'});
    put32(b, 12);
    const char strings[] = "coupe\0Alpha";
    b.insert(b.end(), strings, strings + 12);
    return b;
}

volatile std::uintptr_t gSink;

void readEverything(Database& db) {
    std::uintptr_t sum = 0;
    for (std::uint32_t t = 0; t < db.getTableCount(); ++t) {
        const Table& table = *db.getTableAtIndex(t);
        for (unsigned long i = 0; i < table.getNumItems(); ++i) {
            const unsigned char* row = table.getItemAtIndex(i);
            for (std::uint32_t f = 0; f < table.getFieldCount(); ++f) {
                const Field* field = table.getField(static_cast<unsigned long>(f));
                Table::GenericValue value;
                if (table.getValue(value, row, field) == VO_EOK && field->getType() == Field::kString && value.value)
                    sum += std::strlen(static_cast<const char*>(value.value));
                int id = 0;
                if (table.getValue(id, row, "id") == VO_EOK) sum += reinterpret_cast<std::uintptr_t>(table.getItemById(id));
            }
            sum += reinterpret_cast<std::uintptr_t>(table.getForeignItem(row, "maker"));
            unsigned int layer = 0;
            sum += table.getLayerId(row, layer) ? layer : 0;
        }
        Table::Iterator it(table);
        it.initialise("name", "coupe", false);
        sum += it.count();
        const int one = 1;
        Table::Iterator byId(table);
        byId.initialise("id", &one, true);
        sum += byId.count();
    }
    db.collapseExtensions();
    gSink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned mode = data[0] % 3;
    ++data;
    --size;
    VoXmlTreeFactory schema;
    if (schema.open(pool(), kSchema, sizeof kSchema - 1) != VO_EOK) std::abort();
    VoXmlTreeIterator root = schema.getIterator();
    Database db(pool(), root, 0);

    // Copies of exactly the input's size, so a read past it is caught.
    std::vector<unsigned char> table = mode == 0 ? std::vector<unsigned char>(data, data + size) : validTable();
    auto* tableCopy = static_cast<unsigned char*>(std::malloc(table.size() ? table.size() : 1));
    if (!table.empty()) std::memcpy(tableCopy, table.data(), table.size());
    db.populate(nullptr, tableCopy, table.size());
    if (mode == 1) {
        auto* patch = static_cast<unsigned char*>(std::malloc(size ? size : 1));
        if (size) std::memcpy(patch, data, size);
        db.patch(patch, size);
        std::free(patch);
    } else if (mode == 2) {
        auto* extension = static_cast<unsigned char*>(pool().allocate(size ? size : 1, 8));
        if (size) std::memcpy(extension, data, size);
        // Refused by magic or version, the buffer stays ours.
        const bool refused = size < 8 || std::memcmp(extension, "SBDV", 4) != 0 ||
                             std::memcmp(extension + 4, table.data() + 4, 4) != 0;
        db.addExtension(&pool(), extension, size, 5);
        if (refused) pool().deallocate(extension);
    }
    readEverything(db);
    db.uninitialise();
    std::free(tableCopy);
    return 0;
}
