#include "database/GameDatabaseProcessor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DatabaseChecksumMonitor.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoGameResource.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "database/Database.h"
#include "database/RestrictionsManager.h"
#include "external/vorn_extensions/source/database/DatabaseTestSupport.h"

namespace {

using game::database::Database;
using namespace vorn;

// A package of any kind over a document or buffer the test keeps alive.
struct Package {
    Package(const std::string& type, const std::string& name, const std::string& data = "",
            const std::string& path = "")
        : m_path(path.c_str()), m_name(name.c_str()), m_text(data) {
        if (type == "xml") {
            EXPECT_EQ(m_factory.open(dbtest::pool(), m_text.data(), m_text.size()), VO_EOK) << name;
            m_package = std::make_unique<VoDataSetDataPackageXml>(&m_path, &m_name, &parameters, &m_factory);
        } else if (type == "binary") {
            m_buffer.data = static_cast<std::uint8_t*>(dbtest::pool().allocate(m_text.size() + 1, 8));
            std::memcpy(m_buffer.data, m_text.data(), m_text.size());
            m_buffer.size = m_size = m_text.size();
            m_package = std::make_unique<VoDataSetDataPackageBinary>(&m_path, &m_name, &parameters, &m_buffer, &m_size,
                                                                     nullptr, &dbtest::pool());
        } else if (type == "dataset") {
            m_package = std::make_unique<VoDataSetDataPackageDataSet>(&m_path, &m_name, &parameters);
        } else if (type == "call") {
            m_package = std::make_unique<VoDataSetDataPackageCall>(&m_path, &m_name, &parameters);
        } else {
            m_package = std::make_unique<VoDataSetDataPackageError>(&m_path, &m_name, &parameters);
        }
    }
    ~Package() {
        // Whatever the processor left with the package goes back, as the
        // element would do.
        if (m_buffer.data) dbtest::pool().deallocate(m_buffer.data);
    }
    VoIDataSetDataPackage& operator*() { return *m_package; }
    const char* name() const { return m_name.c_str(); }

