// The database against an independent model: documents written by a Python
// generator, loaded into SQLite in memory by the same script, with binary
// buffers from its own little-endian writer.

#include <cstdlib>
#include <functional>
#include <unistd.h>

#include "DatabaseTestSupport.h"

using namespace dbtest;

namespace {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/db_oracle_XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "";
    }
    ~TempDir() {
        if (!m_path.empty()) testsupport::RunCommand("rm -rf '" + m_path + "'");
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

std::string fromHex(const std::string& hex) {
    const std::vector<std::uint8_t> bytes = testsupport::FromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// A filter value decoded from the model's notation; stays where it is.
struct Value {
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    const void* pointer(Field::Type type) const {
        switch (type) {
            case Field::kBool: return &b;
            case Field::kFloat: return &f;
            case Field::kString: return s.c_str();
            default: return &i;
        }
    }
};

Value decode(const std::string& token) {
    Value v;
    switch (token[0]) {
        case 'b': v.b = token[1] == '1'; break;
        case 'i': v.i = std::stoi(token.substr(1)); break;
        case 'f': {
            const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(token.substr(1), nullptr, 16));
            std::memcpy(&v.f, &bits, 4);
            break;
        }
        default: v.s = fromHex(token.substr(1)); break;
    }
    return v;
}

long indexOf(const Table& table, const unsigned char* row) {
    if (!row) return -1;
    for (unsigned long i = 0; i < table.getNumItems(); ++i)
        if (table.getItemAtIndex(i) == row) return static_cast<long>(i);
    return -2;  // a row outside the table
}

// Runs one query line of the model and gives what the database answers, in
// the same form.
std::string answer(const Database& db, const std::vector<std::string>& t) {
    const Table& table = *db.getTable(t[1].c_str());
    std::string out;
    if (t[0] == "Q") {
        const int n = std::stoi(t[2]);
        std::vector<Value> values;
        for (int k = 0; k < n; ++k) values.push_back(decode(t[5 + 3 * k]));
        Table::Iterator it(table);
        for (int k = 0; k < n; ++k) {
            const Field* field = table.getField(t[3 + 3 * k].c_str());
            const bool equal = t[4 + 3 * k] == "1";
            const bool added = k == 0 ? it.initialise(field->getName(), values[k].pointer(field->getType()), equal)
                                      : it.addFilter(field, values[k].pointer(field->getType()), equal);
            if (!added) return "filter refused";
        }
        const unsigned long count = it.count();
        std::vector<long> hits;
        for (; it.isValid(); ++it) hits.push_back(indexOf(table, *it));
        out = std::to_string(count);
        for (long h : hits) out += " " + std::to_string(h);
        // Counting does not depend on the position, and reset goes back.
        if (it.count() != count) out += " count-moved";
        it.reset();
        if (!hits.empty() && indexOf(table, *it) != hits[0]) out += " reset-wrong";
    } else if (t[0] == "I") {
        out = std::to_string(indexOf(table, table.getItemById(std::stoi(t[2]))));
    } else if (t[0] == "F") {
        const unsigned char* row = table.getItemAtIndex(std::stoul(t[2]));
        const Field* field = table.getField(t[3].c_str());
        const unsigned char* foreign = table.getForeignItem(row, t[3].c_str());
        if (!foreign) return "-1";
        out = std::to_string(indexOf(*static_cast<const Table*>(field->getForeignTable()), foreign));
        if (db.getForeignItem(table.getName(), row, t[3].c_str()) != foreign) out += " database-form-differs";
    }
    return out;
}

// Compares the dump and every query answer with the model's output.
void checkAgainstModel(const Database& db, const std::string& model) {
    std::istringstream lines(model);
    std::string expectedDump, line;
    std::vector<std::string> queries;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] == 'T' || line[0] == 'R') expectedDump += line + "\n";
        else queries.push_back(line);
    }
    ASSERT_FALSE(expectedDump.empty()) << model;
    EXPECT_EQ(dump(db), expectedDump);
    int checked = 0;
    for (const std::string& q : queries) {
        const std::vector<std::string> tokens = split(q);
        std::string expected;
        std::size_t semicolon = 0;
        while (tokens[semicolon] != ";") ++semicolon;
        for (std::size_t k = semicolon + 1; k < tokens.size(); ++k) expected += (expected.empty() ? "" : " ") + tokens[k];
        EXPECT_EQ(answer(db, tokens), expected) << q;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

struct Step {
    std::string model;                  // the model's operation
    std::function<VOerrno(Database&)> apply;
};

class DatabaseOracleTest : public DatabaseTest {
protected:
    void generate(int seed, int rows) {
        bool ok = false;
        runScript("gen " + m_dir.path() + " " + std::to_string(seed) + " " + std::to_string(rows), &ok);
        ASSERT_TRUE(ok);
        for (const char* name : {"schema", "data", "ext5", "ext3", "patch", "patch2"}) {
            const std::string path = m_dir.path() + "/" + name + ".xml";
            testsupport::RunCommand("xmllint --noout '" + path + "'", &ok);
            ASSERT_TRUE(ok) << path;
        }
        m_seed = seed;
    }

    std::string file(const std::string& name) const { return m_dir.path() + "/" + name; }

    // A binary buffer written by the model's writer, in memory of the pool.
    std::pair<unsigned char*, unsigned long> buffer(const std::string& kind, const std::string& doc) {
        const std::string out = file(doc + "." + kind);
        bool ok = false;
        runScript(kind + " " + file("schema.xml") + " " + file(doc + ".xml") + " " + out, &ok);
        EXPECT_TRUE(ok);
        const std::vector<unsigned char> bytes = readBytes(out);
        auto* memory = static_cast<unsigned char*>(pool().allocate(bytes.size(), 8));
        std::memcpy(memory, bytes.data(), bytes.size());
        return {memory, static_cast<unsigned long>(bytes.size())};
    }

    Step xmlPopulate() {
        return {"populate:data.xml", [this](Database& db) {
                    auto doc = Document::fromFile(file("data.xml"));
                    return db.populate(doc->root());
                }};
    }
    Step binaryPopulate() {
        return {"populate:data.xml", [this](Database& db) {
                    auto [data, size] = buffer("sbdv", "data");
                    return db.populate(&pool(), data, size);
                }};
    }
    Step xmlExtension(int id, const std::string& doc, Table::DuplicateBehaviour behaviour) {
        return {"ext:" + std::to_string(id) + (behaviour == Table::Replace ? ":replace:" : ":add:") + doc + ".xml",
                [this, id, doc, behaviour](Database& db) {
                    auto parsed = Document::fromFile(file(doc + ".xml"));
                    return db.addExtension(parsed->root(), id, behaviour);
                }};
    }
    Step binaryExtension(int id, const std::string& doc) {
        return {"ext:" + std::to_string(id) + ":add:" + doc + ".xml", [this, id, doc](Database& db) {
                    auto [data, size] = buffer("sbdv", doc);
                    return db.addExtension(&pool(), data, size, id);
                }};
    }
    Step xmlPatch(const std::string& doc) {
        return {"patch:" + doc + ".xml", [this, doc](Database& db) {
                    auto parsed = Document::fromFile(file(doc + ".xml"));
                    return db.patch(parsed->root());
                }};
    }
    Step binaryPatch(const std::string& doc) {
        return {"patch:" + doc + ".xml", [this, doc](Database& db) {
                    auto [data, size] = buffer("pbdv", doc);
                    const VOerrno result = db.patch(data, size);
                    pool().deallocate(data, size);
                    return result;
                }};
    }
    static Step collapse() {
        return {"collapse", [](Database& db) {
                    db.collapseExtensions();
                    return VO_EOK;
                }};
    }

    // Applies the steps and checks the database against the model after
    // each one; gives the final dump.
    std::string run(const std::vector<Step>& steps) {
        auto schema = Document::fromFile(file("schema.xml"));
        Database db(pool(), schema->root(), 0);
        std::string ops;
        for (const Step& step : steps) {
            EXPECT_EQ(step.apply(db), VO_EOK) << step.model;
            ops += " " + step.model;
            SCOPED_TRACE("after" + ops);
            bool ok = false;
            const std::string model = runScript("expect " + m_dir.path() + " " + std::to_string(m_seed) + ops, &ok);
            EXPECT_TRUE(ok);
            checkAgainstModel(db, model);
        }
        return dump(db);
    }

    TempDir m_dir;
    int m_seed = 0;
};

TEST_F(DatabaseOracleTest, XmlDocumentsMatchSQLite) {
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        generate(seed, seed == 3 ? 150 : 30);
        run({xmlPopulate(), xmlExtension(5, "ext5", Table::Add), xmlExtension(3, "ext3", Table::Replace),
             xmlPatch("patch"), collapse()});
    }
}

