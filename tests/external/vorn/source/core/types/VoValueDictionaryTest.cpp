#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/types/VoValueDictionary.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlTree.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "TestSupport/Tools.h"

using namespace vorn;

namespace {

std::string hex(const std::uint8_t* data, std::size_t size) { return testsupport::Hex(data, size); }

std::vector<std::uint8_t> unhex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(std::stoi(text.substr(i, 2), nullptr, 16));
    return bytes;
}

struct Writer {
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(4096);
    VoStreamMemory stream{memory.data(), memory.size()};
    std::string written() const { return hex(memory.data(), static_cast<std::size_t>(stream.getPosition())); }
};

std::string text(const VoVariant* variant) {
    if (!variant) return "(none)";
    char buffer[256] = {};
    variant->getAsString(buffer, sizeof buffer);
    return buffer;
}

class Dictionaries : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(pool.getSizeUsed(), 0u) << "every value and node went back"; }

    // Values go in from the dictionary's own pool.
    static VOerrno add(VoValueDictionary& d, const char* name, const char* type, const char* from) {
        VoVariant* v = VoTypeInfo::getTypeFromName(type)->createValue(d.getPool());
        if (!v) return VO_ENOMEM;
        v->setFromString(from);
        const VOerrno result = d.insert({VoShortname(name), v});
        if (result != VO_EOK) voDestroyVariant(v, d.getPool());
        return result;
    }
    // Entry names and texts in list order.
    static std::vector<std::string> listing(const VoValueDictionary& d) {
        std::vector<std::string> out;
        for (const auto& entry : d) out.push_back(std::string(entry.first.c_str()) + "=" + text(entry.second));
        return out;
    }

    test::FailingPool pool;
};

// Reads a document's root element content with the pull reader.
VOerrno readXml(VoValueDictionary& d, const std::string& document, VoIAllocPool& pool) {
    VoStreamMemoryRO stream(document.data(), document.size());
    VoXmlTextReader reader(stream, pool, 4096);
    VoXmlNode root;
    if (VOerrno result = reader.documentBegin()) return result;
    if (VOerrno result = reader.nodeBegin(root)) return result;
    return d.readXmlNodeRecursive(reader);
}

const char* const kConfiguration = R"(<config>
    <!-- engine settings -->
    <value name="speed" type="float" value="12.5"/>
    <value name="label" type="dstring">fast car</value>
    <values name="wheels">
        <value name="count" type="int32" value="4"/>
        <values name="front">
            <value name="pressure" type="double" value="2.25"/>
        </values>
    </values>
    <value type="bool" name="on" value="true" other="x"/>
    <value name="a_name_longer_than_fifteen" type="shortname" value="abc"/>
    <value name="offset" type="vector3" value="1,2,3"/>
</config>)";

}  // namespace

TEST_F(Dictionaries, XmlReaderFillsNestedDictionariesInDocumentOrder) {
    VoValueDictionary d(pool);
    ASSERT_EQ(readXml(d, kConfiguration, pool), VO_EOK);
    EXPECT_EQ(d.size(), 6u);
    EXPECT_EQ(text(d.getValueInternal("speed")), "12.5");
    EXPECT_EQ(text(d.getValueInternal("label")), "fast car");
    EXPECT_EQ(text(d.getValueInternal("on")), "1") << "other attributes are ignored";
    EXPECT_EQ(text(d.getValueInternal("a_name_longer_t")), "abc") << "keys keep 15 characters";
    EXPECT_EQ(text(d.getValueInternal("offset")), "1,2,3");
    EXPECT_EQ(d.getValueInternal("missing"), nullptr);

    const VoValueDictionary* wheels = d.getDictionary("wheels");
    ASSERT_NE(wheels, nullptr);
    EXPECT_EQ(text(wheels->getValueInternal("count")), "4");
    ASSERT_NE(wheels->getDictionary("front"), nullptr);
    EXPECT_EQ(text(wheels->getDictionary("front")->getValueInternal("pressure")), "2.25");
    EXPECT_EQ(d.getDictionary("speed"), nullptr) << "not a dictionary";
    EXPECT_EQ(d.getDictionary("missing"), nullptr);
    EXPECT_TRUE(d.getValueInternal("speed")->isOfType<float>());
}

