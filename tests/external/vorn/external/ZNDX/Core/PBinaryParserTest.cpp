#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "ZNDX/Core/PBinaryObject.h"
#include "ZNDX/Core/PBinaryParser.h"
#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/ZNDXInit.h"

using namespace ZNDX;

namespace {

class BytesStream : public PStream {
public:
    explicit BytesStream(std::string data = {}) : PStream("bytes", "test:", 2048, 0), m_data(std::move(data)) {
        m_status = PRESULT_OK;
    }
    unsigned getInternal(void* destination, unsigned count) override {
        const std::size_t n = std::min<std::size_t>(count, m_data.size() - m_at);
        std::memcpy(destination, m_data.data() + m_at, n);
        m_at += n;
        return unsigned(n);
    }
    bool skipInternal(unsigned count) override {
        m_at = std::min(m_data.size(), m_at + count);
        return m_at < m_data.size();
    }
    bool putInternal(const void* source, unsigned count) override {
        m_data.append(static_cast<const char*>(source), count);
        return true;
    }
    bool closeInternal() override { return true; }
    bool isOpen() const override { return true; }
    bool open(const char*, const char*, bool) override { return true; }

    std::string m_data;
    std::size_t m_at = 0;
};

std::uint32_t word(const std::string& bytes, std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

std::string words(std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (std::uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
    return out;
}

// The writer's element numbers by name, and where its node tree starts.
struct Schema {
    std::map<std::string, std::uint32_t> index;
    std::size_t treeStart = 0;
};

Schema readSchema(const std::string& file) {
    Schema schema;
    std::size_t at = 16;
    for (std::uint32_t e = 0, count = word(file, 12); e < count; ++e) {
        const std::uint32_t length = word(file, at + 4);
        schema.index[file.substr(at + 8, length)] = word(file, at);
        at += 8 + length;
        const std::uint32_t attributes = word(file, at);
        at += 4;
        for (std::uint32_t a = 0; a < attributes; ++a) at += 8 + word(file, at + 4);
    }
    schema.treeStart = at;
    return schema;
}

class BinaryParser : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ZNDXInit(), PRESULT_OK);
        own = PDatabase::create("own_db", nullptr, nullptr);
        other = PDatabase::create("c", nullptr, nullptr);
        target = make(other, "b");
        local = make(own, "b");
    }
    void TearDown() override {
        unload(own);
        unload(other);
    }
    static PObject* make(unsigned id, const char* name) {
        PDatabase& database = *PLinkResolver::checkIfLoaded(id);
        PObject* object = database.createObject(PBinaryObject::s_element, name, nullptr);
        database.postCreateObject(*object);
        return object;
    }

    unsigned own = 0, other = 0;
    PObject* target = nullptr;
    PObject* local = nullptr;
};

