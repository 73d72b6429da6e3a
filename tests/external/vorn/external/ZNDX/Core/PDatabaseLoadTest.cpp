#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "external/vorn/external/ZNDX/Core/PStreamTestSupport.h"

using namespace ZNDX;

namespace {

const std::string kScript = TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/zndx_binary.py";

// Reads what it was given; appends what is written.
class StringStream : public PStream {
public:
    explicit StringStream(std::string data = {}, const char* name = "memory.test")
        : PStream(name, "test:", 2048, 0), m_data(std::move(data)) {
        m_status = PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_position);
        std::memcpy(destination, m_data.data() + m_position, n);
        m_position += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        if (m_position + count > m_data.size()) {
            m_position = m_data.size();
            return false;
        }
        m_position += count;
        return true;
    }
    bool putInternal(const void* source, unsigned count) override {
        m_data.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::string m_data;
    std::size_t m_position = 0;
};

std::string hex(const std::string& bytes) {
    std::string out;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        out += digits;
    }
    return out;
}

std::string bytesOf(const PBinaryObject& object) {
    return std::string(static_cast<const char*>(object.getData()), object.getDataSize());
}

std::vector<std::string> namesIn(const PDatabase& database) {
    std::vector<std::string> names;
    for (unsigned row = 0; row < PDatabase::kRowCount; ++row)
        for (PNameEntry* entry = database.getRow(row).m_head; entry; entry = entry->next) names.push_back(entry->name);
    std::sort(names.begin(), names.end());
    return names;
}

// An object whose load asks to be dropped.
class DroppedObject : public PObject {
public:
    static PElement s_element;
    DroppedObject(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }
    PResult load(PParser& parser) override {
        const PResult result = PObject::load(parser);
        return result != PRESULT_OK ? result : PRESULT_DISCARD_OBJECT;
    }
};
PElement DroppedObject::s_element("DROPPEDOBJECT", &createInstance<DroppedObject>, &PObject::s_element, nullptr, 0, 0);

class DatabaseFiles : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        bool ok = false;
        testsupport::RunCommand("python3 " + kScript + " fixtures " + mFolder, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(PLinkResolver::addDirectory("file:C:\\Game", false), PRESULT_OK);
    }
    void TearDown() override {
        // Holders first: a database others depend on does not unload yet.
        const unsigned internal = PDatabase::s_internalDatabase ? PDatabase::s_internalDatabase->getId() : 0;
        for (bool unloaded = true; unloaded;) {
            unloaded = false;
            for (unsigned id = PLinkResolver::getNextDatabaseID(0); id; id = PLinkResolver::getNextDatabaseID(id))
                if (id != internal && unload(id) == PRESULT_OK) unloaded = true;
        }
        EXPECT_EQ(PLinkResolver::removeDirectory("FILE:c:\\game"), PRESULT_OK);
        EXPECT_EQ(PLinkResolver::countRequests(PLinkResolver::s_toResolveList), 0u);
        GameFolderTest::TearDown();
    }

    static PDatabase& load(const char* name) {
        unsigned id = 0;
        const PResult result = PLinkResolver::getDatabase(id, name, nullptr, true);
        EXPECT_EQ(result, PRESULT_OK) << name;
        PDatabase* database = PLinkResolver::checkIfLoaded(id);
        EXPECT_NE(database, nullptr) << name;
        return *database;
    }
    static PBinaryObject& blob(PDatabase& database, const char* name) {
        PObject* object = database.getObject(name);
        EXPECT_NE(object, nullptr) << name;
        EXPECT_TRUE(object && object->isType(PBinaryObject::s_element)) << name;
        return *static_cast<PBinaryObject*>(object);
    }
    static std::string save(PDatabase& database) {
        StringStream out;
        EXPECT_EQ(database.save(out, true), PRESULT_OK);
        EXPECT_TRUE(out.flushPending());
        return out.m_data;
    }
    // The load result of bytes given as a stream; a failed load leaves no
    // database behind, a successful one is unloaded.
    static PResult loadBytes(const std::string& bytes) {
        StringStream stream(bytes, "damaged");
        unsigned id = 0;
        const PResult result = PLinkResolver::getDatabase(id, stream);
        // A loaded database whose own links name missing objects stays
        // loaded with 5; any other failure leaves none.
        if (result == PRESULT_OK || result == PRESULT_INVALID_TYPE)
            EXPECT_EQ(unload(id), PRESULT_OK);
        else
            EXPECT_EQ(id, 0u) << result;
        unsigned left = 0;
        EXPECT_EQ(PLinkResolver::getDatabase(left, "damaged", nullptr, false), PRESULT_NOT_FOUND);
        return result;
    }
};