TEST_F(Dictionaries, XmlReaderErrors) {
    struct Case {
        const char* content;
        VOerrno expected;
        std::size_t entriesKept;
    } cases[] = {
        {R"(<value name="n" type="Int32" value="1"/>)", VO_EIO, 0},
        {R"(<value name="n" type="int32">7</value><value name="m" type="int32"/>)", VO_EIO, 1},
        {R"(<value type="int32" value="1"/>)", VO_EIO, 0},
        {R"(<value name="n" value="1"/>)", VO_EIO, 0},
        {R"(<value name="a" type="int32" value="1"/><values><value name="b" type="int32" value="2"/></values>)",
         VO_EDOOFUS, 1},
        {R"(<value name="a" type="int32" value="1"/><other/>)", VO_EIO, 1},
        {R"(<value name="x" type="uint64" value="5"/>)", VO_EOK, 1},
    };
    for (const Case& c : cases) {
        VoValueDictionary d(pool);
        VoErrnoCatch caught;
        EXPECT_EQ(readXml(d, std::string("<r>") + c.content + "</r>", pool), c.expected) << c.content;
        if (c.expected != VO_EOK) {
            EXPECT_EQ(caught.m_errno, c.expected) << c.content;
        }
        EXPECT_EQ(d.size(), c.entriesKept) << c.content;
    }
    // With no value text at all the entry still goes in, created and unset.
    VoValueDictionary d(pool);
    ASSERT_EQ(readXml(d, R"(<r><value name="n" type="int32">7</value></r>)", pool), VO_EOK);
    EXPECT_EQ(text(d.getValueInternal("n")), "7");
    // An empty element is read as nothing.
    VoValueDictionary empty(pool);
    EXPECT_EQ(readXml(empty, "<r/>", pool), VO_EOK);
    EXPECT_TRUE(empty.empty());
}

// The tree form: nested dictionaries of a level go in before its values;
// "values" without a name nests under the empty name.
TEST_F(Dictionaries, XmlTreeFormReadsTheSameContent) {
    VoXmlTreeFactory::clearCreators();
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    VoXmlTreeFactory factory;
    ASSERT_EQ(factory.open(pool, kConfiguration, std::strlen(kConfiguration)), VO_EOK);
    {
        VoValueDictionary d(pool);
        ASSERT_EQ(d.readXmlTreeIterator(factory.getIterator()), VO_EOK);
        EXPECT_EQ(d.size(), 6u);
        EXPECT_EQ(text(d.getValueInternal("label")), "fast car");
        EXPECT_EQ(text(d.getDictionary("wheels")->getDictionary("front")->getValueInternal("pressure")), "2.25");
    }
    const char* unnamed = R"(<r><values><value name="b" type="int32" value="2"/></values></r>)";
    VoXmlTreeFactory second;
    ASSERT_EQ(second.open(pool, unnamed, std::strlen(unnamed)), VO_EOK);
    {
        VoValueDictionary d(pool);
        ASSERT_EQ(d.readXmlTreeIterator(second.getIterator()), VO_EOK);
        ASSERT_NE(d.getDictionary(""), nullptr);
        EXPECT_EQ(text(d.getDictionary("")->getValueInternal("b")), "2");
    }
    const char* wrongCase = R"(<r><value name="n" type="Int32" value="1"/></r>)";
    VoXmlTreeFactory third;
    ASSERT_EQ(third.open(pool, wrongCase, std::strlen(wrongCase)), VO_EOK);
    VoValueDictionary d(pool);
    EXPECT_EQ(d.readXmlTreeIterator(third.getIterator()), VO_EIO);
    VoXmlTreeFactory::clearCreators();
}

// One entry "a" = int32 5, in both byte orders; keys and ids are never
// reversed.
TEST_F(Dictionaries, BinaryFormOfOneEntry) {
    VoValueDictionary d(pool);
    ASSERT_EQ(add(d, "a", "int32", "5"), VO_EOK);
    Writer little, big;
    ASSERT_EQ(d.writeToStream(little.stream, VoEndianType::Little), VO_EOK);
    ASSERT_EQ(d.writeToStream(big.stream, VoEndianType::Big), VO_EOK);
    EXPECT_EQ(little.written(), "01000000" "01" "61" "73693332" "05000000");
    EXPECT_EQ(big.written(), "00000001" "01" "61" "73693332" "00000005");
}

