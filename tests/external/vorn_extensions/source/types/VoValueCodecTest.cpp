// The stream forms of value vectors, blobs and time stamps against a codec
// written in Python (struct, both byte orders) from their description:
// records it writes are read here, records written here are read there, and
// time stamps are checked against Python's datetime in UTC.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "external/vorn_extensions/source/types/TypeTestSupport.h"

using namespace vorn;
using namespace vorn::typetest;

namespace {

const char* const kCodec = R"PY(
import json, struct, sys
from datetime import datetime, timezone

SCALARS = {'si08': 'b', 'ui08': 'B', 'si16': 'h', 'ui16': 'H', 'si32': 'i', 'ui32': 'I',
           'si64': 'q', 'ui64': 'Q', 'fp32': 'f', 'fp64': 'd'}

def enc(t, x, o):
    if t in SCALARS: return struct.pack(o + SCALARS[t], x)
    if t == 'bool': return bytes([1 if x else 0])
    if t in ('dstr', 'sstr'):
        b = x.encode(); return struct.pack(o + 'I', len(b)) + b
    if t == 'shnm':
        b = x.encode(); return bytes([len(b)]) + b
    if t == 'blob':
        b = bytes.fromhex(x); return struct.pack(o + 'I', len(b)) + b
    if t == 'tutc': return struct.pack(o + 'I', x & 0xFFFFFFFF)
    if t == 'vvtr':
        return struct.pack(o + 'I', len(x)) + b''.join(e[0].encode() + enc(e[0], e[1], o) for e in x)
    if t == 'vdic':
        out = struct.pack(o + 'I', len(x))
        for k, (et, ex) in x:
            out += bytes([len(k)]) + k.encode() + et.encode() + enc(et, ex, o)
        return out
    raise ValueError(t)

def desc(t, x):
    if t == 'fp32': return t + ':' + '%.9g' % struct.unpack('<f', struct.pack('<f', x))[0]
    if t == 'fp64': return t + ':' + '%.17g' % x
    if t in SCALARS: return t + ':' + str(x)
    if t == 'bool': return t + ':' + ('1' if x else '0')
    if t in ('dstr', 'sstr', 'shnm'): return t + ':"' + x + '"'
    if t == 'blob': return t + ':' + bytes.fromhex(x).hex()
    if t == 'tutc': return t + ':' + str(x & 0xFFFFFFFF)
    if t == 'vvtr': return t + ':[' + ','.join(desc(e[0], e[1]) for e in x) + ']'
    if t == 'vdic': return t + ':{' + ','.join(sorted(k + '=' + desc(v[0], v[1]) for k, v in x)) + '}'
    raise ValueError(t)

def dec(t, data, pos, o):
    if t in SCALARS:
        f = o + SCALARS[t]; n = struct.calcsize(f)
        return struct.unpack_from(f, data, pos)[0], pos + n
    if t == 'bool': return data[pos] != 0, pos + 1
    if t in ('dstr', 'sstr', 'blob'):
        n = struct.unpack_from(o + 'I', data, pos)[0]; pos += 4
        if pos + n > len(data): raise ValueError('short')
        b = data[pos:pos + n]
        return (b.hex() if t == 'blob' else b.decode()), pos + n
    if t == 'shnm':
        n = data[pos]
        if n > 15: raise ValueError('name')
        return data[pos + 1:pos + 1 + n].decode(), pos + 1 + n
    if t == 'tutc': return struct.unpack_from(o + 'I', data, pos)[0], pos + 4
    if t == 'vvtr':
        n = struct.unpack_from(o + 'I', data, pos)[0]; pos += 4; out = []
        for _ in range(n):
            et = data[pos:pos + 4].decode(); v, pos = dec(et, data, pos + 4, o); out.append([et, v])
        return out, pos
    if t == 'vdic':
        n = struct.unpack_from(o + 'I', data, pos)[0]; pos += 4; out = []
        for _ in range(n):
            kl = data[pos]; k = data[pos + 1:pos + 1 + kl].decode(); pos += 1 + kl
            et = data[pos:pos + 4].decode(); v, pos = dec(et, data, pos + 4, o); out.append([k, [et, v]])
        return out, pos
    raise ValueError(t)

mode = sys.argv[1]
if mode == 'encode':
    for t, x in json.load(open(sys.argv[2])):
        print(enc(t, x, '<').hex() or '-', enc(t, x, '>').hex() or '-', desc(t, x))
elif mode == 'decode':
    t, o, data = sys.argv[2], ('<' if sys.argv[3] == 'le' else '>'), bytes.fromhex(sys.argv[4])
    v, end = dec(t, data, 0, o)
    if end != len(data): sys.exit('%d bytes left over' % (len(data) - end))
    print(desc(t, v))
elif mode == 'dates':
    for text in sys.argv[2:]:
        d = datetime.fromisoformat(text).replace(tzinfo=timezone.utc)
        s = int(d.timestamp())
        print(s, enc('tutc', s, '<').hex(), enc('tutc', s, '>').hex())
elif mode == 'date':
    v = struct.unpack('<I', bytes.fromhex(sys.argv[2]))[0]
    print(datetime.fromtimestamp(v, timezone.utc).strftime('%Y-%m-%dT%H:%M:%S'))
elif mode == 'now':
    print(int(datetime.now(timezone.utc).timestamp()))
)PY";