    VoDataSetParameterMap parameters{dbtest::pool(), 8, 64, 1.0f, false};

private:
    VoStringStatic<260u> m_path;
    VoStringStatic<256u> m_name;
    std::string m_text;
    VoXmlTreeFactory m_factory;
    VoBuffer m_buffer;
    std::uint64_t m_size = 0;
    std::unique_ptr<VoIDataSetDataPackage> m_package;
};

struct Listener : game::database::DatabaseListener {
    void databasePopulated(vorn::database::Database* database) override {
        ++populated;
        last = database;
    }
    void databaseUninitialised() override { ++uninitialised; }
    const char* getDatabaseListenerName() const override { return "test"; }
    int populated = 0;
    int uninitialised = 0;
    vorn::database::Database* last = nullptr;
};

class GameDatabaseProcessorTest : public dbtest::DatabaseTest {
protected:
    GameDatabaseProcessorTest() {
        char pattern[] = "/tmp/gamedb_XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    ~GameDatabaseProcessorTest() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

public:
    std::string file(const std::string& name) const { return dbtest::readFile(m_dir + "/" + name); }

protected:
    void generate(int seed, int rows) {
        bool ok = false;
        dbtest::runScript("gen " + m_dir + " " + std::to_string(seed) + " " + std::to_string(rows), &ok);
        ASSERT_TRUE(ok);
        for (const char* doc : {"data", "ext5"}) {
            dbtest::runScript("sbdv " + m_dir + "/schema.xml " + m_dir + "/" + doc + ".xml " + m_dir + "/" + doc +
                                  ".sbdv",
                              &ok);
            ASSERT_TRUE(ok);
        }
        dbtest::runScript("pbdv " + m_dir + "/schema.xml " + m_dir + "/patch.xml " + m_dir + "/patch.pbdv", &ok);
        ASSERT_TRUE(ok);
    }
    // The tables of Python's reading after the operations, in the dump's form.
    std::string model(const std::string& ops) {
        bool ok = false;
        const std::string out = dbtest::runScript("expect " + m_dir + " 1 " + ops, &ok);
        EXPECT_TRUE(ok);
        std::istringstream lines(out);
        std::string line, tables;
        while (std::getline(lines, line))
            if (line.rfind("T ", 0) == 0 || line.rfind("R ", 0) == 0) tables += line + "\n";
        return tables;
    }

    VoGameResource resource{dbtest::pool()};
    std::string m_dir;
};

const char kDynamicSchema[] = "<dynamic_schema/>";
const char kQueries[] = "<queries/>";

// The packages of one full load, in the order a data set lists them.
std::vector<std::unique_ptr<Package>> fullLoad(const GameDatabaseProcessorTest& t, bool binary,
                                               std::string (GameDatabaseProcessorTest::*read)(const std::string&) const) {
    std::vector<std::unique_ptr<Package>> packages;
    auto add = [&](const std::string& type, const std::string& name, const std::string& data) {
        packages.push_back(std::make_unique<Package>(type, name, data));
    };
    add("xml", "schema", (t.*read)("schema.xml"));
    add(binary ? "binary" : "xml", "database", (t.*read)(binary ? "data.sbdv" : "data.xml"));
    add("xml", "dynamic_schema", kDynamicSchema);
    add("xml", "queries", kQueries);
    add(binary ? "binary" : "xml", "dlc_5", (t.*read)(binary ? "ext5.sbdv" : "ext5.xml"));
    add("dataset", "dlc", "");
    add(binary ? "binary" : "xml", "patch,waitForDLC", (t.*read)(binary ? "patch.pbdv" : "patch.xml"));
    add("call", "patch,waitForDLC", "");
    add("dataset", "patch", "");
    return packages;
}

TEST_F(GameDatabaseProcessorTest, PublishedTablesAgreeWithPythonsReadingInAnyPackageOrder) {
    generate(1, 40);
    const std::string expected = model("populate:data.xml ext:5:add:ext5.xml patch:patch.xml collapse");
    for (bool binary : {false, true}) {
        for (unsigned shuffle = 0; shuffle < 4; ++shuffle) {
            SCOPED_TRACE(testing::Message() << (binary ? "binary" : "xml") << " order " << shuffle);
            game::DatabaseChecksumMonitor monitor(dbtest::pool(), nullptr, nullptr);
            Database processor(dbtest::pool(), &monitor, resource);
            auto packages = fullLoad(*this, binary, &GameDatabaseProcessorTest::file);
            std::vector<Package*> pending;
            for (auto& p : packages) pending.push_back(p.get());
            if (shuffle != 0) std::shuffle(pending.begin(), pending.end(), std::mt19937(shuffle));

            // The pipeline: a package answering "not yet" is asked again
            // later, and a nested data set ("dlc", "patch") is reported only
            // once every package of its own has been taken.
            auto nestedOpen = [&pending](const Package* set) {
                if (std::strcmp((**const_cast<Package*>(set)).getTypeId(), "dataset") != 0) return false;
                const std::string prefix = std::strcmp(set->name(), "dlc") == 0 ? "dlc_" : "patch,";
                for (const Package* p : pending)
                    if (std::string(p->name()).rfind(prefix, 0) == 0 &&
                        std::strcmp((**const_cast<Package*>(p)).getTypeId(), "dataset") != 0)
                        return true;
                return false;
            };
            int rounds = 0;
            bool sawNotYet = false;
            while (!pending.empty() && rounds++ < 20) {
                std::vector<Package*> later;
                for (Package* p : pending) {
                    if (nestedOpen(p)) {
                        later.push_back(p);
                        continue;
                    }
                    const VOerrno result = processor.process(**p);
                    if (result == VO_EINPROGRESS) {
                        later.push_back(p);
                        sawNotYet = true;
                    } else {
                        EXPECT_EQ(result, VO_EOK) << p->name();
                    }
                }
                pending.swap(later);
            }
            ASSERT_TRUE(pending.empty()) << "stuck at " << pending.front()->name();
            if (shuffle != 0) EXPECT_TRUE(sawNotYet);
            ASSERT_TRUE(processor.hasDLCAndPatchBeenProcessed());

            processor.markDatabaseAsPopulated();
            ASSERT_TRUE(processor.isMarkedPopulated());
            EXPECT_EQ(resource.get<vorn::database::Database>(), processor.getDatabase());
            EXPECT_EQ(resource.get<vorn::database::RestrictionsManager>(),
                      &processor.getDatabase()->getRestrictionsManager());
            // The checksums watch the base buffer and the extension layer.
            EXPECT_TRUE(monitor.isMonitoring(processor.getDatabase()->getMainBlock().id));
            EXPECT_TRUE(monitor.isMonitoring(5));
            EXPECT_EQ(monitor.getWatchCount(), 2);
            const std::string actual = dbtest::dump(*processor.getDatabase());
            const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
            EXPECT_TRUE(actual == expected) << "first difference at: "
                                            << actual.substr(diff.first - actual.begin(), 120) << "\n  model: "
                                            << expected.substr(diff.second - expected.begin(), 120);
            processor.uninitialise();
            EXPECT_EQ(monitor.getWatchCount(), 0);
        }
    }
}

TEST_F(GameDatabaseProcessorTest, PackagesBeforeTheirPrerequisitesWaitAndChangeNothing) {
    generate(2, 10);
    Database processor(dbtest::pool(), nullptr, resource);
    Package binaryDatabase("binary", "database", file("data.sbdv"));
    EXPECT_EQ(processor.process(*binaryDatabase), VO_EINPROGRESS) << "no schema yet";
    EXPECT_EQ(processor.getDatabase(), nullptr);

    Package schema("xml", "schema", file("schema.xml"));
    ASSERT_EQ(processor.process(*schema), VO_EOK);
    Package dynamicSchema("xml", "dynamic_schema", kDynamicSchema);
    Package queries("xml", "queries", kQueries);
    Package patch("xml", "patch", file("patch.xml"));
    Package waiting("xml", "patch,waitForDLC", file("patch.xml"));
    Package call("call", "patch,waitForDLC");
    Package otherCall("call", "patch,waitForDLCs");
    for (Package* p : {&dynamicSchema, &queries, &patch, &waiting})
        EXPECT_EQ(processor.process(**p), VO_EINPROGRESS) << p->name() << " before the base data";
    EXPECT_EQ(processor.process(*call), VO_EINPROGRESS);
    EXPECT_EQ(processor.process(*otherCall), VO_EOK) << "only exactly \",waitForDLC\" waits";

    ASSERT_EQ(processor.process(*binaryDatabase), VO_EOK);
    EXPECT_TRUE(processor.isPopulated());
    EXPECT_EQ(processor.process(*queries), VO_EINPROGRESS) << "before the dynamic schema";
    EXPECT_EQ(processor.process(*waiting), VO_EINPROGRESS) << "before the dlc data set";
    EXPECT_EQ(processor.process(*patch), VO_EOK) << "a plain patch goes in at once";

    // Publication needs all four flags; nothing is published before.
    processor.markDatabaseAsPopulated();
    EXPECT_FALSE(processor.isMarkedPopulated());
    EXPECT_EQ(resource.get<vorn::database::Database>(), nullptr);
}

TEST_F(GameDatabaseProcessorTest, RefusedPackagesAnswerAsDocumentedAndLeaveEverythingAsItWas) {
    generate(3, 10);
    Database processor(dbtest::pool(), nullptr, resource);
    Package schema("xml", "schema", file("schema.xml"));
    ASSERT_EQ(processor.process(*schema), VO_EOK);
    vorn::database::Database* engine = processor.getDatabase();
    ASSERT_NE(engine, nullptr);

    struct Case {
        const char* type;
        const char* name;
        VOerrno result;
        bool recorded;
    };
    const Case cases[] = {
        {"xml", "schema", VO_EDOOFUS, true},      {"xml", "SCHEMA", VO_EDOOFUS, true},
        {"error", "database", VO_EPERM, true},    {"dataset", "music", VO_EPERM, true},
        {"xml", "unknown_name", VO_EOK, false},   {"binary", "unknown_name", VO_EOK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.name);
        Package p(c.type, c.name, std::string(c.type) == "xml" ? file("schema.xml") : "x");
        VoErrnoCatch caught;
        caught.m_errno = VO_EOK;
        EXPECT_EQ(processor.process(*p), c.result);
        EXPECT_EQ(caught.m_errno, c.recorded ? c.result : VO_EOK);
        EXPECT_EQ(processor.getDatabase(), engine);
        EXPECT_FALSE(processor.isPopulated());
        EXPECT_FALSE(processor.isDLCProcessed());
        EXPECT_FALSE(processor.isPatchProcessed());
    }

    // A base populate that fails leaves every later package waiting.
    Package broken("binary", "database", "not a table buffer");
    EXPECT_EQ(processor.process(*broken), VO_EDOOFUS);
    EXPECT_FALSE(processor.isPopulated());
    Package patch("xml", "patch", file("patch.xml"));
    EXPECT_EQ(processor.process(*patch), VO_EINPROGRESS);
}

// A schema with the packages table the extension rows are read from.
const char kPackagesSchema[] = R"(<schema>
  <schemaVersion version="3"/>
  <table name="packages">
    <field name="id"/>
    <field name="extension_id" type="int"/>
    <field name="skip_database_processing" type="bool"/>
  </table>
  <table name="Car">
    <field name="id" type="int"/>
    <field name="name" type="string"/>
  </table>
</schema>)";

std::string packagesData() {
    return dbtest::document(
        "<packages><id>1</id><extension_id>7</extension_id><skip_database_processing>true</skip_database_processing></packages>"
        "<packages><id>2</id><extension_id>16</extension_id><skip_database_processing>false</skip_database_processing></packages>"
        "<Car><id>1</id><name>base</name></Car>");
}

std::string extensionData(int carId) {
    return dbtest::document("<Car><id>" + std::to_string(carId) + "</id><name>ext</name></Car>", "extension");
}

// Loads the packages schema and data and publishes the database.
void publish(Database& processor) {
    Package schema("xml", "schema", kPackagesSchema);
    Package data("xml", "database", packagesData());
    Package dynamicSchema("xml", "dynamic_schema", kDynamicSchema);
    Package dlc("dataset", "dlc");
    Package patch("dataset", "patch");
    for (Package* p : {&schema, &data, &dynamicSchema, &dlc, &patch}) ASSERT_EQ(processor.process(**p), VO_EOK);
}

TEST_F(GameDatabaseProcessorTest, ExtensionIdsReadInAnyBaseAndSkippedExtensionsAddNothing) {
    Database processor(dbtest::pool(), nullptr, resource);
    publish(processor);
    vorn::database::Database& engine = *processor.getDatabase();
    const std::uint64_t carsBefore = engine.getTable("Car")->getNumItems();

    Package skipped("xml", "dlc_7", extensionData(70));
    EXPECT_EQ(processor.process(*skipped), VO_EOK);
    EXPECT_FALSE(engine.hasExtension(7));
    Package skippedBinary("binary", "dlc_7", "never read");
    EXPECT_EQ(processor.process(*skippedBinary), VO_EOK);
    EXPECT_FALSE(engine.hasExtension(7));

    Package hex("xml", "dlc_0x10", extensionData(160));
    Package octal("xml", "dlc_010", extensionData(80));
    EXPECT_EQ(processor.process(*hex), VO_EOK);
    EXPECT_EQ(processor.process(*octal), VO_EOK);
    EXPECT_TRUE(engine.hasExtension(16));
    EXPECT_TRUE(engine.hasExtension(8));
    EXPECT_EQ(engine.getTable("Car")->getNumItems(), carsBefore + 2);
}

TEST_F(GameDatabaseProcessorTest, RestrictionFilesNeedThePublicationAndAKnownExtension) {
    Database processor(dbtest::pool(), nullptr, resource);
    publish(processor);
    Package dlc16("xml", "dlc_16", extensionData(160));
    ASSERT_EQ(processor.process(*dlc16), VO_EOK);
    vorn::database::RestrictionsManager& restrictions = processor.getDatabase()->getRestrictionsManager();

    Package base("xml", "base_restrictions", "<restrictions/>");
    Package early("xml", "restrictions_cars", "<restrictions/>", "data/restrictions_16.xml");
    EXPECT_EQ(processor.process(*base), VO_EINPROGRESS) << "before publication";
    processor.markDatabaseAsPopulated();
    ASSERT_TRUE(processor.isMarkedPopulated());
    EXPECT_EQ(processor.process(*early), VO_EINPROGRESS) << "before the base restrictions";
    ASSERT_EQ(processor.process(*base), VO_EOK);
    EXPECT_EQ(restrictions.getGroupFileCount(0), 1u);

    struct Case {
        const char* name;
        const char* path;
        unsigned group;     // where the file lands; ~0u: skipped
        bool invalidPath;   // VO_EINVAL recorded
    };
    const Case cases[] = {
        {"restrictions_cars", "data/dlc/restrictions_16.xml", 3, false},
        {"restrictions_cars", "data/restrictions_v2_7.xml", 3, false},   // extension 7 is marked skip
        {"restrictions_cars", "data/restrictions_12.xml", ~0u, false},   // neither loaded nor skip
        {"restrictions_tracks", "data/restrictions_16.xml", 0, false},   // no such parameter
        {"restrictions", "data/restrictions_16.xml", 0, false},          // too short for a key
        {"restrictions_", "data/restrictions_16.xml", 0, false},
        {"restrictions_cars", "data/restrictions_16", ~0u, true},        // no '.'
        {"restrictions_cars", "data/restrictions16.xml", ~0u, true},     // no '_'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.path);
        Package p("xml", c.name, "<restrictions/>", c.path);
        p.parameters.insert({VoStringStatic<32u>("cars"), 3ul});
        p.parameters.insert({VoStringStatic<32u>(""), 9ul});
        const std::uint32_t before = restrictions.getFileCount();
        const std::uint32_t inGroup = c.group == ~0u ? 0 : restrictions.getGroupFileCount(c.group);
        VoErrnoCatch caught;
        caught.m_errno = VO_EOK;
        EXPECT_EQ(processor.process(*p), VO_EOK);
        EXPECT_EQ(caught.m_errno, c.invalidPath ? VO_EINVAL : VO_EOK);
        if (c.group == ~0u) {
            EXPECT_EQ(restrictions.getFileCount(), before) << "skipped";
        } else {
            EXPECT_EQ(restrictions.getFileCount(), before + 1);
            EXPECT_EQ(restrictions.getGroupFileCount(c.group), inGroup + 1);
        }
    }
}

TEST_F(GameDatabaseProcessorTest, PublicationAndWithdrawalReachListenersMonitorAndResource) {
    game::DatabaseChecksumMonitor monitor(dbtest::pool(), nullptr, nullptr);
    Database processor(dbtest::pool(), &monitor, resource);
    Listener early, late;
    ASSERT_TRUE(processor.addListener(&early));
    EXPECT_FALSE(processor.addListener(&early)) << "once only";

    processor.uninitialise();
    EXPECT_EQ(early.uninitialised, 0) << "never published: nothing to withdraw";

    publish(processor);
    processor.markDatabaseAsPopulated();
    processor.markDatabaseAsPopulated();
    EXPECT_TRUE(processor.isMarkedPopulated());
    EXPECT_EQ(early.populated, 0) << "publication itself tells no listener";
    EXPECT_EQ(monitor.getWatchCount(), 1);
    ASSERT_TRUE(processor.addListener(&late));
    EXPECT_EQ(late.populated, 1) << "told at once after publication";
    processor.notifyListenersDatabasePopulated();
    EXPECT_EQ(early.populated, 1);
    EXPECT_EQ(early.last, processor.getDatabase());

    vorn::database::Database* engine = processor.getDatabase();
    processor.uninitialise();
    EXPECT_EQ(early.uninitialised, 1);
    EXPECT_EQ(late.uninitialised, 1);
    EXPECT_FALSE(processor.hasDLCAndPatchBeenProcessed());
    EXPECT_FALSE(processor.isPopulated());
    EXPECT_EQ(resource.get<vorn::database::Database>(), nullptr);
    EXPECT_EQ(monitor.getWatchCount(), 0);
    EXPECT_EQ(processor.getDatabase(), engine) << "the engine database stays for the next load";

    // The next load starts with the base data, not a schema.
    Package data("xml", "database", packagesData());
    EXPECT_EQ(processor.process(*data), VO_EOK);
    processor.removeListener(&early);
    processor.restrictionsWillBeReloaded();
    EXPECT_EQ(early.uninitialised, 1);
    EXPECT_EQ(late.uninitialised, 2);
}

}  // namespace