TEST_F(DatabaseOracleTest, BinaryBuffersMatchXmlAndSQLite) {
    for (int seed : {4, 5}) {
        SCOPED_TRACE(seed);
        generate(seed, 40);
        const std::string binary = run({binaryPopulate(), binaryExtension(5, "ext5"), binaryExtension(3, "ext3"),
                                        binaryPatch("patch"), collapse()});
        const std::string xml = run({xmlPopulate(), xmlExtension(5, "ext5", Table::Add),
                                     xmlExtension(3, "ext3", Table::Add), xmlPatch("patch"), collapse()});
        EXPECT_EQ(binary, xml);
    }
}

// String blocks arriving out of chain order: a binary extension after the
// run-time strings of an XML patch, a second binary patch, then more
// run-time strings.
TEST_F(DatabaseOracleTest, StringBlocksInAnyOrderKeepTheirTexts) {
    generate(6, 40);
    run({xmlPopulate(), xmlPatch("patch"), binaryExtension(5, "ext5"), binaryPatch("patch2"),
         xmlExtension(3, "ext3", Table::Replace), binaryPatch("patch"), collapse()});
    generate(7, 40);
    run({binaryPopulate(), binaryPatch("patch"), binaryPatch("patch2"), xmlExtension(3, "ext3", Table::Add),
         binaryExtension(5, "ext5"), xmlPatch("patch2")});
}

}  // namespace
