#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/types/VoValueDictionary.h"
#include "core/types/VoVariant.h"
#include "TestSupport/Tools.h"

using namespace vorn;
using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const std::uint8_t* data, std::size_t size) { return testsupport::Hex(data, size); }

// The lines python3 prints for a script; the oracle of byte and text forms.
std::vector<std::string> python(const std::string& script) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/variant-oracle-" + std::to_string(::getpid()) + ".py";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    std::vector<std::string> lines;
    if (FILE* pipe = ::popen(("python3 '" + path + "'").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            lines.push_back(text);
        }
        EXPECT_EQ(::pclose(pipe), 0);
    }
    std::remove(path.c_str());
    return lines;
}

struct Writer {
    std::uint8_t memory[512] = {};
    VoStreamMemory stream{memory, sizeof memory};
    std::string written() const { return hex(memory, static_cast<std::size_t>(stream.getPosition())); }
};

VoVariant* make(VoIAllocPool& pool, const char* type) {
    const VoTypeInfo* info = VoTypeInfo::getTypeFromName(type);
    EXPECT_NE(info, nullptr) << type;
    return info ? info->createValue(pool) : nullptr;
}

std::string text(const VoVariant& variant) {
    char buffer[300] = {};
    variant.getAsString(buffer, sizeof buffer);
    return buffer;
}

class Variants : public ::testing::Test {
protected:
    void TearDown() override {
        for (VoVariant* v : made) voDestroyVariant(v, pool);
        made.clear();
        EXPECT_EQ(pool.getSizeUsed(), 0u);
    }
    VoVariant* value(const char* type, const char* from = nullptr) {
        VoVariant* v = make(pool, type);
        if (v) made.push_back(v);
        if (v && from) v->setFromString(from);
        return v;
    }
    test::FailingPool pool;
    std::vector<VoVariant*> made;
};

}  // namespace

// Every description is in the list once, under its short name and id; ids
// are four characters, lowest byte first.
TEST(VoTypeInfo, DescriptionsAreFoundByIdAndByExactName) {
    struct Row {
        const char* name;
        const char* characters;
        std::uint32_t id;
    } rows[] = {
        {"int8", "si08", 0x38306973},    {"uint8", "ui08", 0x38306975},   {"int16", "si16", 0x36316973},
        {"uint16", "ui16", 0x36316975},  {"int32", "si32", 0x32336973},   {"uint32", "ui32", 0x32336975},
        {"int64", "si64", 0x34366973},   {"uint64", "ui64", 0x34366975},  {"bool", "bool", 0x6C6F6F62},
        {"float", "fp32", 0x32337066},   {"double", "fp64", 0x34367066},  {"vector3", "vec3", 0x33636576},
        {"vector4", "vec4", 0x34636576}, {"matrix4", "mat4", 0x3474616D}, {"quat", "quat", 0x74617571},
        {"shortname", "shnm", 0x6D6E6873}, {"sstring", "sstr", 0x72747373}, {"dstring", "dstr", 0x72747364},
        {"valdict", "vdic", 0x63696476},
    };
    for (const Row& row : rows) {
        std::uint32_t fromCharacters;
        std::memcpy(&fromCharacters, row.characters, 4);
        EXPECT_EQ(fromCharacters, row.id) << row.name;
        const VoTypeInfo* byId = VoTypeInfo::getTypeFromGUID(row.id);
        ASSERT_NE(byId, nullptr) << row.name;
        EXPECT_STREQ(byId->getName().c_str(), row.name);
        EXPECT_EQ(VoTypeInfo::getTypeFromName(row.name), byId);
        int inList = 0;
        for (const VoTypeInfo* t = VoTypeInfo::m_firstType; t; t = t->getNext()) inList += t == byId;
        EXPECT_EQ(inList, 1) << row.name;
    }
    EXPECT_EQ(VoTypeInfo::getTypeFromGUID(0), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromName("Int32"), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromName("int32 "), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromName(nullptr), nullptr);
}