TEST_F(DatabaseFiles, AFileFromAnotherWriterLoadsToItsModelAndItsLinksComplete) {
    PDatabase& a = load("a");
    // MYSTERY is registered by nobody: it and every object under it are gone.
    EXPECT_EQ(namesIn(a), (std::vector<std::string>{"b", "body", "holder", "unnamedObject"}));
    EXPECT_EQ(bytesOf(blob(a, "b")), "hello");
    std::string pattern;
    for (int i = 0; i < 3 * 256; ++i) pattern += char(i & 0xFF);
    // "id" was listed under BINARYOBJECT, though declared on its base.
    EXPECT_EQ(bytesOf(blob(a, "body")), pattern);
    EXPECT_EQ(blob(a, "unnamedObject").getDataSize(), 0u);
    PBinaryObject& holder = blob(a, "holder");
    EXPECT_EQ(bytesOf(holder), "abc");
    unsigned remaining = 0;
    a.getRemainingLinkCount(remaining);
    EXPECT_EQ(remaining, 3u);  // c#b, car|car_low#body and rawfile wait for their databases

    PDatabase& c = load("c");
    PDatabase& carLow = load("car_low");
    PDatabase& raw = load("rawfile");
    a.getRemainingLinkCount(remaining);
    EXPECT_EQ(remaining, 0u);
    // A stream in no form is one binary object named "object".
    EXPECT_EQ(bytesOf(blob(raw, "object")), std::string("\x00\x01raw bytes, no form at all\xff", 28));
    std::vector<PObject*> userData;
    for (PObject* o = holder.getFirstUserData(); o; o = holder.getNextUserData(*o)) userData.push_back(o);
    const std::vector<PObject*> expected = {&blob(a, "b"), &blob(c, "b"), &blob(carLow, "body"), &blob(a, "body"),
                                            &blob(raw, "object")};
    EXPECT_EQ(userData, expected);
}

TEST_F(DatabaseFiles, SavedFilesReadInPythonAndLoadAndSaveAgainByteForByte) {
    PDatabase& a = load("a");
    load("c");
    load("car_low");
    load("rawfile");
    const std::string first = save(a);
    Put("saved", first);
    bool ok = false;
    const std::string dump = testsupport::RunCommand("python3 " + kScript + " dump " + Native("saved"), &ok);
    ASSERT_TRUE(ok);
    std::string pattern;
    for (int i = 0; i < 3 * 256; ++i) pattern += char(i & 0xFF);
    EXPECT_EQ(dump,
              "ZNDXDATABASE\n"
              " LIBRARY type='BINARYOBJECT'\n"
              "  BINARYOBJECT binaryDataSize=5 id='b'\n"
              "   BINARYDATA data=68656c6c6f\n"
              "  BINARYOBJECT binaryDataSize=768 id='body'\n"
              "   BINARYDATA data=" +
                  hex(pattern) +
                  "\n"
                  "  BINARYOBJECT binaryDataSize=3 id='holder'\n"
                  "   USERDATA object='#b'\n"
                  "   USERDATA object='c#b'\n"
                  "   USERDATA object='car_low#body'\n"
                  "   USERDATA object='#body'\n"
                  "   USERDATA object='rawfile#object'\n"
                  "   BINARYDATA data=616263\n"
                  "  BINARYOBJECT binaryDataSize=0 id='unnamedObject'\n"
                  "   BINARYDATA data=\n");

    StringStream again(first, "a2");
    unsigned id = 0;
    ASSERT_EQ(PLinkResolver::getDatabase(id, again), PRESULT_OK);
    PDatabase& a2 = *PLinkResolver::checkIfLoaded(id);
    EXPECT_EQ(namesIn(a2), namesIn(a));
    EXPECT_EQ(save(a2), first);
}

