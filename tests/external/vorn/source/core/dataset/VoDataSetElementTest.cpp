// Attribute mapping, token substitution, the enabled and parameter parsers,
// the element factory and the trackers, read through the engine's own xml
// reader over small documents.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/dataset/VoIDataSetElement.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

using namespace vorn;

namespace {

// A reader standing on the root element of `text`.
struct ElementReader {
    ElementReader(VoIAllocPool& pool, const std::string& document)
        : text(document), stream(text.data(), text.size()), reader(stream, pool, 768) {
        result = reader.documentBegin();
        if (result == VO_EOK) result = reader.nodeFind(node, VoXmlNodeType::Element);
    }
    std::string text;
    VoStreamMemoryRO stream;
    VoXmlTextOrBinaryReader reader;
    VoXmlNode node;
    VOerrno result = VO_EOK;
};

struct Maps : ::testing::Test {
    test::FailingPool pool;
    VoDataSetTokenMap tokens{pool, 8, 65535, 4.0f, true};
    VoDataSetParameterMap parent{pool, 8, 65535, 4.0f, true};
    void token(const char* name, const char* value) {
        ASSERT_EQ(tokens.insert({VoStringStatic<32u>(name), VoStringStatic<32u>(value)}), VO_EOK);
    }
};

}  // namespace

TEST_F(Maps, TokensAreSubstitutedIntoAttributeValues) {
    token("track", "monaco");
    token("empty", "");
    struct Case {
        const char* value;
        VOerrno result;
        const char* out;
    } cases[] = {
        {"%track%/a.xml", VO_EOK, "monaco/a.xml"},
        {"x%track%%track%y", VO_EOK, "xmonacomonacoy"},
        {"100%", VO_EOK, "100"},             // a token never closed is dropped
        {"a%empty%b", VO_EOK, "ab"},
        {"%nope%", VO_EIO, ""},               // unknown token
        {"%Track%", VO_EIO, ""},              // names are case-sensitive
        {"no tokens", VO_EOK, "no tokens"},
    };
    for (const Case& c : cases) {
        char out[VoDataSetElementAttributeMap::kValueCapacity];
        EXPECT_EQ(VoDataSetElementAttributeMap::substitute(c.value, &tokens, out), c.result) << c.value;
        if (c.result == VO_EOK) {
            EXPECT_STREQ(out, c.out) << c.value;
        }
    }
    char out[VoDataSetElementAttributeMap::kValueCapacity];
    EXPECT_EQ(VoDataSetElementAttributeMap::substitute("%track%", nullptr, out), VO_EIO) << "no token map";
    VoDataSetTokenMap none(pool, 8, 65535, 4.0f, true);
    EXPECT_EQ(VoDataSetElementAttributeMap::substitute("%track%", &none, out), VO_EIO) << "an empty map";

    // 255 characters fit; one more, from the text or from a token, does not.
    const std::string fits(255, 'a');
    EXPECT_EQ(VoDataSetElementAttributeMap::substitute(fits.c_str(), &tokens, out), VO_EOK);
    EXPECT_EQ(std::string(out), fits);
    EXPECT_EQ(VoDataSetElementAttributeMap::substitute((fits + "b").c_str(), &tokens, out), VO_ERANGE);
    EXPECT_EQ(VoDataSetElementAttributeMap::substitute((std::string(250, 'a') + "%track%").c_str(), &tokens, out),
              VO_ERANGE);
}