// Records as [type id, value]; vectors and dictionaries nest both ways.
const char* const kRecords = R"JSON([
 ["vvtr", [["si32", 1], ["bool", true]]],
 ["vvtr", []],
 ["vvtr", [["vdic", [["speed", ["fp32", 12.5]], ["name", ["dstr", "fast car"]],
                     ["inner", ["vvtr", [["ui16", 65535], ["blob", "00ff10"], ["vdic", []]]]]]],
           ["vvtr", [["vvtr", [["si64", -5], ["ui64", 18446744073709551615]]]]],
           ["tutc", 1700000000], ["shnm", "abc"], ["fp64", 0.1], ["ui08", 200], ["si08", -3],
           ["si16", -2], ["ui32", 4000000000], ["dstr", ""]]],
 ["blob", ""],
 ["blob", "0102030405060708090a"],
 ["tutc", 0],
 ["tutc", 4294967295],
 ["vdic", [["v", ["vvtr", [["blob", "ab"], ["tutc", 86400]]]], ["w", ["si32", 2]], ["v", ["bool", false]]]]
])JSON";

class ValueCodec : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/vt-codec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        s_folder = pattern;
        std::ofstream(s_folder + "/codec.py") << kCodec;
        std::ofstream(s_folder + "/records.json") << kRecords;
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + s_folder + "'").c_str()); }

    static std::string python(const std::string& arguments, bool* ok = nullptr) {
        std::string out = testsupport::RunCommand("python3 '" + s_folder + "/codec.py' " + arguments, ok);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    struct Record {
        std::string type;  // id characters
        std::vector<std::uint8_t> little, big;
        std::string description;
    };
    static std::vector<Record> records() {
        bool ok = false;
        std::istringstream lines(python("encode '" + s_folder + "/records.json'", &ok));
        EXPECT_TRUE(ok);
        std::vector<Record> out;
        std::string little, big, line;
        while (lines >> little >> big && std::getline(lines, line)) {
            Record r;
            r.little = testsupport::FromHex(little == "-" ? "" : little);
            r.big = testsupport::FromHex(big == "-" ? "" : big);
            r.description = line.substr(1);
            r.type = r.description.substr(0, 4);
            out.push_back(r);
        }
        return out;
    }
    static const char* typeName(const std::string& id) {
        if (id == "vvtr") return "valvect";
        if (id == "blob") return "Binary Object";
        if (id == "tutc") return "UTC Timestamp";
        return "valdict";
    }

    void TearDown() override { EXPECT_EQ(pool.getSizeUsed(), 0u) << "every value went back to its pool"; }

    VoMemorySystem pool{VoAllocInitialiser(0, "codec_test", nullptr)};
    static std::string s_folder;
};

std::string ValueCodec::s_folder;

}  // namespace

TEST_F(ValueCodec, PythonRecordsReadHereInBothByteOrders) {
    const std::vector<Record> all = records();
    ASSERT_EQ(all.size(), 8u);
    for (const Record& r : all) {
        for (const auto* bytes : {&r.little, &r.big}) {
            const VoEndianType::Type order = bytes == &r.little ? VoEndianType::Little : VoEndianType::Big;
            VOerrno result = VO_EOK;
            std::uint64_t consumed = 0;
            VoVariant* value = readValue(typeName(r.type), *bytes, order, pool, result, &consumed);
            ASSERT_EQ(result, VO_EOK) << r.description;
            EXPECT_EQ(consumed, bytes->size()) << r.description;
            EXPECT_EQ(describe(*value), r.description);
            voDestroyVariant(value, pool);
        }
    }
}