TEST_F(DatabaseFiles, AnEmptyDatabaseSavesItsElementAlone) {
    unsigned id = PDatabase::create("a2", nullptr, nullptr);
    PDatabase& empty = *PLinkResolver::checkIfLoaded(id);
    Put("saved", save(empty));
    bool ok = false;
    EXPECT_EQ(testsupport::RunCommand("python3 " + kScript + " dump " + Native("saved"), &ok), "ZNDXDATABASE\n");
}

TEST_F(DatabaseFiles, AGzipFileLoadsThroughTheInflateStream) {
    PDatabase& zipped = load("a.gz");
    EXPECT_EQ(bytesOf(blob(zipped, "b")), "hello");
    EXPECT_EQ(namesIn(zipped).size(), 4u);
}

TEST_F(DatabaseFiles, DamagedFilesGiveTheirErrorAndLeaveNothing) {
    for (const char* name : {"bad_17_attribute_count_overflows", "bad_17_attribute_id_past_count", "bad_17_block_past_node",
                             "bad_17_data_size_past_file", "bad_17_index_past_schema", "bad_17_index_zero",
                             "bad_17_length_past_file", "bad_17_name_1024", "bad_17_negative_data_size",
                             "bad_17_node_past_parent", "bad_17_node_size_3", "bad_17_string_4096",
                             "bad_6_no_data_element", "ok_plain", "ok_string_4095"}) {
        const std::string file(name);
        const PResult expected = file.rfind("ok_", 0) == 0 ? PRESULT_OK : PResult(std::stoul(file.substr(4)));
        EXPECT_EQ(loadBytes(Get(file)), expected) << name;
    }
    // A link to nothing saves as it was read.
    StringStream emptyLink(Get("ok_empty_link"), "a2");
    unsigned id = 0;
    ASSERT_EQ(PLinkResolver::getDatabase(id, emptyLink), PRESULT_OK);
    const std::string saved = save(*PLinkResolver::checkIfLoaded(id));
    Put("saved", saved);
    bool ok = false;
    EXPECT_NE(testsupport::RunCommand("python3 " + kScript + " dump " + Native("saved"), &ok).find("USERDATA object=0"),
              std::string::npos);
    EXPECT_EQ(unload(id), PRESULT_OK);
    StringStream reloaded(saved, "a2");
    ASSERT_EQ(PLinkResolver::getDatabase(id, reloaded), PRESULT_OK);
    EXPECT_EQ(save(*PLinkResolver::checkIfLoaded(id)), saved);
    // Recognition: too short, XML that names no form, a foreign form with
    // no loader; 8 bytes of anything are one binary object.
    EXPECT_EQ(loadBytes(std::string("ZNDX\0\0\0", 7)), PRESULT_NO_DATA);
    EXPECT_EQ(loadBytes("<?xml version=\"1.0\"?><A/>"), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(loadBytes("<?xml version=\"1.0\"?><COLLADA><ZNDX/></COLLADA>"), PRESULT_UNSUPPORTED);
    EXPECT_EQ(loadBytes("12345678"), PRESULT_OK);
}

TEST_F(DatabaseFiles, CutFilesNeverLoadAndFlippedOnesNeverCrash) {
    const std::string data = Get("a");
    for (std::size_t length = 0; length < data.size(); ++length)
        EXPECT_NE(loadBytes(data.substr(0, length)), PRESULT_OK) << "cut at " << length;
    // Every size field with its top bit flipped points past the file.
    std::istringstream sizes(Get("a.sizes"));
    unsigned sizeFields = 0;
    for (std::size_t offset; sizes >> offset; ++sizeFields) {
        std::string flipped = data;
        flipped[offset] = char(flipped[offset] ^ 0x80);
        EXPECT_NE(loadBytes(flipped), PRESULT_OK) << "size field at " << offset;
    }
    EXPECT_GT(sizeFields, 60u);
    // Any other byte may change only data; loading must stay sound.
    for (std::size_t offset = 0; offset < data.size(); ++offset) {
        std::string flipped = data;
        flipped[offset] = char(flipped[offset] ^ 0xFF);
        loadBytes(flipped);
    }
}

TEST_F(DatabaseFiles, NamesFromFilesNeverOpenProcessMemory) {
    static const char block[] = "12345678 raw bytes in process memory";
    const std::string name = "memory:/" + stream_test::MemoryName(block, sizeof block);
    unsigned id = 0;
    EXPECT_EQ(PLinkResolver::getDatabase(id, name.c_str(), nullptr, true), PRESULT_FILE_NOT_OPENED);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(PLinkResolver::addDirectory("memory:", true), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::getDatabase(id, stream_test::MemoryName(block, sizeof block).c_str(), nullptr, true),
              PRESULT_FILE_NOT_OPENED);
    EXPECT_EQ(PLinkResolver::removeDirectory("memory:"), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::removeDirectory("memory:"), PRESULT_INVALID_TYPE);
}

TEST_F(DatabaseFiles, FilesAreFoundInHighFoldersThenTheRequestersThenLowOnes) {
    for (const char* folder : {"hi", "own", "low", "sub"}) mkdir(Native(folder).c_str(), 0755);
    Put("own/x", "from own folder");
    Put("low/x", "from low folder");
    Put("sub/y", "in a sub-folder");
    ASSERT_EQ(PLinkResolver::addDirectory("file:C:\\Game\\low", false), PRESULT_OK);
    PDatabase& requester = *PLinkResolver::checkIfLoaded(PDatabase::create("requester", "file:C:\\Game\\own", nullptr));
    auto loadedFrom = [&](const char* name, PDatabase* by) {
        unsigned id = 0;
        const PResult result = PLinkResolver::getDatabase(id, name, by, true);
        if (result != PRESULT_OK) return "result " + std::to_string(result);
        const std::string text = bytesOf(blob(*PLinkResolver::checkIfLoaded(id), "object"));
        EXPECT_EQ(unload(id), PRESULT_OK);
        return text;
    };
    EXPECT_EQ(loadedFrom("x", &requester), "from own folder");
    EXPECT_EQ(loadedFrom("x", nullptr), "from low folder");
    Put("hi/x", "from high folder");
    ASSERT_EQ(PLinkResolver::addDirectory("file:C:\\Game\\hi", true), PRESULT_OK);
    EXPECT_EQ(loadedFrom("x", &requester), "from high folder");
    // A sub-directory joins each folder; a path with ':' is taken as it is.
    EXPECT_EQ(loadedFrom("sub/y", nullptr), "in a sub-folder");
    EXPECT_EQ(loadedFrom("file:C:\\Game\\own\\x", nullptr), "from own folder");
    EXPECT_EQ(loadedFrom("missing", &requester), "result 10");
    EXPECT_EQ(PLinkResolver::removeDirectory("file:C:\\Game\\hi"), PRESULT_OK);
    EXPECT_EQ(PLinkResolver::removeDirectory("file:C:\\Game\\low"), PRESULT_OK);
}

TEST_F(DatabaseFiles, ALinkCompletesIntoADatabaseLoadedWhileItsHolderIsReadLocked) {
    PDatabase& a = load("a");
    // The new dependency takes the holder's read lock count: a load on this
    // very thread must not wait on its own database.
    PDatabase* locked = PLinkResolver::readLock(a.getId(), false);
    ASSERT_EQ(locked, &a);
    PDatabase& c = load("c");
    EXPECT_EQ(blob(a, "holder").getNextUserData(blob(a, "b")), &blob(c, "b"));
    EXPECT_EQ(PLinkResolver::releaseReadLock(locked), PRESULT_OK);
    EXPECT_NE(PLinkResolver::writeLock(c.getId(), false), nullptr);  // no read lock left behind
    PLinkResolver::releaseWriteLock(&c);
}

TEST_F(DatabaseFiles, ThreadsLoadTheSameFilesAndTheirLinksComplete) {
    constexpr int kThreads = 6;
    std::vector<std::thread> threads;
    std::vector<PResult> results(kThreads * 4, PRESULT_FAILED);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] {
            const char* names[] = {"a", "c", "car_low", "rawfile"};
            for (int k = 0; k < 4; ++k) {
                const char* name = names[(t + k) % 4];
                unsigned id = 0;
                PResult result = PLinkResolver::getDatabase(id, name, nullptr, true);
                // Another thread created it first: wait for its load.
                if (result == PRESULT_ALREADY_EXISTS) result = PRESULT_OK;
                PDatabase* database = result == PRESULT_OK ? PLinkResolver::readLock(id, true) : nullptr;
                if (database) {
                    if (!database->getObject(std::strcmp(name, "rawfile") == 0 ? "object" : (std::strcmp(name, "car_low") == 0 ? "body" : "b")))
                        result = PRESULT_NOT_FOUND;
                    PLinkResolver::releaseReadLock(database);
                }
                results[t * 4 + k] = result;
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (PResult result : results) EXPECT_EQ(result, PRESULT_OK);
    unsigned id = 0;
    ASSERT_EQ(PLinkResolver::getDatabase(id, "a", nullptr, false), PRESULT_OK);
    unsigned remaining = 99;
    PLinkResolver::checkIfLoaded(id)->getRemainingLinkCount(remaining);
    EXPECT_EQ(remaining, 0u);
}

// Node trees, cameras and skeletons: saved with their subtrees, loaded
// back to the same model, and saved again to the same bytes.
TEST_F(DatabaseFiles, NodeTreesCamerasAndSkeletonsRoundTrip) {
    using namespace Vectormath::Aos;
    PDatabase& source = *PLinkResolver::checkIfLoaded(PDatabase::create("a2", nullptr, nullptr));
    auto make = [&](const PElement& element, const char* name) {
        PObject* object = source.createObject(element, name, nullptr);
        source.postCreateObject(*object);
        return object;
    };
    auto* root = static_cast<PRootNode*>(make(PRootNode::s_element, "root"));
    auto* first = static_cast<PNode*>(make(PNode::s_element, "first"));
    auto* camera = static_cast<PCameraNode*>(make(PCameraNode::s_element, "camera"));
    auto* joint = static_cast<PJointNode*>(make(PJointNode::s_element, "joint"));
    auto* leaf = static_cast<PNode*>(make(PNode::s_element, "leaf"));
    auto* skeleton = static_cast<PSkeleton*>(make(PSkeleton::s_element, "skeleton"));
    auto* data = static_cast<PBinaryObject*>(make(PBinaryObject::s_element, "data"));
    // Children are listed joint, camera, first (each added goes first).
    root->addChild(*first);
    root->addChild(*camera);
    root->addChild(*joint);
    joint->addChild(*leaf);
    first->setNickname("lefty");
    first->setStopTraversal(true);
    first->setLocalMatrix(Matrix4::translation(Vector3(1.5f, -2.0f, 3.25f)));
    leaf->setBoundingBox(Vector3(-1, -2, -3), Vector3(4, 5, 6));
    camera->setIsPerspective(false);
    camera->setOrthographicBounds(2, -2, -3, 3);
    camera->setNearPlane(0.5f);
    skeleton->setMatrixCount(2);
    skeleton->getInverseBindMatrices()[1] = Matrix4::rotationZ(0.25f);
    ASSERT_EQ(root->addUserData(*skeleton, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(data->addUserData(*leaf, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(source.addSceneRoot(*root), PRESULT_OK);
    source.setLoaded();

    const std::string saved = save(source);
    Put("nodes", saved);
    bool ok = false;
    const std::string dump = testsupport::RunCommand("python3 " + kScript + " dump " + Native("nodes"), &ok);
    ASSERT_TRUE(ok);
    // Only the subtree's shape is checked here: element lines, in order.
    std::string shape;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t end = line.find(' ', line.find_first_not_of(' '));
        const std::string head = line.substr(0, end);
        if (head.find("TRANSFORM") == std::string::npos && head.find("BOUNDINGBOX") == std::string::npos &&
            head.find("BINARYDATA") == std::string::npos && head.find("INVERSEBINDMATRIX") == std::string::npos)
            shape += head + "\n";
    }
    EXPECT_NE(shape.find("  ROOTNODE\n   USERDATA\n   NODE\n   CAMERANODE\n   JOINTNODE\n    NODE\n"),
              std::string::npos)
        << shape;
    EXPECT_NE(shape.find("  SKELETON\n"), std::string::npos) << shape;
    EXPECT_NE(shape.find("  BINARYOBJECT\n   USERDATA\n"), std::string::npos) << shape;

    StringStream again(saved, "nodes2");
    unsigned id = 0;
    ASSERT_EQ(PLinkResolver::getDatabase(id, again), PRESULT_OK);
    PDatabase& loaded = *PLinkResolver::checkIfLoaded(id);
    auto* root2 = static_cast<PRootNode*>(loaded.getObject("root"));
    ASSERT_NE(root2, nullptr);
    ASSERT_NE(loaded.getSceneRoots().getHead(), nullptr);
    EXPECT_EQ(static_cast<PSceneRootNode*>(loaded.getSceneRoots().getHead())->root, root2);
    std::string children;
    for (PNode* child : root2->getChildren()) children += std::string(child->getName()) + " ";
    EXPECT_EQ(children, "joint camera first ");
    auto* first2 = static_cast<PNode*>(loaded.getObject("first"));
    EXPECT_STREQ(first2->getNickname(), "lefty");
    EXPECT_TRUE(first2->getStopTraversal());
    EXPECT_FLOAT_EQ(first2->getLocalMatrix().getTranslation().getZ(), 3.25f);
    auto* leaf2 = static_cast<PNode*>(loaded.getObject("leaf"));
    EXPECT_EQ(leaf2->getParent(), loaded.getObject("joint"));
    EXPECT_FLOAT_EQ(leaf2->getBoundingBoxMax().getZ(), 6.0f);
    auto* camera2 = static_cast<PCameraNode*>(loaded.getObject("camera"));
    EXPECT_FALSE(camera2->isPerspective());
    EXPECT_FLOAT_EQ(camera2->getLeft(), -3.0f);
    EXPECT_FLOAT_EQ(camera2->getNearPlane(), 0.5f);
    auto* skeleton2 = static_cast<PSkeleton*>(loaded.getObject("skeleton"));
    ASSERT_EQ(skeleton2->getMatrixCount(), 2u);
    EXPECT_FLOAT_EQ(skeleton2->getInverseBindMatrices()[1].getElem(0, 1), std::sin(0.25f));
    EXPECT_EQ(root2->getFirstUserData(), skeleton2);
    EXPECT_EQ(blob(loaded, "data").getFirstUserData(), leaf2);
    EXPECT_EQ(save(loaded), saved);
}

TEST_F(DatabaseFiles, DroppedObjectsRootOrderAndLibrariesInRegistryOrder) {
    PDatabase& source = *PLinkResolver::checkIfLoaded(PDatabase::create("a2", nullptr, nullptr));
    for (const char* name : {"x", "y"}) source.postCreateObject(*source.createObject(PBinaryObject::s_element, name, nullptr));
    source.postCreateObject(*source.createObject(DroppedObject::s_element, "gone", nullptr));
    for (const char* name : {"r1", "r2"}) source.postCreateObject(*source.createObject(PRootNode::s_element, name, nullptr));
    source.addSceneRoot(*static_cast<PRootNode*>(source.getObject("r2")));
    source.addSceneRoot(*static_cast<PRootNode*>(source.getObject("r1")));
    const std::string saved = save(source);

    // One library per top-level type that has objects, in registry-list order.
    Put("saved", saved);
    bool ok = false;
    std::istringstream lines(testsupport::RunCommand("python3 " + kScript + " dump " + Native("saved"), &ok));
    std::string libraries, expected;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(" LIBRARY ", 0) == 0) libraries += line.substr(9) + " ";
    for (const PElement* type = PElement::s_first; type; type = type->getNext())
        if (type->getParent() == &PObject::s_element && type->getName() &&
            (type == &PBinaryObject::s_element || type == &DroppedObject::s_element || type == &PNode::s_element))
            expected += std::string("type='") + type->getName() + "' ";
    EXPECT_EQ(libraries, expected);

    StringStream again(saved, "nodes2");
    unsigned id = 0;
    ASSERT_EQ(PLinkResolver::getDatabase(id, again), PRESULT_OK);
    PDatabase& loaded = *PLinkResolver::checkIfLoaded(id);
    // The dropped object is gone; what came before and after it stays.
    EXPECT_EQ(namesIn(loaded), (std::vector<std::string>{"r1", "r2", "x", "y"}));
    std::string roots;
    for (PListNode* node = loaded.getSceneRoots().getHead(); node; node = node->next)
        roots += std::string(static_cast<PSceneRootNode*>(node)->root->getName()) + " ";
    EXPECT_EQ(roots, "r2 r1 ");
}

TEST_F(DatabaseFiles, ForeignXmlGoesToTheRegisteredLoaders) {
    static int calls = 0;
    static PResult answer = PRESULT_OK;
    PColladaLoaderRegister loader{nullptr, [](PStream&, PDatabase&) {
                                      ++calls;
                                      return answer;
                                  }};
    PColladaLoaderRegister::s_registeredLoader = &loader;
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\"?><COLLADA/> ZNDX later";
    EXPECT_EQ(loadBytes(text), PRESULT_OK);
    answer = PRESULT_FAILED;
    EXPECT_EQ(loadBytes(text), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(calls, 2);
    PColladaLoaderRegister::s_registeredLoader = nullptr;
}

TEST_F(DatabaseFiles, NodesCamerasAndSkeletonsFromAnotherWriterLoadToTheirModel) {
    PDatabase& nodes = load("nodes");
    auto* root = static_cast<PRootNode*>(nodes.getObject("root"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->isType(PRootNode::s_element));
    EXPECT_EQ(static_cast<PSceneRootNode*>(nodes.getSceneRoots().getHead())->root, root);
    EXPECT_STREQ(root->getNickname(), "top");
    EXPECT_FLOAT_EQ(root->getLocalMatrix().getTranslation().getY(), 2.0f);
    EXPECT_FLOAT_EQ(root->getBoundingBoxMin().getZ(), -3.0f);
    std::string children;
    for (PNode* child : root->getChildren()) children += std::string(child->getName()) + " ";
    EXPECT_EQ(children, "cam child1 ");  // each loaded child goes first
    auto* child = static_cast<PNode*>(nodes.getObject("child1"));
    EXPECT_TRUE(child->getStopTraversal());
    EXPECT_FLOAT_EQ(child->getLocalMatrix().getTranslation().getY(), 0.5f);
    auto* camera = static_cast<PCameraNode*>(nodes.getObject("cam"));
    ASSERT_TRUE(camera->isType(PCameraNode::s_element));
    EXPECT_TRUE(camera->isPerspective());
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 0.25f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 500.0f);
    EXPECT_FLOAT_EQ(camera->getFOV(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getAspect(), 1.5f);
    auto* skeleton = static_cast<PSkeleton*>(nodes.getObject("skel"));
    ASSERT_EQ(skeleton->getMatrixCount(), 2u);
    EXPECT_FLOAT_EQ(skeleton->getInverseBindMatrices()[0].getElem(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(skeleton->getInverseBindMatrices()[1].getTranslation().getZ(), 6.0f);
    EXPECT_EQ(namesIn(nodes), (std::vector<std::string>{"cam", "child1", "root", "skel"}));
}

TEST_F(DatabaseFiles, ALinkLoadsTheDatabaseItNamesFromTheHoldersFolder) {
    // Only the holder's folder has the files: no search folders.
    ASSERT_EQ(PLinkResolver::removeDirectory("file:C:\\Game"), PRESULT_OK);
    PDatabase& holderDb = *PLinkResolver::checkIfLoaded(PDatabase::create("a2", "file:C:\\Game", nullptr));
    PObject* holder = holderDb.createObject(PBinaryObject::s_element, "holder", nullptr);
    holderDb.postCreateObject(*holder);
    PObject* linked = nullptr;
    // "car" has no file; the second alternative loads.
    EXPECT_EQ(PLinkResolver::resolveLink(holder, "car|car_low#body", PLinkProxy<PObject>(&linked), false), PRESULT_OK);
    ASSERT_NE(linked, nullptr);
    EXPECT_STREQ(linked->getDatabase().getName(), "car_low");
    EXPECT_EQ(bytesOf(*static_cast<PBinaryObject*>(linked)), "low");
    EXPECT_EQ(PLinkResolver::releaseLink(holder, PLinkProxy<PObject>(&linked)), PRESULT_OK);
    // A link text naming process memory finds no database.
    static const char block[] = "12345678 raw bytes in process memory";
    const std::string text = "memory:/" + stream_test::MemoryName(block, sizeof block) + "#object";
    EXPECT_EQ(PLinkResolver::resolveLink(holder, text.c_str(), PLinkProxy<PObject>(&linked), false),
              PRESULT_NO_LINK_DATABASE);
    EXPECT_EQ(linked, nullptr);
    ASSERT_EQ(PLinkResolver::addDirectory("file:C:\\Game", false), PRESULT_OK);
}

}  // namespace
