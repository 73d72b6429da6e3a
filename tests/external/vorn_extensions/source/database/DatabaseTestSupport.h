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
