#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/PXMLParser.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

const std::string kDir = TZ_SOURCE_DIR "/tests/external/vorn/external/ZNDX/Core/";

class TextStream : public PStream {
public:
    explicit TextStream(std::string data = {}, const char* name = "xml.test")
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

// The database parsers made outside a load belong to.
PDatabase* g_scratch = nullptr;

const PDataType* typeNamed(const char* name) { return PDataType::getById(PDataType::getIdByName(name)); }

// What put writes for these values of the type.
std::string written(const char* type, const void* data, unsigned count, PResult expected = PRESULT_OK) {
    TextStream out;
    PXMLParser parser(out, *g_scratch);
    EXPECT_EQ(parser.put(typeNamed(type), data, count), expected) << type;
    out.flushPending();
    return out.m_data;
}

// get over bare text: the values of a content run.
PResult readBack(const std::string& text, const char* type, void* buffer, unsigned count) {
    TextStream in(text);
    PXMLParser parser(in, *g_scratch);
    return parser.get(typeNamed(type), buffer, count);
}

std::string nodeChain(unsigned depth) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\" ?>\n<ZNDXFILE version=\"1.0.0.0\" >\n"
                      "<ZNDXDATABASE >\n<LIBRARY type=\"NODE\" >\n";
    const std::string content = "<TRANSFORM >\n1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 </TRANSFORM>\n"
                                "<BOUNDINGBOX >\n0 0 0 0 0 0 </BOUNDINGBOX>\n";
    for (unsigned i = 0; i < depth; ++i) doc += "<NODE id=\"n" + std::to_string(i) + "\" >\n" + content;
    for (unsigned i = 0; i < depth; ++i) doc += "</NODE>\n";
    return doc + "</LIBRARY>\n</ZNDXDATABASE>\n</ZNDXFILE>\n";
}

class XmlFiles : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        bool ok = false;
        testsupport::RunCommand("python3 " + kDir + "zndx_binary.py fixtures " + mFolder, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(PLinkResolver::addDirectory("file:C:\\Game", false), PRESULT_OK);
        g_scratch = PLinkResolver::checkIfLoaded(PDatabase::create("scratch", nullptr, nullptr));
        ASSERT_NE(g_scratch, nullptr);
    }
    void TearDown() override {
        const unsigned internal = PDatabase::s_internalDatabase ? PDatabase::s_internalDatabase->getId() : 0;
        for (bool unloaded = true; unloaded;) {
            unloaded = false;
            for (unsigned id = PLinkResolver::getNextDatabaseID(0); id; id = PLinkResolver::getNextDatabaseID(id))
                if (id != internal && unload(id) == PRESULT_OK) unloaded = true;
        }
        EXPECT_EQ(PLinkResolver::removeDirectory("FILE:c:\\game"), PRESULT_OK);
        GameFolderTest::TearDown();
    }

    static PDatabase& load(const char* name) {
        unsigned id = 0;
        EXPECT_EQ(PLinkResolver::getDatabase(id, name, nullptr, true), PRESULT_OK) << name;
        return *PLinkResolver::checkIfLoaded(id);
    }
    static std::string save(PDatabase& database, bool binary) {
        TextStream out;
        EXPECT_EQ(database.save(out, binary), PRESULT_OK);
        EXPECT_TRUE(out.flushPending());
        return out.m_data;
    }
    // Loads the bytes as a database named `name`; null on failure (with the
    // result in *result).
    static PDatabase* loadBytes(const std::string& bytes, const char* name, PResult* result = nullptr) {
        TextStream stream(bytes, name);
        unsigned id = 0;
        const PResult loaded = PLinkResolver::getDatabase(id, stream);
        if (result) *result = loaded;
        // A database whose own links name missing objects stays loaded
        // with 5; any other failure leaves none.
        if (loaded != PRESULT_OK && loaded != PRESULT_INVALID_TYPE) {
            EXPECT_EQ(id, 0u) << loaded;
            return nullptr;
        }
        return PLinkResolver::checkIfLoaded(id);
    }
    static PResult loadResult(const std::string& bytes) {
        PResult result = PRESULT_OK;
        if (PDatabase* database = loadBytes(bytes, "damaged", &result)) {
            EXPECT_EQ(unload(database->getId()), PRESULT_OK);
        }
        return result;
    }
    // Binary and XML of the same database, and the binary of the XML read back.
    void expectBinaryXmlBinary(PDatabase& database, std::string* xml = nullptr) {
        const std::string binary = save(database, true);
        const std::string text = save(database, false);
        PDatabase* back = loadBytes(text, "xml_copy");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(save(*back, true), binary);
        EXPECT_EQ(unload(back->getId()), PRESULT_OK);
        if (xml) *xml = text;
    }
};