// Look-ups remember their last answer; a description that comes or goes
// after it must still be seen.
TEST(VoTypeInfo, LookUpsSeeDescriptionsMadeAndGoneSinceTheLastOne) {
    const std::uint32_t id = voTypeGUID('t', 'e', 's', 't');
    EXPECT_EQ(VoTypeInfo::getTypeFromGUID(id), nullptr);
    const VoTypeInfo* int32 = VoTypeInfo::getTypeFromGUID(voTypeGUID('s', 'i', '3', '2'));
    ASSERT_NE(int32, nullptr);
    {
        const VoTypeInfoOf<int> local("testint", id);
        EXPECT_EQ(VoTypeInfo::getTypeFromGUID(id), &local);
        EXPECT_EQ(VoTypeInfo::getTypeFromGUID(id), &local) << "asked again";
        EXPECT_EQ(VoTypeInfo::getTypeFromName("testint"), &local);
    }
    EXPECT_EQ(VoTypeInfo::getTypeFromGUID(id), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromName("testint"), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromGUID(voTypeGUID('s', 'i', '3', '2')), int32);
}

TEST_F(Variants, IdentityIsByTypeIdAcrossValuesAndReferences) {
    int number = 7;
    VoVariantValue<int> value(3);
    VoVariantReference<int> reference(number);
    VoVariantConstReference<int> constant(number);
    VoVariantValue<unsigned int> other(3u);
    EXPECT_TRUE(value.isOfType<int>());
    EXPECT_TRUE(reference.isOfType<int>());
    EXPECT_TRUE(constant.isOfType<int>());
    EXPECT_FALSE(other.isOfType<int>());
    EXPECT_EQ(&value.getType(), VoTypeInfo::getTypeFromName("int32"));
    EXPECT_EQ(other.getValueIf<int>(), nullptr);
    EXPECT_EQ(*reference.getValueIf<int>(), 7);

    // A const reference never writes, whatever it is asked.
    constant.setValue(9);
    EXPECT_EQ(constant.setFromString("11"), VO_EOK);
    EXPECT_EQ(number, 7);
    char characters[8] = "fixed";
    const VoStringBuffer view(characters, sizeof characters);
    VoVariantConstReference<VoStringBuffer> constantText(view);
    EXPECT_EQ(constantText.setFromString("other"), VO_EOK);
    EXPECT_STREQ(characters, "fixed");
}

TEST_F(Variants, ClonesOfReferencesShareTheObjectClonesOfValuesDoNot) {
    unsigned int shared = 1;
    VoVariantReference<unsigned int> reference(shared);
    VoVariant* referenceClone = reference.createClone(pool);
    ASSERT_NE(referenceClone, nullptr);
    made.push_back(referenceClone);
    static_cast<VoVariantInstance<unsigned int>*>(referenceClone)->setValue(5);
    EXPECT_EQ(shared, 5u);

    VoVariantValue<unsigned int> value(1);
    VoVariant* valueClone = value.createClone(pool);
    ASSERT_NE(valueClone, nullptr);
    made.push_back(valueClone);
    static_cast<VoVariantInstance<unsigned int>*>(valueClone)->setValue(5);
    EXPECT_EQ(value.getValue(), 1u);

    VoVariantConstReference<unsigned int> constant(shared);
    VoVariant* constantClone = constant.createClone(pool);
    ASSERT_NE(constantClone, nullptr);
    made.push_back(constantClone);
    EXPECT_EQ(*constantClone->getValueIf<unsigned int>(), 5u);

    pool.failAfter(0);
    EXPECT_EQ(value.createClone(pool), nullptr);
    EXPECT_EQ(VoTypeInfo::getTypeFromName("matrix4")->createValue(pool), nullptr);
    pool.neverFail();
}