TEST_F(Maps, SlotsAreFilledByNameAndType) {
    ElementReader read(pool,
                       "<e i='-0x10' u='4294967295' f='1.5' d='2.25' b1='YES' b2='0' s='%t%' l='0x20' extra='x'"
                       " s2='one' s2='two'/>");
    ASSERT_EQ(read.result, VO_EOK);
    token("t", "tok");
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float f = 0;
    double d = 0;
    bool b1 = false, b2 = true;
    char s[8] = {}, s2[8] = {};
    std::uint64_t l = 0;
    VoDataSetElementAttributeMap map(read.reader, &tokens);
    map.declare(VoDataSetElementAttributeMap::Int32, "i", &i, 0, true);
    map.declare(VoDataSetElementAttributeMap::Uint32, "u", &u, 0, false);
    map.declare(VoDataSetElementAttributeMap::Float, "f", &f, 0, false);
    map.declare(VoDataSetElementAttributeMap::Double, "d", &d, 0, false);
    map.declare(VoDataSetElementAttributeMap::Bool, "b1", &b1, 0, false);
    map.declare(VoDataSetElementAttributeMap::Bool, "b2", &b2, 0, false);
    map.declare(VoDataSetElementAttributeMap::String, "s", s, sizeof(s), false);
    map.declare(VoDataSetElementAttributeMap::Ulong, "l", &l, 0, false);
    map.declare(VoDataSetElementAttributeMap::String, "s2", s2, sizeof(s2), false);
    map.declare(VoDataSetElementAttributeMap::String, "missing", s2, sizeof(s2), false);
    std::uint32_t found = 0;
    ASSERT_EQ(map.map(&found), VO_EOK);
    EXPECT_EQ(found, 0x1FFu);
    EXPECT_EQ(i, -16);
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_DOUBLE_EQ(d, 2.25);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_STREQ(s, "tok");
    EXPECT_EQ(l, 0x20u);
    EXPECT_STREQ(s2, "one") << "a repeated attribute is ignored";
}

TEST_F(Maps, MappingFailuresNameTheirCause) {
    struct Case {
        const char* document;
        std::uint32_t type;
        std::uint64_t capacity;
        bool required;
        VOerrno result;
    } cases[] = {
        {"<e other='1'/>", VoDataSetElementAttributeMap::String, 8, true, VO_ENOATTR},
        {"<e a='%x%'/>", VoDataSetElementAttributeMap::String, 8, false, VO_EIO},
        {"<e a='12345678'/>", VoDataSetElementAttributeMap::String, 8, false, VO_ERANGE},
        {"<e a='1234567'/>", VoDataSetElementAttributeMap::String, 8, false, VO_EOK},
        {"<e a='4294967296'/>", VoDataSetElementAttributeMap::Uint32, 0, false, VO_ERANGE},
        {"<e a='4294967296'/>", VoDataSetElementAttributeMap::Ulong, 0, false, VO_ERANGE},
        {"<e a='2147483648'/>", VoDataSetElementAttributeMap::Int32, 0, false, VO_ERANGE},
        {"<e a='1'/>", 2, 0, false, VO_EDOOFUS},
        {"<e a='1'/>", 7, 0, false, VO_EDOOFUS},
    };
    for (const Case& c : cases) {
        ElementReader read(pool, c.document);
        ASSERT_EQ(read.result, VO_EOK);
        char buffer[16] = {};
        VoDataSetElementAttributeMap map(read.reader, nullptr);
        map.declare(c.type, "a", buffer, c.capacity, c.required);
        std::uint32_t found = 0xDEAD;
        EXPECT_EQ(map.map(&found), c.result) << c.document << " type " << c.type;
        if (c.result != VO_EOK && c.result != VO_ENOATTR) {
            EXPECT_EQ(found, 0xDEADu) << "not stored on failure";
        }
    }
    // Room for 32 declarations; the 33rd is refused.
    ElementReader read(pool, "<e/>");
    VoDataSetElementAttributeMap map(read.reader, nullptr);
    char buffer[4];
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(map.declare(VoDataSetElementAttributeMap::String, "a", buffer, 4, false), VO_EOK);
    EXPECT_EQ(map.declare(VoDataSetElementAttributeMap::String, "a", buffer, 4, false), VO_ENOMEM);
}

