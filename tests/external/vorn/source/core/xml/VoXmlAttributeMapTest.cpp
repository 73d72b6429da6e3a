#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "VoXmlTestSupport.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlTextReader.h"

using namespace vorn;
using namespace voxmltest;

namespace {

// Begins the document's root element and maps its attributes; `whileOpen`
// runs while the reader still holds the values.
template <unsigned N>
VOerrno mapRoot(const std::string& document, VoXmlAttributeMap<N>& map, unsigned* found,
                const std::function<void()>& whileOpen = {}) {
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool(), 1024);
    VoXmlNode node;
    if (reader.documentBegin() != VO_EOK || reader.nodeBegin(node) != VO_EOK) return VO_EDOOFUS;
    const VOerrno result = map.map(reader, found);
    if (whileOpen) whileOpen();
    return result;
}

}  // namespace

TEST(VoXmlAttributeMap, FillsEntriesCutsCopiesAndChecksRequiredOnes) {
    using Map = VoXmlAttributeMap<2>;
    char name[8] = "#######";
    int id = 0;
    Map map{{{Map::kAttrStringCopy, "name", name, sizeof name}, {Map::kAttrInt32, "id", &id, 0}}, 0, 2};
    unsigned found = 99;
    EXPECT_EQ(mapRoot("<e other=\"1\" id=\"12\" name=\"abcdefghij\"/>", map, &found), VO_EOK);
    EXPECT_EQ(found, 3u);
    EXPECT_EQ(id, 12);
    EXPECT_STREQ(name, "abcdefg");

    map.m_requiredMask = 2;
    VoErrnoCatch caught;
    EXPECT_EQ(mapRoot("<e name=\"n\"/>", map, &found), VO_ENOATTR);
    EXPECT_EQ(caught.m_errno, VO_ENOATTR);
    EXPECT_EQ(found, 1u);
    EXPECT_STREQ(name, "n");

    found = 77;
    EXPECT_EQ(mapRoot("<e id=\"x\" name=\"late\"/>", map, &found), VO_EIO);
    EXPECT_EQ(found, 77u);
    EXPECT_STREQ(name, "n");
    map.m_requiredMask = 0;
    EXPECT_EQ(mapRoot("<e/>", map, &found), VO_EOK);
    EXPECT_EQ(found, 0u);
}

TEST(VoXmlAttributeMap, RepeatedNamesGoToLaterEntriesAndTypesConvert) {
    using Map = VoXmlAttributeMap<8>;
    int first = 0, second = 0;
    unsigned long long big = 0;
    double d = 0;
    bool flags[4] = {};
    const char* ref = nullptr;
    Map map{{{Map::kAttrInt32, "v", &first, 0},
             {Map::kAttrInt32, "v", &second, 0},
             {Map::kAttrUInt64, "big", &big, 0},
             {Map::kAttrDouble, "d", &d, 0},
             {Map::kAttrBool, "b", &flags[0], 0},
             {Map::kAttrBool, "b", &flags[1], 0},
             {Map::kAttrBool, "b", &flags[2], 0},
             {Map::kAttrStringPointer, "r", &ref, 0}},
            0,
            8};
    unsigned found = 0;
    EXPECT_EQ(mapRoot("<e v=\"1\" v=\"-2\" v=\"3\" big=\"18446744073709551615\" d=\"2.5\" b=\"TRUE\" b=\"10\" "
                      "b=\"yes\" r=\"text\"/>",
                      map, &found, [&] { EXPECT_STREQ(ref, "text"); }),
              VO_EOK);
    EXPECT_EQ(found, 0xFFu);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -2);
    EXPECT_EQ(big, 18446744073709551615ull);
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
}

TEST(VoXmlAttributeMap, BoolWordsUnknownTypesAndZeroCapacity) {
    using Map = VoXmlAttributeMap<4>;
    struct Case {
        const char* text;
        bool expected;
    };
    for (const Case& c : {Case{"TRUE", true}, Case{"true", true}, Case{"1", true}, Case{"10", true},
                          Case{"yes", false}, Case{"0", false}, Case{"", false}}) {
        bool value = !c.expected;
        Map map{};
        map.add(Map::kAttrBool, "b", &value);
        EXPECT_EQ(mapRoot(std::string("<e b=\"") + c.text + "\"/>", map, nullptr), VO_EOK);
        EXPECT_EQ(value, c.expected) << c.text;
    }

    // A type code above the known ones takes its attribute and writes nothing,
    // so a later entry of the same name gets the next one.
    int later = 0;
    char untouched[4] = "abc";
    Map map{};
    map.add(42, "v", &later);
    map.add(Map::kAttrInt32, "v", &later);
    map.add(Map::kAttrStringCopy, "s", untouched, 0);
    unsigned found = 0;
    EXPECT_EQ(mapRoot("<e v=\"5\" v=\"6\" s=\"xyz\"/>", map, &found), VO_EOK);
    EXPECT_EQ(found, 7u);
    EXPECT_EQ(later, 6);
    EXPECT_STREQ(untouched, "abc");
}