// Dictionaries nest in the binary form too, and a round trip in either
// order keeps every entry and value.
TEST_F(Dictionaries, BinaryRoundTripOfNestedContent) {
    VoValueDictionary d(pool);
    ASSERT_EQ(readXml(d, kConfiguration, pool), VO_EOK);
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        Writer out;
        ASSERT_EQ(d.writeToStream(out.stream, order), VO_EOK);
        VoStreamMemoryRO in(out.memory.data(), out.stream.getPosition());
        VoValueDictionary back(pool);
        ASSERT_EQ(back.readFromStream(in, order), VO_EOK);
        EXPECT_EQ(in.getPosition(), out.stream.getPosition());
        EXPECT_EQ(listing(back), listing(d));
        EXPECT_EQ(text(back.getDictionary("wheels")->getDictionary("front")->getValueInternal("pressure")), "2.25");
        Writer again;
        ASSERT_EQ(back.writeToStream(again.stream, order), VO_EOK);
        EXPECT_EQ(again.written(), out.written());
    }
}

TEST_F(Dictionaries, BinaryReadingStopsAtBadInputKeepingWhatCameBefore) {
    struct Case {
        std::string bytes;
        VOerrno expected;
        std::size_t kept;
    } cases[] = {
        // Count 2, then a key of length 16.
        {"02000000" "01" "61" "73693332" "05000000" "10" "6161616161616161616161616161616161", VO_EIO, 1},
        // An id nobody has.
        {"01000000" "01" "61" "00000000" "05000000", VO_EIO, 0},
        // The stream ends inside the second value.
        {"02000000" "01" "61" "73693332" "05000000" "01" "62" "73693332" "0500", VO_EIO, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = unhex(c.bytes);
        VoStreamMemoryRO in(bytes.data(), bytes.size());
        VoValueDictionary d(pool);
        const VOerrno result = d.readFromStream(in, VoEndianType::Little);
        if (c.expected == VO_EIO && result != VO_EIO) {
            EXPECT_NE(result, VO_EOK) << c.bytes;
        } else {
            EXPECT_EQ(result, c.expected) << c.bytes;
        }
        EXPECT_EQ(d.size(), c.kept) << c.bytes;
    }
    // A name read twice is stored twice; a look-up finds the second one read.
    const std::vector<std::uint8_t> twice =
        unhex("02000000" "05" "7370656564" "73693332" "01000000" "05" "7370656564" "73693332" "02000000");
    VoStreamMemoryRO in(twice.data(), twice.size());
    VoValueDictionary d(pool);
    ASSERT_EQ(d.readFromStream(in, VoEndianType::Little), VO_EOK);
    EXPECT_EQ(d.size(), 2u);
    EXPECT_EQ(text(d.getValueInternal("speed")), "2");
}

// A1, A2, A3 under one name lie A2, A3, A1; the look-up finds A2.
TEST_F(Dictionaries, SameNamedEntriesLieBeforeTheLastOfTheirName) {
    VoValueDictionary d(pool);
    for (const char* v : {"1", "2", "3"}) ASSERT_EQ(add(d, "A", "int32", v), VO_EOK);
    EXPECT_EQ(listing(d), (std::vector<std::string>{"A=2", "A=3", "A=1"}));
    EXPECT_EQ(text(d.getValueInternal("A")), "2");
}

// Entries lie by bucket (lookup3 of the name modulo 7 with 8 slots), and in
// a bucket by the name's first eight bytes as a little-endian number, then
// its last eight; names sharing a bucket are told apart.
TEST_F(Dictionaries, EntriesLieByBucketThenByTheNamesWords) {
    VoValueDictionary d(pool);
    std::vector<std::string> names;
    for (const char* name : {"b", "a", "ab", "ba", "aaaaaaaab", "aaaaaaaaa", "speed", "colour", "x1", "x2", "x3",
                             "x4", "x5", "x6", "x7", "x8", "x9", "mass", "grip", "drag", "z", "zz", "zzz", "yy",
                             "yyy", "wheel", "wheels", "front", "rear", "left", "right", "up"}) {
        names.push_back(name);
        ASSERT_EQ(add(d, name, "dstring", name), VO_EOK);
    }
    ASSERT_EQ(d.tableSize(), 8u);
    auto words = [](const VoShortname& n) {
        std::pair<std::uint64_t, std::uint64_t> w;
        std::memcpy(&w.first, n.c_str(), 8);
        std::memcpy(&w.second, n.c_str() + 8, 8);
        return w;
    };
    std::vector<std::pair<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>>> expected, actual;
    for (const std::string& name : names)
        expected.push_back({VoShortnameHashingFunctor()(VoShortname(name.c_str())) % 7, words(name.c_str())});
    std::sort(expected.begin(), expected.end());
    int sharing = 0;
    for (const auto& entry : d) {
        actual.push_back({VoShortnameHashingFunctor()(entry.first) % 7, words(entry.first)});
        EXPECT_EQ(text(d.getValueInternal(entry.first)), entry.first.c_str());
        sharing += actual.size() > 1 && actual[actual.size() - 2].first == actual.back().first;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_GT(sharing, 0);
}

TEST_F(Dictionaries, TheTableDoublesAtThe34thEntryAndTheDictionaryHoldsAtMost65535) {
    VoValueDictionary d(pool);
    EXPECT_EQ(d.tableSize(), 8u);
    for (int i = 0; i < 33; ++i) ASSERT_EQ(add(d, ("k" + std::to_string(i)).c_str(), "int32", "1"), VO_EOK);
    EXPECT_EQ(d.tableSize(), 8u);
    ASSERT_EQ(add(d, "k33", "int32", "1"), VO_EOK);
    EXPECT_EQ(d.tableSize(), 16u);
    for (int i = 0; i < 34; ++i) EXPECT_NE(d.getValueInternal(("k" + std::to_string(i)).c_str()), nullptr) << i;
    d.removeAll();
    EXPECT_EQ(d.tableSize(), 8u);
    EXPECT_TRUE(d.empty());

    // Entries without values keep the fill cheap; the map's bound is the point.
    for (int i = 0; i < 65535; ++i) ASSERT_EQ(d.insert({VoShortname(("n" + std::to_string(i)).c_str()), nullptr}), VO_EOK);
    VoErrnoCatch caught;
    EXPECT_EQ(add(d, "one more", "int32", "1"), VO_ENOSPC);
    EXPECT_EQ(caught.m_errno, VO_EOK) << "a full dictionary is not recorded";
    EXPECT_EQ(d.size(), 65535u);
}

// Copies and merges clone every value onto the target's pool; nested
// dictionaries are copied deeply.
TEST_F(Dictionaries, CopiesAndMergesAreDeep) {
    VoValueDictionary source(pool);
    ASSERT_EQ(readXml(source, kConfiguration, pool), VO_EOK);
    {
        VoValueDictionary copy(source);
        EXPECT_EQ(copy.size(), source.size());
        copy.getDictionary("wheels")->getValueInternal("count")->setFromString("6");
        copy.getValueInternal("label")->setFromString("changed");
        EXPECT_EQ(text(source.getDictionary("wheels")->getValueInternal("count")), "4");
        EXPECT_EQ(text(source.getValueInternal("label")), "fast car");
        EXPECT_EQ(text(copy.getValueInternal("label")), "changed");

        test::FailingPool other;
        {
            VoValueDictionary elsewhere(other);
            ASSERT_EQ(add(elsewhere, "old", "int32", "1"), VO_EOK);
            elsewhere = source;
            EXPECT_EQ(elsewhere.getValueInternal("old"), nullptr);
            EXPECT_EQ(elsewhere.size(), source.size());
            EXPECT_EQ(&elsewhere.getDictionary("wheels")->getPool(), &other);
            ASSERT_EQ(elsewhere.mergeDictionary(copy), VO_EOK);
            EXPECT_EQ(elsewhere.size(), 2 * source.size());
            ASSERT_EQ(elsewhere.mergeDictionary(elsewhere), VO_EOK);
            EXPECT_EQ(elsewhere.size(), 4 * source.size());
        }
        EXPECT_EQ(other.getSizeUsed(), 0u);

        // A dictionary value clones deeply onto the clone's pool.
        VoVariant* nested = source.getValueInternal("wheels");
        VoVariant* clone = nested->createClone(other);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(text(clone->getValueIf<VoValueDictionary>()->getDictionary("front")->getValueInternal("pressure")),
                  "2.25");
        voDestroyVariant(clone, other);
        EXPECT_EQ(other.getSizeUsed(), 0u);
    }

    // Values that cannot be cloned are skipped.
    VoValueDictionary partial(pool);
    pool.failAfter(3);
    partial.mergeDictionary(source);
    pool.neverFail();
    EXPECT_LT(partial.size(), source.size());
}

TEST_F(Dictionaries, AddDictionaryHandsBackTheNewEmptyDictionary) {
    VoValueDictionary d(pool);
    VoVariant* added = nullptr;
    ASSERT_EQ(d.addDictionary("inner", added), VO_EOK);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getValueIf<VoValueDictionary>(), d.getDictionary("inner"));
    EXPECT_TRUE(d.getDictionary("inner")->empty());

    pool.failAfter(0);
    VoVariant* none = nullptr;
    VoErrnoCatch caught;
    EXPECT_EQ(d.addDictionary("second", none), VO_ENOMEM);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    EXPECT_EQ(none, nullptr);
    pool.neverFail();
}

// The serialiser writes the record the dictionary's own form describes,
// behind the dictionary id.
TEST_F(Dictionaries, SerialiserRoundTripMatchesTheDictionaryForm) {
    VoValueDictionary d(pool);
    ASSERT_EQ(readXml(d, kConfiguration, pool), VO_EOK);
    for (VoEndianType::Type order : {VoEndianType::Little, VoEndianType::Big}) {
        const VoValueDictionarySerialiser serialiser(order);
        Writer record;
        ASSERT_EQ(serialiser.serialiseGUID(record.stream), VO_EOK);
        ASSERT_EQ(serialiser.serialiseSize(record.stream, static_cast<std::uint32_t>(d.size())), VO_EOK);
        for (const auto& entry : d) {
            ASSERT_EQ(serialiser.serialiseKey(record.stream, entry.first), VO_EOK);
            ASSERT_EQ(serialiser.serialiseValue(record.stream, *entry.second), VO_EOK);
        }
        Writer plain;
        ASSERT_EQ(d.writeToStream(plain.stream, order), VO_EOK);
        EXPECT_EQ(record.written(), "76646963" + plain.written());

        VoStreamMemoryRO in(record.memory.data(), record.stream.getPosition());
        ASSERT_EQ(serialiser.deserialiseGUID(in), VO_EOK);
        std::uint32_t count = 0;
        ASSERT_EQ(serialiser.deserialiseSize(in, count), VO_EOK);
        ASSERT_EQ(count, d.size());
        VoValueDictionary back(pool);
        for (std::uint32_t i = 0; i < count; ++i) {
            VoShortname key;
            VoVariant* value = nullptr;
            ASSERT_EQ(serialiser.deserialiseKey(in, key), VO_EOK);
            ASSERT_EQ(serialiser.deserialiseValue(in, pool, value), VO_EOK);
            ASSERT_EQ(back.insert({key, value}), VO_EOK);
        }
        EXPECT_EQ(listing(back), listing(d));
    }

    const VoValueDictionarySerialiser serialiser(VoEndianType::Little);
    const std::vector<std::uint8_t> bad = unhex("73693332" "10" "00000000");
    VoStreamMemoryRO in(bad.data(), bad.size());
    VoErrnoCatch caught;
    EXPECT_EQ(serialiser.deserialiseGUID(in), VO_EIO);
    VoShortname key;
    EXPECT_EQ(serialiser.deserialiseKey(in, key), VO_EIO);
    VoVariant* value = nullptr;
    EXPECT_EQ(serialiser.deserialiseValue(in, pool, value), VO_EIO);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(caught.m_errno, VO_EOK) << "the serialiser only returns its errors";
}