TEST_F(Variants, TextFormsFollowTheStandardConversions) {
    struct Case {
        const char* type;
        const char* from;
        const char* text;
    } cases[] = {
        {"bool", "TRUE", "1"},      {"bool", "True", "1"},      {"bool", "yes", "0"},
        {"bool", "2", "1"},         {"bool", "0x1", "0"},       {"bool", "", "0"},
        {"bool", "false", "0"},     {"uint32", "0x10", "16"},   {"int32", "0x10", "0"},
        {"uint32", "010", "8"},     {"int32", " -42abc", "-42"}, {"int16", "70000", "4464"},
        {"uint16", "-1", "65535"},  {"uint32", "4294967295", "4294967295"},
        {"float", "0.1", "0.1"},    {"float", "1e-7", "1e-07"}, {"double", "0.1", "0.1"},
        {"double", "123456789", "1.23457e+08"},
        {"vector3", "1,2,3", "1,2,3"},     {"vector3", ",1,,2,3,", "1,2,3"},
        {"vector3", "4", "4,0,0"},         {"vector4", "1,2,3,4", "1,2,3,4"},
        {"quat", "0,0,0,1", "0,0,0,1"},
        {"matrix4", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        {"shortname", "abcdefghijklmnopqrst", "abcdefghijklmno"},
        {"dstring", "a growing string of text", "a growing string of text"},
    };
    for (const Case& c : cases) {
        VoVariant* v = value(c.type);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->setFromString(c.from), VO_EOK) << c.type << " " << c.from;
        EXPECT_EQ(text(*v), c.text) << c.type << " " << c.from;
    }

    VoVariant* v3 = value("vector3", "1,2,3");
    const Vector3& lanes = *v3->getValueIf<Vector3>();
    EXPECT_EQ(lanes.getX(), 1.0f);
    EXPECT_EQ(lanes.getZ(), 3.0f);
    float w;
    std::memcpy(&w, reinterpret_cast<const char*>(&lanes) + 12, sizeof w);
    EXPECT_EQ(w, 0.0f);
    VoVariantValue<Matrix4> identity(Matrix4::identity());
    EXPECT_EQ(text(identity), "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1");
}

// The caller's buffer bounds the text; types without a text form change
// nothing and record VO_EPROCUNAVAIL.
TEST_F(Variants, BuffersBoundTheTextAndSomeTypesHaveNone) {
    VoVariantValue<int> number(12345);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(number.getAsString(small, sizeof small), VO_EOK);
    EXPECT_STREQ(small, "123");
    char untouched[2] = {'x', 'x'};
    EXPECT_EQ(number.getAsString(untouched, 0), VO_EOK);
    EXPECT_EQ(untouched[0], 'x');

    for (const char* type : {"int8", "uint8", "int64", "uint64", "valdict"}) {
        VoVariant* v = value(type);
        ASSERT_NE(v, nullptr);
        char buffer[8] = "keep";
        VoErrnoCatch caught;
        EXPECT_EQ(v->getAsString(buffer, sizeof buffer), VO_EPROCUNAVAIL) << type;
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(caught.m_errno, VO_EPROCUNAVAIL);
        EXPECT_EQ(v->setFromString("1"), VO_EPROCUNAVAIL) << type;
    }
    VoVariantValue<long long> big(77);
    big.setFromString("5");
    EXPECT_EQ(big.getValue(), 77);

    // A string buffer over caller characters: too small a buffer either
    // way is VO_EOVERFLOW, the cut text stays.
    char characters[6] = {};
    VoVariantValue<VoStringBuffer> view(VoStringBuffer(characters, sizeof characters));
    EXPECT_EQ(view.setFromString("hello"), VO_EOK);
    EXPECT_EQ(view.setFromString("hello!"), VO_EOVERFLOW);
    EXPECT_STREQ(characters, "hello");
    char out[4];
    EXPECT_EQ(view.getAsString(out, sizeof out), VO_EOVERFLOW);
    EXPECT_STREQ(out, "hel");
    char whole[6];
    EXPECT_EQ(view.getAsString(whole, sizeof whole), VO_EOK);
}