TEST_F(XmlFiles, OutsideFilesGoBinaryToXmlToBinaryByteForByteAndReadTheSameInXmlEtree) {
    PDatabase& a = load("a");
    load("c");
    load("car_low");
    load("rawfile");
    std::string xml;
    expectBinaryXmlBinary(a, &xml);
    EXPECT_EQ(xml.compare(0, 62, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\" ?>\n"), 0);
    Put("a.xml", xml);
    Put("a.bin", save(a, true));
    bool ok = false;
    testsupport::RunCommand("xmllint --noout " + Native("a.xml") + " 2>&1", &ok);
    EXPECT_TRUE(ok) << xml;
    const std::string tree = testsupport::RunCommand("python3 " + kDir + "zndx_xml.py tree " + Native("a.xml"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(tree, testsupport::RunCommand("python3 " + kDir + "zndx_binary.py dump " + Native("a.bin"), &ok));
}

TEST_F(XmlFiles, NodeTreesCamerasAndSkeletonsGoThroughXmlUnchanged) {
    using namespace Vectormath::Aos;
    PDatabase& source = *PLinkResolver::checkIfLoaded(PDatabase::create("nodes", nullptr, nullptr));
    auto make = [&](const PElement& element, const char* name) {
        PObject* object = source.createObject(element, name, nullptr);
        source.postCreateObject(*object);
        return object;
    };
    auto* root = static_cast<PRootNode*>(make(PRootNode::s_element, "root"));
    auto* camera = static_cast<PCameraNode*>(make(PCameraNode::s_element, "camera"));
    auto* joint = static_cast<PJointNode*>(make(PJointNode::s_element, "joint"));
    auto* leaf = static_cast<PNode*>(make(PNode::s_element, "leaf"));
    auto* skeleton = static_cast<PSkeleton*>(make(PSkeleton::s_element, "skeleton"));
    auto* data = static_cast<PBinaryObject*>(make(PBinaryObject::s_element, "data"));
    root->addChild(*camera);
    root->addChild(*joint);
    joint->addChild(*leaf);
    leaf->setNickname("left <&> hand");
    leaf->setStopTraversal(true);
    // Values "%.9e" must carry exactly: thirds, denormals, extremes, -0.
    leaf->setLocalMatrix(Matrix4::rotationZ(1.0f / 3.0f) * Matrix4::translation(Vector3(1e-40f, -0.0f, 3.4028235e38f)));
    leaf->setBoundingBox(Vector3(-1.17549435e-38f, 1e-45f, -3.0f / 7.0f), Vector3(4, 5, 6));
    camera->setOrthographicBounds(2, -2, -3, 3);
    skeleton->setMatrixCount(2);
    skeleton->getInverseBindMatrices()[1] = Matrix4::rotationZ(0.25f);
    static const unsigned char bytes[] = {0, 1, 0x7f, 0x80, 0xff, '"', '<'};
    void* copy = PMALLOC(sizeof bytes);
    std::memcpy(copy, bytes, sizeof bytes);
    data->setData(copy, sizeof bytes, true);
    ASSERT_EQ(root->addUserData(*skeleton, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(data->addUserData(*leaf, PLinkHandlerLinkResolver::s_singleton), PRESULT_OK);
    ASSERT_EQ(source.addSceneRoot(*root), PRESULT_OK);
    source.setLoaded();
    expectBinaryXmlBinary(source);
}

TEST_F(XmlFiles, FloatsReadBackBitIdentical) {
    std::mt19937 random(7);
    std::vector<std::uint32_t> bits = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x7F7FFFFFu,
                                       0xFF7FFFFFu, 0x7F800000u, 0xFF800000u, 0x3EAAAAABu, 0x3F800001u};
    while (bits.size() < 20000) {
        const std::uint32_t b = random();
        if ((b & 0x7F800000u) != 0x7F800000u) bits.push_back(b);
    }
    const std::string text = written("float", bits.data(), unsigned(bits.size()));
    // Eight values a line, each followed by one space.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::ptrdiff_t((bits.size() - 1) / 8));
    std::vector<std::uint32_t> back(bits.size());
    ASSERT_EQ(readBack(text, "float", back.data(), unsigned(back.size())), PRESULT_OK);
    EXPECT_EQ(back, bits);
}

TEST_F(XmlFiles, EveryDataKindWritesItsFormAndReadsBack) {
    const std::uint32_t uints[] = {0, 2147483648u, 0xFFFFFFFFu};
    EXPECT_EQ(written("uint", uints, 3), "0 -2147483648 -1 ");
    const std::int16_t shorts[] = {-1, 32767, -32768};
    EXPECT_EQ(written("short", shorts, 3), "-1 32767 -32768 ");
    const std::uint16_t ushorts[] = {65535, 0};
    EXPECT_EQ(written("ushort", ushorts, 2), "65535 0 ");
    const unsigned char uchars[] = {0xff, 0x0a, 0};
    EXPECT_EQ(written("uchar", uchars, 3), "ff a 0 ");
    const std::uint16_t halves[] = {0x7C00, 0xFC00, 0x3C00, 0x0001};
    EXPECT_EQ(written("half", halves, 4), "inf -inf 1.000000000e+00 5.960464478e-08 ");
    std::uint32_t uintBack[3];
    ASSERT_EQ(readBack("0 -2147483648 -1 ", "uint", uintBack, 3), PRESULT_OK);
    EXPECT_EQ(std::vector<std::uint32_t>(uintBack, uintBack + 3), std::vector<std::uint32_t>(uints, uints + 3));
    std::int16_t shortBack[3];
    ASSERT_EQ(readBack("-1 32767 -32768", "short", shortBack, 3), PRESULT_OK);
    EXPECT_EQ(std::memcmp(shortBack, shorts, sizeof shorts), 0);
    unsigned char ucharBack[3];
    ASSERT_EQ(readBack("FF a 0", "uchar", ucharBack, 3), PRESULT_OK);
    EXPECT_EQ(std::memcmp(ucharBack, uchars, 3), 0);
    std::uint16_t halfBack[5];
    ASSERT_EQ(readBack("inf -inf 1 7e4 nan", "half", halfBack, 5), PRESULT_OK);
    EXPECT_EQ(std::vector<std::uint16_t>(halfBack, halfBack + 5),
              (std::vector<std::uint16_t>{0x7C00, 0xFC00, 0x3C00, 0x7C00, 0x7C01}));
    // A value that is no number, a tag inside the run, a run cut short: 6,
    // with what was not read left zero.
    std::uint32_t partial[3] = {9, 9, 9};
    EXPECT_EQ(readBack("1 x 3", "int", partial, 3), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(readBack("1 2 </A>", "int", partial, 3), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(readBack("1 2", "int", partial, 3), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(partial[2], 0u);
    // No text form for this kind: not written, not read.
    EXPECT_EQ(written("hend3n", uints, 1, PRESULT_INVALID_TYPE), "");
    EXPECT_EQ(readBack("1", "hend3n", partial, 1), PRESULT_INVALID_TYPE);
}

TEST_F(XmlFiles, EveryHalfConvertsAsPythonStructDoes) {
    std::string floats(65536 * 4, '\0');
    for (unsigned h = 0; h < 65536; ++h) {
        const float value = PXMLParser::halfToFloat(std::uint16_t(h));
        std::memcpy(&floats[h * 4], &value, 4);
    }
    Put("halves", floats);
    bool ok = false;
    EXPECT_EQ(testsupport::RunCommand("python3 " + kDir + "zndx_xml.py halves " + Native("halves"), &ok), "");
    EXPECT_TRUE(ok);
    // Reading truncates: below the smallest half is zero, rounding never goes up.
    EXPECT_EQ(PXMLParser::floatToHalf(1e-9f), 0u);
    EXPECT_EQ(PXMLParser::floatToHalf(-1e-9f), 0x8000u);
    EXPECT_EQ(PXMLParser::floatToHalf(1.0009765f), 0x3C00u);
    EXPECT_EQ(PXMLParser::floatToHalf(5.9604645e-08f), 0x0001u);
    EXPECT_EQ(PXMLParser::floatToHalf(65504.0f), 0x7BFFu);
}

TEST_F(XmlFiles, CharDataIsBoundedByItsCountBothWays) {
    // No NUL within the count: only the count is written.
    const char unterminated[] = {'a', 'b', 'c', 'X', 'Y'};
    EXPECT_EQ(written("char", unterminated, 3), "\"abc\"");
    EXPECT_EQ(written("char", "ab\0cd", 5), "\"ab\"");
    EXPECT_EQ(written("char", "a\"b", 3, PRESULT_FORMAT_ERROR), "");
    char buffer[6];
    std::memset(buffer, 'Z', sizeof buffer);
    ASSERT_EQ(readBack("  \"ab\" ", "char", buffer, 6), PRESULT_OK);
    EXPECT_EQ(std::string(buffer, 6), std::string("ab\0\0\0\0", 6));
    EXPECT_EQ(readBack("\"abcdefg\"", "char", buffer, 6), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(readBack("\"abc", "char", buffer, 6), PRESULT_FORMAT_ERROR);
    EXPECT_EQ(readBack("abc\"", "char", buffer, 6), PRESULT_FORMAT_ERROR);
}

TEST_F(XmlFiles, TagsAttributesAndEmptyElementsAsTheTokenizerReadsThem) {
    const std::string doc =
        "\xEF\xBB\xBF<?xml version=\"1.0\" ?>\n<ZNDXFILE version=\"1.0.0.0\">"
        "<UNKNOWN a=\"<\"><BINARYOBJECT id=\"hidden\" /></UNKNOWN>"
        "<BINARYOBJECT\tid = \"x y\" binaryDataSize=\"0012\" />"
        "<USERDATA object=\"#b\"/><BINARYDATA>" + std::string(5000, 'f') + "</BINARYDATA></ZNDXFILE>";
    TextStream in(doc);
    PXMLParser parser(in, *g_scratch);
    ASSERT_EQ(parser.checkFormat(), PRESULT_OK);
    const char* text = nullptr;
    EXPECT_TRUE(parser.getString(PXMLParser::s_versionAttributeIndex, text));
    EXPECT_STREQ(text, "1.0.0.0");
    // The unregistered element goes with what it holds.
    ASSERT_TRUE(parser.processTag(true));
    ASSERT_EQ(parser.getCurrentElement(), &PBinaryObject::s_element);
    EXPECT_TRUE(parser.getString(PObject::s_objectIDAttributeIndex, text));
    EXPECT_STREQ(text, "x y");
    int size = 0;
    EXPECT_TRUE(parser.getInt(PBinaryObject::s_binaryDataSizeAttributeIndex, size));
    EXPECT_EQ(size, 12);
    ASSERT_TRUE(parser.processTag(true));
    EXPECT_EQ(parser.getCurrentElement(), &PElement::s_terminator);
    // "<NAME .../>" with no space is an empty element too.
    ASSERT_TRUE(parser.processTag(true));
    EXPECT_EQ(parser.getCurrentElement(), &PObject::s_userDataElement);
    EXPECT_FALSE(parser.getString(PObject::s_objectIDAttributeIndex, text));
    ASSERT_TRUE(parser.processTag(true));
    EXPECT_EQ(parser.getCurrentElement(), &PElement::s_terminator);
    // A token past the first buffer is read whole.
    ASSERT_TRUE(parser.processTag(true));
    ASSERT_TRUE(parser.processTag(true));
    EXPECT_EQ(parser.getCurrentElement(), nullptr);
    ASSERT_TRUE(parser.processTag(true));
    EXPECT_EQ(parser.getCurrentElement(), &PElement::s_terminator);
    ASSERT_TRUE(parser.processTag(false) == false);
    EXPECT_EQ(parser.getError(), PRESULT_OK);
}

TEST_F(XmlFiles, ValuesTheFormCannotHoldAreRefusedWhenWriting) {
    PDatabase& database = *PLinkResolver::checkIfLoaded(PDatabase::create("quotes", nullptr, nullptr));
    PObject* object = database.createObject(PBinaryObject::s_element, "say \"hi\"", nullptr);
    database.postCreateObject(*object);
    TextStream out;
    EXPECT_EQ(database.save(out, false), PRESULT_FORMAT_ERROR);
    TextStream direct;
    PXMLParser parser(direct, database);
    EXPECT_EQ(parser.putInt(PBinaryObject::s_binaryDataSizeAttributeIndex, 1), PRESULT_FORMAT_ERROR);  // no open tag
    ASSERT_EQ(parser.openOutput(0), PRESULT_OK);
    EXPECT_EQ(parser.putAttributeFn(int(PBinaryObject::s_binaryDataSizeAttributeIndex), PAttribute::PATTRIBUTE_INT,
                                    static_cast<const void*>(nullptr)),
              PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(parser.putString(PObject::s_objectIDAttributeIndex, std::string(4096, 'n').c_str()), PRESULT_BAD_DATA);
    EXPECT_EQ(parser.closeElement(), PRESULT_OK);
    EXPECT_EQ(parser.closeElement(), PRESULT_FORMAT_ERROR);  // no start tag left to close empty
}

TEST_F(XmlFiles, DamagedDocumentsGiveTheirErrorAndLeaveNothing) {
    const std::string head = "<?xml version=\"1.0\" ?>\n<ZNDXFILE version=\"1.0.0.0\" >\n<ZNDXDATABASE >\n";
    const std::string blob = "<LIBRARY type=\"BINARYOBJECT\" >\n<BINARYOBJECT binaryDataSize=\"3\" id=\"b\" >\n";
    const std::string tail = "</BINARYOBJECT>\n</LIBRARY>\n</ZNDXDATABASE>\n</ZNDXFILE>\n";
    struct Case {
        std::string document;
        PResult expected;
    } cases[] = {
        {head + blob + "<BINARYDATA >\n61 62 63 </BINARYDATA>\n" + tail, PRESULT_OK},
        {head + blob + "<BINARYDATA >\n61 62 </BINARYDATA>\n" + tail, PRESULT_FORMAT_ERROR},
        {head + blob + "<BINARYDATA >\n61 zz 63 </BINARYDATA>\n" + tail, PRESULT_FORMAT_ERROR},
        {head + blob + "<BINARYDATA >\n61 62 63 </BINARYDATA>\n", PRESULT_BAD_DATA},
        {head + "<LIBRARY type=\"BINARYOBJECT >\n</LIBRARY></ZNDXDATABASE></ZNDXFILE>", PRESULT_BAD_DATA},
        {head + "<LIBRARY type=\"BINARYOBJECT\" ", PRESULT_BAD_DATA},
        {head + "<LIBRARY type=\"" + std::string(2u << 20, 'x') + "\" ></LIBRARY></ZNDXDATABASE></ZNDXFILE>",
         PRESULT_FORMAT_ERROR},
        {head + "<LIBRARY type=x ></LIBRARY></ZNDXDATABASE></ZNDXFILE>", PRESULT_FORMAT_ERROR},
        {head + "</ZNDXDATABASE></ZNDXFILE></ZNDXFILE>", PRESULT_OK},
        {"<?xml version=\"1.0\" ?>\n<ZNDXFILE version=\"1.0.0.0\" ></ZNDXFILE></ZNDXFILE>", PRESULT_OK},
        {"<?xml version=\"1.0\" ?>\n<NOTZNDXFILE ></NOTZNDXFILE>", PRESULT_FORMAT_ERROR},
        {"<?xml version=\"1.0\" ?>\nZNDX", PRESULT_FORMAT_ERROR},
        {nodeChain(200), PRESULT_OK},
        {nodeChain(20000), PRESULT_FORMAT_ERROR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loadResult(c.document), c.expected) << c.document.substr(0, 400);
}

TEST_F(XmlFiles, CutDocumentsGive17AndFlippedOnesNeverCrash) {
    PDatabase& a = load("a");
    load("c");
    load("car_low");
    load("rawfile");
    const std::string xml = save(a, false);
    const std::size_t rootSeen = xml.find("ZNDXFILE") + 4;
    for (std::size_t length = 0; length + 1 < xml.size(); ++length) {
        const PResult result = loadResult(xml.substr(0, length));
        if (length >= rootSeen)
            EXPECT_EQ(result, PRESULT_BAD_DATA) << "cut at " << length;
        else
            EXPECT_NE(result, PRESULT_OK) << "cut at " << length;
    }
    for (std::size_t offset = 0; offset < xml.size(); ++offset) {
        for (const char flip : {'\xFF', '\x20', '\x02'}) {
            std::string flipped = xml;
            flipped[offset] = char(flipped[offset] ^ flip);
            loadResult(flipped);
        }
    }
}

}  // namespace