TEST_F(BinaryParser, WritesEmptyElementsStringsAndLinksAtTheirSizes) {
    BytesStream out;
    PBinaryParser writer(out, *PLinkResolver::checkIfLoaded(own));
    for (int measuring = 1; measuring >= 0; --measuring) {
        ASSERT_EQ(writer.openOutput(measuring), PRESULT_OK);
        // An element with nothing; then one with an empty string; then links
        // to the database's own b and to b of database c.
        ASSERT_EQ(writer.openElement(PObject::s_userDataElement), PRESULT_OK);
        ASSERT_EQ(writer.closeElement(), PRESULT_OK);
        ASSERT_EQ(writer.openElement(PObject::s_userDataElement), PRESULT_OK);
        ASSERT_EQ(writer.putString(PObject::s_userDataObjectAttributeIndex, ""), PRESULT_OK);
        ASSERT_EQ(writer.closeElement(), PRESULT_OK);
        for (PObject* linked : {local, target}) {
            ASSERT_EQ(writer.openElement(PObject::s_userDataElement), PRESULT_OK);
            ASSERT_EQ(writer.putAttributeFn(int(PObject::s_userDataObjectAttributeIndex), PAttribute::PATTRIBUTE_LINK,
                                            PLinkProxy<PObject>(&linked)),
                      PRESULT_OK);
            ASSERT_EQ(writer.closeElement(), PRESULT_OK);
        }
        // Content closes the attribute block: no attribute may follow it.
        ASSERT_EQ(writer.openElement(PBinaryObject::s_binaryDataElement), PRESULT_OK);
        const unsigned char data[] = {1, 2, 3};
        ASSERT_EQ(writer.put(PDataType::getById(PDataType::getIdByName("uchar")), data, 3), PRESULT_OK);
        EXPECT_EQ(writer.putInt(PBinaryObject::s_binaryDataSizeAttributeIndex, 3), PRESULT_UNSUPPORTED);
        ASSERT_EQ(writer.closeElement(PBinaryObject::s_binaryDataElement), PRESULT_OK);
        ASSERT_EQ(writer.closeOutput(), PRESULT_OK);
    }
    ASSERT_TRUE(out.flushPending());
    const std::string& file = out.m_data;
    ASSERT_EQ(file.substr(0, 4), "ZNDX");
    EXPECT_EQ(word(file, 4), file.size() - 8);
    EXPECT_EQ(word(file, 8), PElement::s_curAttribID - 1);
    const Schema schema = readSchema(file);
    const std::uint32_t userData = schema.index.at("USERDATA"), binaryData = schema.index.at("BINARYDATA");
    const std::uint32_t object = PObject::s_userDataObjectAttributeIndex;
    const std::string expected = words({userData, 4, 0}) + words({userData, 4 + 12, 12, object, 4, 0}) +
                                 words({userData, 4 + 14, 14, object, 6, 2}) + "#b" +
                                 words({userData, 4 + 15, 15, object, 7, 3}) + "c#b" + words({binaryData, 7, 0}) +
                                 std::string("\1\2\3", 3);
    EXPECT_EQ(file.substr(schema.treeStart), expected);

    // Read back: each element without children ends at once.
    BytesStream in(file);
    PBinaryParser reader(in, *PLinkResolver::checkIfLoaded(own));
    ASSERT_EQ(reader.checkFormat(), PRESULT_OK);
    std::string walk;
    while (reader.processTag(true)) {
        const PElement* element = reader.getCurrentElement();
        walk += element == &PElement::s_terminator ? std::string("/") : std::string(element->getName()) + " ";
        const char* text = nullptr;
        if (element != &PElement::s_terminator && reader.getString(PObject::s_userDataObjectAttributeIndex, text))
            walk += std::string("'") + text + "' ";
        if (element == &PBinaryObject::s_binaryDataElement) {
            unsigned char bytes[3] = {};
            EXPECT_EQ(reader.get(PDataType::getById(PDataType::getIdByName("uchar")), bytes, 3), PRESULT_OK);
            EXPECT_EQ(bytes[2], 3);
        }
    }
    EXPECT_EQ(walk, "USERDATA /USERDATA '' /USERDATA '#b' /USERDATA 'c#b' /BINARYDATA /");
    EXPECT_EQ(reader.getError(), PRESULT_OK);
}

TEST_F(BinaryParser, UnwritableValuesWriteNothing) {
    BytesStream out;
    PBinaryParser writer(out, *PLinkResolver::checkIfLoaded(own));
    // The measuring pass takes the same checks as the writing one.
    ASSERT_EQ(writer.openOutput(1), PRESULT_OK);
    ASSERT_EQ(writer.openElement(PObject::s_userDataElement), PRESULT_OK);
    int value = 0;
    EXPECT_EQ(writer.putAttributeFn(1, PAttribute::PATTRIBUTE_STRING, static_cast<const void*>(nullptr)),
              PRESULT_INVALID_ARGUMENT);
    EXPECT_EQ(writer.putAttributeFn(1, PAttribute::PATTRIBUTE_LINK, &value), PRESULT_UNSUPPORTED);
    EXPECT_EQ(writer.putAttributeFn(1, PAttribute::PAttributeType(9), &value), PRESULT_UNSUPPORTED);
    const std::string longText(kPParserMaxStringLength + 1, 'x');
    EXPECT_EQ(writer.putString(1, longText.c_str()), PRESULT_BAD_DATA);
    // An element without a name is in no schema.
    PElement anonymous(&PObject::s_element);
    EXPECT_EQ(writer.openElement(anonymous), PRESULT_NOT_FOUND);
}

}  // namespace