// Byte and text forms of the scalar types against Python's struct packing
// and "%g" formatting.
TEST_F(Variants, ScalarFormsMatchPython) {
    struct Case {
        const char* type;
        const char* format;  // struct format character
        const char* literal;
        std::function<void(VoVariant&)> set;
    };
    const std::vector<Case> cases = {
        {"int8", "b", "-1", [](VoVariant& v) { *v.getValueIf<signed char>() = -1; }},
        {"uint8", "B", "200", [](VoVariant& v) { *v.getValueIf<unsigned char>() = 200; }},
        {"bool", "?", "True", [](VoVariant& v) { *v.getValueIf<bool>() = true; }},
        {"int16", "h", "-2", [](VoVariant& v) { *v.getValueIf<short>() = -2; }},
        {"uint16", "H", "65535", [](VoVariant& v) { *v.getValueIf<unsigned short>() = 65535; }},
        {"int32", "i", "-123456", [](VoVariant& v) { *v.getValueIf<int>() = -123456; }},
        {"uint32", "I", "4000000000", [](VoVariant& v) { *v.getValueIf<unsigned int>() = 4000000000u; }},
        {"int64", "q", "-5", [](VoVariant& v) { *v.getValueIf<long long>() = -5; }},
        {"uint64", "Q", "2**64-1", [](VoVariant& v) { *v.getValueIf<unsigned long long>() = ~0ull; }},
        {"float", "f", "0.1", [](VoVariant& v) { *v.getValueIf<float>() = 0.1f; }},
        {"float", "f", "-3.25e-20", [](VoVariant& v) { *v.getValueIf<float>() = -3.25e-20f; }},
        {"double", "d", "1e300", [](VoVariant& v) { *v.getValueIf<double>() = 1e300; }},
        {"double", "d", "2.0/3", [](VoVariant& v) { *v.getValueIf<double>() = 2.0 / 3; }},
    };
    std::string script = "import struct\n";
    for (const Case& c : cases) {
        script += std::string("v = ") + c.literal + "\n";
        script += std::string("le = struct.pack('<") + c.format + "', v); be = struct.pack('>" + c.format + "', v)\n";
        script += std::string("t = ('%g' % struct.unpack('<") + c.format + "', le)[0]) if '" + c.format +
                  "' in 'fd' else '-'\n";
        script += "print(le.hex(), be.hex(), t)\n";
    }
    const std::vector<std::string> expected = python(script);
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        VoVariant* v = value(c.type);
        ASSERT_NE(v, nullptr);
        c.set(*v);
        Writer little, big;
        ASSERT_EQ(v->getType().writeToStream(*v, little.stream, VoEndianType::Little), VO_EOK);
        ASSERT_EQ(v->getType().writeToStream(*v, big.stream, VoEndianType::Big), VO_EOK);
        const std::string line = little.written() + " " + big.written() + " ";
        if (std::strchr("fd", c.format[0]))
            EXPECT_EQ(line + text(*v), expected[i]) << c.type << " " << c.literal;
        else
            EXPECT_EQ(line + "-", expected[i]) << c.type << " " << c.literal;

        // Read back in both orders into fresh values.
        for (Writer* w : {&little, &big}) {
            VoVariant* back = value(c.type);
            VoStreamMemoryRO in(w->memory, w->stream.getPosition());
            ASSERT_EQ(back->getType().readFromStream(*back, in, w == &little ? VoEndianType::Little : VoEndianType::Big),
                      VO_EOK);
            Writer again;
            back->getType().writeToStream(*back, again.stream, w == &little ? VoEndianType::Little : VoEndianType::Big);
            EXPECT_EQ(again.written(), w->written()) << c.type;
        }
    }
}

