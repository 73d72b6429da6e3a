#pragma once
// Helpers of the game database tests: XML documents from text or files,
// the Python model's commands, and a text dump of a database in the model's
// form.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "database/Database.h"

namespace dbtest {

using namespace vorn;
using namespace vorn::database;

inline VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

inline std::string scriptPath() {
    return std::string(TZ_SOURCE_DIR) + "/tests/external/vorn_extensions/source/database/db_oracle.py";
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
    const std::string text = readFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

// One parsed document; its root iterator stands on the root element.
class Document {
public:
    explicit Document(const std::string& text) : m_text(text) {
        m_result = m_factory.open(pool(), m_text.data(), m_text.size());
        if (m_result == VO_EOK) m_root = m_factory.getIterator();
    }
    static std::unique_ptr<Document> fromFile(const std::string& path) {
        return std::make_unique<Document>(readFile(path));
    }
    VOerrno result() const { return m_result; }
    VoXmlTreeIterator& root() { return m_root; }

private:
    std::string m_text;
    VoXmlTreeFactory m_factory;
    VoXmlTreeIterator m_root;
    VOerrno m_result = VO_EOK;
};

// Registers the XML tree creators for the life of a test.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    }
    void TearDown() override { VoXmlTreeFactory::clearCreators(); }
};

inline std::string hexOf(const std::string& text) { return testsupport::Hex(text.data(), text.size()); }

// A value in the model's notation.
inline std::string encodeValue(const Database& db, const Table& table, const unsigned char* row, const Field& field) {
    char text[32];
    switch (field.getType()) {
        case Field::kBool: {
            bool value = false;
            if (db.getValue(value, table.getName(), row, field.getName())) return "error";
            return value ? "b1" : "b0";
        }
        case Field::kInt: {
            int value = 0;
            if (db.getValue(value, table.getName(), row, field.getName())) return "error";
            return "i" + std::to_string(value);
        }
        case Field::kFloat: {
            float value = 0;
            if (db.getValue(value, table.getName(), row, field.getName())) return "error";
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            std::snprintf(text, sizeof text, "f%08x", bits);
            return text;
        }
        case Field::kString: {
            const char* value = "unset";
            if (db.getValue(&value, table.getName(), row, field.getName())) return "error";
            return value ? "s" + hexOf(value) : "~";
        }
        default:
            return "generic";
    }
}

// Every row of every table in row order, as the model prints them.
inline std::string dump(const Database& db) {
    std::string out;
    for (std::uint32_t t = 0; t < db.getTableCount(); ++t) {
        const Table& table = *db.getTableAtIndex(t);
        out += "T " + std::string(table.getName()) + " " + std::to_string(table.getNumItems()) + "\n";
        for (unsigned long i = 0; i < table.getNumItems(); ++i) {
            const unsigned char* row = table.getItemAtIndex(i);
            unsigned int layer = 0;
            table.getLayerId(row, layer);
            out += "R " + std::to_string(layer) + " " + (table.isItemInMainDatabase(row) ? "0" : "1");
            for (std::uint32_t f = 0; f < table.getFieldCount(); ++f)
                out += " " + encodeValue(db, table, row, *table.getField(static_cast<unsigned long>(f)));
            out += "\n";
        }
    }
    return out;
}

inline std::string runScript(const std::string& arguments, bool* ok = nullptr) {
    return testsupport::RunCommand("python3 " + scriptPath() + " " + arguments, ok);
}

}  // namespace dbtest

namespace dbtest {

// The small schema most case tests use: two tables, a foreign key, every
// value type.
inline const char kSchema[] = R"(<schema>
  <schemaVersion version="3"/>
  <table name="Car">
    <field name="id" type="int"/>
    <field name="name" type="string"/>
    <field name="speed" type="float"/>
    <field name="fast" type="bool"/>
    <field name="maker" key="Maker.id"/>
  </table>
  <table name="Maker">
    <field name="id"/>
    <field name="name" type="string"/>
  </table>
</schema>)";

// A data, patch or extension document over kSchema: rows given as XML text.
inline std::string document(const std::string& rows, const std::string& root = "database",
                            const std::string& version = "3") {
    return "<" + root + "><schemaVersion version=\"" + version + "\"/>" + rows + "</" + root + ">";
}

// Little-endian buffers built field by field, for layouts a case needs exactly.
struct Bytes {
    std::vector<unsigned char> data;
    Bytes& raw(const std::string& text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    Bytes& u16(std::uint16_t v) {
        data.push_back(static_cast<unsigned char>(v));
        data.push_back(static_cast<unsigned char>(v >> 8));
        return *this;
    }
    Bytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    Bytes& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Bytes& section(std::uint32_t k, std::uint32_t rows) { return u32(0x2A2B0000u + k).u32(rows); }
    Bytes& row(std::uint16_t k) { return u16(0x2A2D).u16(k); }
    // A Car row of kSchema.
    Bytes& car(int id, std::uint32_t name, float speed, bool fast, int maker) {
        return row(0).u32(static_cast<std::uint32_t>(id)).u32(name).f32(speed).u32(fast ? 1 : 0).u32(
            static_cast<std::uint32_t>(maker));
    }
    Bytes& maker(int id, std::uint32_t name) { return row(1).u32(static_cast<std::uint32_t>(id)).u32(name); }
    Bytes& strings32(const std::string& block) { return raw("PRTS").u32(static_cast<std::uint32_t>(block.size())).raw(block); }
    Bytes& strings64(const std::string& block) { return raw("PRTS").u64(block.size()).raw(block); }
};

// A copy in memory of exactly its size, so a read past it is caught.
struct Exact {
    explicit Exact(const std::vector<unsigned char>& bytes, std::size_t size)
        : memory(static_cast<unsigned char*>(std::malloc(size ? size : 1))), size(size) {
        if (size) std::memcpy(memory, bytes.data(), size);
    }
    explicit Exact(const std::vector<unsigned char>& bytes) : Exact(bytes, bytes.size()) {}
    ~Exact() { std::free(memory); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    unsigned char* memory;
    std::size_t size;
};

// A database over a schema document it keeps.
struct TestDatabase {
    explicit TestDatabase(const std::string& schemaText = kSchema)
        : schema(schemaText), db(pool(), schema.root(), 0) {}
    VOerrno populateXml(const std::string& text) {
        Document doc(text);
        return db.populate(doc.root());
    }
    Table& table(const char* name) { return *db.getTable(name); }
    Document schema;
    Database db;
};

}  // namespace dbtest