TEST(DataSetParsers, EnabledConditionsAllMustHold) {
    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {
        {nullptr, true},   {"", true},          {"1", true},       {"yes", true},     {"anything", true},
        {"0", false},      {"no", false},       {"None", false},   {"false", false},  {"FALSE", false},
        {"false,1", false}, {"1,false", false}, {"!1", false},     {"~true", false},  {"!yes", false},
        {"!0", true},      {"!false", true},    {"!x", true},      {"1&!0", true},    {" 1 ; 1+1", true},
        {",,;", true},     {"1+ 0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoIDataSetElement::parseEnabled(c.text), c.enabled ? VO_EOK : VO_ECANCELED)
            << (c.text ? c.text : "(null)");
}

TEST_F(Maps, ParametersAreCopiedOrRenamedFromTheParent) {
    ASSERT_EQ(parent.insert({VoStringStatic<32u>("vehicleIndex"), 3ul}), VO_EOK);
    ASSERT_EQ(parent.insert({VoStringStatic<32u>("isHuman"), 1ul}), VO_EOK);
    VoDataSetParameterMap out(pool, 8, 65535, 4.0f, true);
    ASSERT_EQ(VoIDataSetElement::parseParameters("vehicleIndex, index=vehicleIndex;human=isHuman", &parent, out),
              VO_EOK);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(out.find(VoStringStatic<32u>("vehicleIndex"))->second, 3ul);
    EXPECT_EQ(out.find(VoStringStatic<32u>("index"))->second, 3ul);
    EXPECT_EQ(out.find(VoStringStatic<32u>("human"))->second, 1ul);

    VoDataSetParameterMap bad(pool, 8, 65535, 4.0f, true);
    EXPECT_EQ(VoIDataSetElement::parseParameters("numDrivers", &parent, bad), VO_EINVAL);
    EXPECT_EQ(VoIDataSetElement::parseParameters("x=numDrivers", &parent, bad), VO_EINVAL);
    EXPECT_EQ(VoIDataSetElement::parseParameters("vehicleIndex", nullptr, bad), VO_EINVAL);
    EXPECT_EQ(VoIDataSetElement::parseParameters((std::string(32, 'n') + "=vehicleIndex").c_str(), &parent, bad),
              VO_ERANGE);
    EXPECT_EQ(VoIDataSetElement::parseParameters("", &parent, bad), VO_EOK);
}

TEST(DataSetElementFactory, EightKindsInOrderMatchedIgnoringCase) {
    VoDataSetElementFactory& factory = VoDataSetElementFactory::it();
    const char* expected[] = {"binary", "call", "dataset", "library", "zndx", "xml", "xmlreader", "xmltree"};
    ASSERT_EQ(factory.getRowCount(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_STREQ(factory.getRowName(i), expected[i]);
    EXPECT_EQ(factory.find("XML"), factory.find("xml"));
    EXPECT_NE(factory.find("xml"), nullptr);
    EXPECT_NE(factory.find("xml"), factory.find("xmltree"));
    EXPECT_EQ(factory.find("texture"), nullptr);
    EXPECT_EQ(factory.getRowName(8), nullptr);

    test::FailingPool pool;
    VoDataSetManager manager(pool, pool, nullptr, nullptr);
    ElementReader read(pool, "<texture filename='a'/>");
    VoIDataSetElement* element = reinterpret_cast<VoIDataSetElement*>(1);
    EXPECT_EQ(VoDataSetElementFactory::create(element, "texture", read.reader, nullptr, nullptr,
                                              manager.getResources(), VoFilePriority::normal, 0, 0),
              VO_ENOMSG);
    EXPECT_EQ(element, nullptr);
}

TEST(DataSetTrackers, DefaultAndStorageTrackersAnswerAsGiven) {
    VoIDataSetTracker plain;
    VoDataSetStorageTracker storage;
    EXPECT_EQ(plain.registerSet("a"), 0u);
    EXPECT_EQ(plain.registerElement(7, "binary", "p", "f", "u"), 0u);
    EXPECT_EQ(plain.getInvalidSetHandle(), 0u);
    EXPECT_EQ(plain.getInvalidElementHandle(), 0u);
    EXPECT_EQ(storage.registerSet("a"), 0xFFFFFFFFu);
    EXPECT_EQ(storage.registerElement(7, "binary", "p", "f", "u"), 7u);
    EXPECT_EQ(storage.getInvalidSetHandle(), 0xFFFFFFFFu);
    EXPECT_EQ(storage.getInvalidElementHandle(), 0xFFFFFFFFu);
    for (VOerrno code : {VO_EIO, VO_ENOENT, VO_EOK}) {
        EXPECT_EQ(plain.setError(1, code), code);
        EXPECT_EQ(plain.elementError(1, code), code);
        EXPECT_EQ(storage.setError(1, code), code);
        EXPECT_EQ(storage.elementError(1, code), code);
    }
}