TEST_F(Variants, BinaryFormsOfVectorsNamesAndStrings) {
    struct Case {
        const char* type;
        const char* from;
        VoEndianType::Type order;
        const char* bytes;
    } cases[] = {
        {"int32", "1", VoEndianType::Little, "01000000"},
        {"int32", "1", VoEndianType::Big, "00000001"},
        // Each lane reversed on its own: 1.0f is 3f800000.
        {"vector4", "1,2,3,4", VoEndianType::Big, "3f800000400000004040000040800000"},
        {"vector4", "1,2,3,4", VoEndianType::Little, "0000803f000000400000404000008040"},
        {"vector3", "1,2,3", VoEndianType::Big, "3f800000400000004040000000000000"},
        {"dstring", "abc", VoEndianType::Little, "03000000616263"},
        {"dstring", "abc", VoEndianType::Big, "00000003616263"},
        {"dstring", "", VoEndianType::Little, "00000000"},
        {"shortname", "abcdefghijklmnopqrst", VoEndianType::Big, "0f6162636465666768696a6b6c6d6e6f"},
        {"shortname", "", VoEndianType::Little, "00"},
    };
    for (const Case& c : cases) {
        VoVariant* v = value(c.type, c.from);
        Writer out;
        ASSERT_EQ(v->getType().writeToStream(*v, out.stream, c.order), VO_EOK) << c.type;
        EXPECT_EQ(out.written(), c.bytes) << c.type << " " << c.from;

        VoVariant* back = value(c.type);
        VoStreamMemoryRO in(out.memory, out.stream.getPosition());
        ASSERT_EQ(back->getType().readFromStream(*back, in, c.order), VO_EOK) << c.type;
        EXPECT_EQ(text(*back), text(*v)) << c.type;
        EXPECT_EQ(in.getPosition(), out.stream.getPosition());
    }

    VoVariantValue<Matrix4> matrix(Matrix4::identity());
    Writer out;
    ASSERT_EQ(matrix.getType().writeToStream(matrix, out.stream, VoEndianType::Big), VO_EOK);
    EXPECT_EQ(out.written(),
              "3f800000000000000000000000000000"
              "000000003f8000000000000000000000"
              "00000000000000003f80000000000000"
              "0000000000000000000000003f800000");
}

TEST_F(Variants, ReadingChecksLengthsAndKeepsThePreviousValueOnFailure) {
    // A short-name length above 15 fails before any character is read.
    const std::uint8_t longName[] = {16, 'a', 'b'};
    VoVariant* name = value("shortname", "before");
    VoStreamMemoryRO nameIn(longName, sizeof longName);
    VoErrnoCatch caught;
    EXPECT_EQ(name->getType().readFromStream(*name, nameIn, VoEndianType::Little), VO_EIO);
    EXPECT_EQ(caught.m_errno, VO_EIO);
    EXPECT_EQ(nameIn.getPosition(), 1u);
    EXPECT_EQ(text(*name), "before");

    // A string buffer takes counts below its capacity only.
    char characters[4] = {};
    VoVariantValue<VoStringBuffer> view(VoStringBuffer(characters, sizeof characters));
    const std::uint8_t four[] = {4, 0, 0, 0, 'a', 'b', 'c', 'd'};
    VoStreamMemoryRO fourIn(four, sizeof four);
    EXPECT_EQ(view.getType().readFromStream(view, fourIn, VoEndianType::Little), VO_ENOBUFS);
    EXPECT_EQ(fourIn.getPosition(), 4u);
    const std::uint8_t three[] = {3, 0, 0, 0, 'x', 'y', 'z'};
    VoStreamMemoryRO threeIn(three, sizeof three);
    EXPECT_EQ(view.getType().readFromStream(view, threeIn, VoEndianType::Little), VO_EOK);
    EXPECT_STREQ(characters, "xyz");

    // A short stream leaves a scalar as it was.
    VoVariantValue<int> number(42);
    const std::uint8_t two[] = {1, 2};
    VoStreamMemoryRO twoIn(two, sizeof two);
    EXPECT_NE(number.getType().readFromStream(number, twoIn, VoEndianType::Little), VO_EOK);
    EXPECT_EQ(number.getValue(), 42);

    // A string that cannot grow is VO_ENOMEM.
    VoVariant* grown = value("dstring");
    pool.failAfter(0);
    VoStreamMemoryRO stringIn(three, sizeof three);
    EXPECT_EQ(grown->getType().readFromStream(*grown, stringIn, VoEndianType::Little), VO_ENOMEM);
    pool.neverFail();
}

// The dictionary's description only handles dictionaries.
TEST_F(Variants, TheDictionaryDescriptionChecksTheVariantsType) {
    const VoTypeInfo& dictionaryType = *VoTypeInfo::getTypeFromName("valdict");
    VoVariantValue<int> number(1);
    Writer out;
    EXPECT_EQ(dictionaryType.writeToStream(number, out.stream, VoEndianType::Little), VO_EDOOFUS);
    EXPECT_EQ(out.stream.getPosition(), 0u);
    const std::uint8_t empty[] = {0, 0, 0, 0};
    VoStreamMemoryRO in(empty, sizeof empty);
    EXPECT_EQ(dictionaryType.readFromStream(number, in, VoEndianType::Little), VO_EDOOFUS);
    EXPECT_EQ(in.getPosition(), 0u);
}