TEST_F(ValueCodec, RecordsWrittenHereReadByPython) {
    for (const Record& r : records()) {
        VOerrno result = VO_EOK;
        VoVariant* value = readValue(typeName(r.type), r.little, VoEndianType::Little, pool, result);
        ASSERT_NE(value, nullptr) << r.description;
        // A deep copy on another pool writes the same record.
        VoMemorySystem other(VoAllocInitialiser(0, "codec_copy", nullptr));
        VoVariant* copy = value->createClone(other);
        ASSERT_NE(copy, nullptr);
        voDestroyVariant(value, pool);
        for (const char* order : {"le", "be"}) {
            const auto written = writeValue(*copy, order[0] == 'l' ? VoEndianType::Little : VoEndianType::Big, result);
            ASSERT_EQ(result, VO_EOK);
            bool ok = false;
            EXPECT_EQ(python(std::string("decode ") + r.type + " " + order + " " + testsupport::Hex(written.data(), written.size()), &ok),
                      r.description);
            EXPECT_TRUE(ok) << r.description << " " << order;
        }
        voDestroyVariant(copy, other);
        EXPECT_EQ(other.getSizeUsed(), 0u);
    }
}

TEST_F(ValueCodec, ValuesBuiltByCodeReadByPython) {
    VoVariant* top = VoTypeInfo::getTypeFromName("valvect")->createValue(pool);
    VoValueVector& vector = *top->getValueIf<VoValueVector>();
    auto add = [&](const char* type, const char* text) -> VoVariant* {
        VoVariant* v = VoTypeInfo::getTypeFromName(type)->createValue(pool);
        if (text) v->setFromString(text);
        EXPECT_EQ(vector.append(v), VO_EOK);
        return v;
    };
    add("int32", "-7");
    VoVariant* dictionary = add("valdict", nullptr);
    VoVariant* nested = nullptr;
    ASSERT_EQ(dictionary->getValueIf<VoValueDictionary>()->addDictionary("deeper", nested), VO_EOK);
    std::uint8_t caller[4] = {0xde, 0xad, 0xbe, 0xef};
    VoVariant* blob = add("Binary Object", nullptr);
    *blob->getValueIf<VoBlob>() = VoBlob(pool, new (pool.allocate(sizeof(VoBlobBufferStatic), 8))
                                                   VoBlobBufferStatic(pool, caller, sizeof caller));
    blob->getValueIf<VoBlob>()->getBufferInterface()->setBufferUsage(3);
    add("UTC Timestamp", nullptr)->template getValueIf<VoUtcTimestamp>()->setSeconds((std::int64_t(1) << 32) + 5);
    add("dstring", "car");

    const std::string expected = "vvtr:[si32:-7,vdic:{deeper=vdic:{}},blob:deadbe,tutc:5,dstr:\"car\"]";
    EXPECT_EQ(describe(*top), "vvtr:[si32:-7,vdic:{deeper=vdic:{}},blob:deadbe,tutc:4294967301,dstr:\"car\"]");
    for (const char* order : {"le", "be"}) {
        VOerrno result = VO_EOK;
        const auto written = writeValue(*top, order[0] == 'l' ? VoEndianType::Little : VoEndianType::Big, result);
        ASSERT_EQ(result, VO_EOK);
        EXPECT_EQ(python(std::string("decode vvtr ") + order + " " + testsupport::Hex(written.data(), written.size())),
                  expected)
            << "time stamps keep their low 32 bits";
    }
    voDestroyVariant(top, pool);
}

TEST_F(ValueCodec, TimestampsAgainstPythonDatetime) {
    const char* dates[] = {"1970-01-01T00:00:00", "2000-02-29T12:34:56", "2038-01-19T03:14:08",
                           "2106-02-07T06:28:15", "2106-02-07T06:28:16"};
    std::string arguments = "dates";
    for (const char* d : dates) arguments += std::string(" ") + d;
    std::istringstream lines(python(arguments));
    for (const char* date : dates) {
        long long seconds = 0;
        std::string little, big;
        ASSERT_TRUE(lines >> seconds >> little >> big) << date;
        VoVariantValue<VoUtcTimestamp> value(VoUtcTimestamp{seconds});
        VOerrno result = VO_EOK;
        const auto le = writeValue(value, VoEndianType::Little, result);
        EXPECT_EQ(testsupport::Hex(le.data(), le.size()), little) << date;
        const auto be = writeValue(value, VoEndianType::Big, result);
        EXPECT_EQ(testsupport::Hex(be.data(), be.size()), big) << date;

        VoVariant* back = readValue("UTC Timestamp", be, VoEndianType::Big, pool, result);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getValueIf<VoUtcTimestamp>()->getSeconds(), seconds & 0xFFFFFFFF) << date;
        voDestroyVariant(back, pool);
        // Up to 2106 the instant survives; one second later it wraps to 1970.
        const bool fits = seconds <= 0xFFFFFFFFLL;
        EXPECT_EQ(python("date " + testsupport::Hex(le.data(), le.size())), fits ? date : "1970-01-01T00:00:00");
    }

    const long long before = std::stoll(python("now"));
    VoUtcTimestamp now;
    now.setFromCurrentTime();
    const long long after = std::stoll(python("now"));
    EXPECT_GE(now.getSeconds(), before);
    EXPECT_LE(now.getSeconds(), after);
}