TEST_F(Variants, StringValuesCopyIntoTheStorageTheyHave) {
    VoVariant* source = value("dstring", "longer text");
    VoVariant* target = value("dstring", "abc");
    // setValue keeps the target's capacity (4): the text is cut.
    static_cast<VoVariantInstance<VoString>*>(target)->setValue(*source->getValueIf<VoString>());
    EXPECT_EQ(text(*target), "lon");
    // setFromString grows.
    target->setFromString("longer text again");
    EXPECT_EQ(text(*target), "longer text again");

    test::FailingPool other;
    VoVariant* clone = source->createClone(other);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(text(*clone), "longer text");
    EXPECT_EQ(&clone->getValueIf<VoString>()->getPool(), &other);
    voDestroyVariant(clone, other);
    EXPECT_EQ(other.getSizeUsed(), 0u);

    // String-buffer clones share the characters.
    char characters[8] = "shared";
    VoVariantValue<VoStringBuffer> view(VoStringBuffer(characters, sizeof characters));
    VoVariant* viewClone = view.createClone(pool);
    made.push_back(viewClone);
    viewClone->setFromString("both");
    EXPECT_STREQ(characters, "both");
}

namespace {

// Answers every transfer "in progress" and gives the wait's result.
class PendingStream : public VoStreamMemory {
public:
    using VoStreamMemory::VoStreamMemory;
    VOerrno beginRead(void* destination, unsigned long size) override {
        m_pending = read(destination, size);
        return VO_EINPROGRESS;
    }
    VOerrno beginWrite(const void* source, unsigned long size) override {
        m_pending = write(source, size);
        return VO_EINPROGRESS;
    }
    VOerrno wait(std::uint32_t milliseconds) const override {
        waited = milliseconds;
        return failWait ? failWait : m_pending;
    }
    mutable std::uint32_t waited = 0;
    VOerrno failWait = VO_EOK;

private:
    VOerrno m_pending = VO_EOK;
};

}  // namespace

TEST_F(Variants, AsynchronousTransfersWaitForEverAndTakeTheWaitsResult) {
    std::uint8_t memory[16] = {};
    PendingStream stream(memory, sizeof memory);
    VoVariantValue<int> number(0x01020304);
    EXPECT_EQ(number.getType().writeToStream(number, stream, VoEndianType::Big), VO_EOK);
    EXPECT_EQ(stream.waited, 0xFFFFFFFFu);
    EXPECT_EQ(hex(memory, 4), "01020304");

    stream.reset();
    VoVariantValue<int> back(0);
    EXPECT_EQ(back.getType().readFromStream(back, stream, VoEndianType::Big), VO_EOK);
    EXPECT_EQ(back.getValue(), 0x01020304);

    stream.reset();
    stream.failWait = VO_ETIMEDOUT;
    VoVariantValue<int> kept(9);
    EXPECT_EQ(kept.getType().readFromStream(kept, stream, VoEndianType::Big), VO_ETIMEDOUT);
    EXPECT_EQ(kept.getValue(), 9);
    std::uint32_t guid = 0;
    EXPECT_EQ(voReadGuidFromStream(guid, stream), VO_ETIMEDOUT);
}

TEST(VoTypeInfo, IdsTravelAsTheyLieInMemory) {
    std::uint8_t memory[4] = {};
    VoStreamMemory out(memory, sizeof memory);
    ASSERT_EQ(voWriteGuidToStream(TypeInfo_VOint32::c_guid, out), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(memory), 4), "si32");
    VoStreamMemoryRO in(memory, sizeof memory);
    std::uint32_t guid = 0;
    ASSERT_EQ(voReadGuidFromStream(guid, in), VO_EOK);
    EXPECT_EQ(VoTypeInfo::getTypeFromGUID(guid), VoTypeInfo::getTypeFromName("int32"));
}
