// CFArray / CFDictionary / StCFRef over property lists that Python's plistlib
// writes and reads.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/System/CFArray.h"
#include "Carbon/System/CFDictionary.h"
#include "Carbon/System/StCFRef.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"

namespace {

CString S(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

class CFWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cfwrappers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + mRoot + "'").c_str()); }

    CFile At(const std::string& name) const { return CFile(S((mRoot + "/" + name).c_str()), kCFURLPOSIXPathStyle); }

    // Runs a python3 script with the test folder as its working folder.
    int Python(const std::string& script) const {
        std::string path = mRoot + "/script.py";
        std::ofstream(path) << script;
        return std::system(("cd '" + mRoot + "' && python3 script.py").c_str());
    }

    std::string mRoot;
};

const char kSettingsScript[] = R"(
import plistlib
settings = {
    'DISPLAY': {'Width': 1920, 'Height': 1080, 'Mode': 'full screen'},
    'Big': 70000, 'Small': 5, 'Text': '5', 'Negative': -7, 'Huge': 2**40, 'Half': 2.5,
    'Name': 'Caf\u00e9 \u4e16\u754c <&>',
    'Levels': [{'Id': 1}, 'two', 3, {'Id': 4}],
    'Flag': True,
}
with open('settings.plist', 'wb') as f:
    plistlib.dump(settings, f, fmt=plistlib.FMT_XML)
with open('list.plist', 'wb') as f:
    plistlib.dump([7, 'x', {'k': 'v'}], f, fmt=plistlib.FMT_XML)
)";

TEST_F(CFWrappers, ReadsWhatPlistlibWritesWithNeutralDefaults) {
    ASSERT_EQ(Python(kSettingsScript), 0);
    CFile file = At("settings.plist");
    CFDictionary settings(file);
    ASSERT_TRUE(settings.IsValid());
    EXPECT_EQ(settings.GetElementCount(), 10);

    // Exact conversions only: 70,000 does not fit 16 bits, a string is no number.
    EXPECT_EQ(settings.GetValueUInt16(S("Big")), 0);
    EXPECT_EQ(settings.GetValueUInt32(S("Big")), 70000u);
    EXPECT_EQ(settings.GetValueUInt16(S("Small")), 5);
    EXPECT_EQ(settings.GetValueUInt16(S("Text")), 0);
    EXPECT_EQ(settings.GetValueSInt32(S("Negative")), -7);
    EXPECT_EQ(settings.GetValueSInt32(S("Huge")), 0);
    EXPECT_EQ(settings.GetValueUInt64(S("Huge")), 1ull << 40);
    EXPECT_EQ(settings.GetValueSInt32(S("Half")), 0);
    EXPECT_EQ(settings.GetValueSInt32(S("Missing")), 0);

    EXPECT_TRUE(settings.GetValueString(S("Name")) == CString(u"Caf\u00e9 \u4e16\u754c <&>"));
    EXPECT_TRUE(settings.GetValueString(S("Small")).IsEmpty());
    EXPECT_TRUE(settings.HasKey(S("Flag")));
    EXPECT_FALSE(settings.HasKey(S("flag")));
    EXPECT_EQ(settings.GetValueCheckedCFType(S("Flag"), CFBooleanGetTypeID()), kCFBooleanTrue);
    EXPECT_EQ(settings.GetValueCheckedCFType(S("Flag"), CFNumberGetTypeID()), nullptr);

    // Wrong types give invalid wrappers, never a misread one.
    EXPECT_FALSE(settings.GetValueDictionary(S("Levels"), false).IsValid());
    EXPECT_FALSE(settings.GetValueArray(S("DISPLAY"), false).IsValid());

    CFArray levels = settings.GetValueArray(S("Levels"), false);
    ASSERT_TRUE(levels.IsValid());
    EXPECT_EQ(levels.GetCount(), 4);
    EXPECT_EQ(levels.GetValueDictionary(3, false).GetValueSInt32(S("Id")), 4);
    EXPECT_FALSE(levels.GetValueDictionary(1, false).IsValid());
    EXPECT_TRUE(levels.GetValueString(1) == S("two"));
    EXPECT_TRUE(levels.GetValueString(2).IsEmpty());
    EXPECT_EQ(levels.GetValueInt32(2), 3);
    EXPECT_EQ(levels.GetValueInt32(1), 0);
    EXPECT_EQ(levels.GetValueInt32(4), 0);
    EXPECT_EQ(levels.GetValueInt32(-1), 0);

    CFile listFile = At("list.plist");
    CFArray list(listFile);
    ASSERT_TRUE(list.IsValid());
    EXPECT_EQ(list.GetValueInt32(0), 7);
    // A root of the other kind leaves the wrapper invalid.
    CFDictionary notADictionary(listFile);
    EXPECT_FALSE(notADictionary.IsValid());
    CFArray notAnArray(file);
    EXPECT_FALSE(notAnArray.IsValid());
}

TEST_F(CFWrappers, CaseInsensitiveLookupAndCopies) {
    ASSERT_EQ(Python(kSettingsScript), 0);
    CFile file = At("settings.plist");
    CFDictionary settings(file);
    CFDictionary shared = settings.GetValueDictionaryCaseInsenstive(S("Display"), false);
    CFDictionary copy = settings.GetValueDictionaryCaseInsenstive(S("display"), true);
    ASSERT_TRUE(shared.IsValid());
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(shared.GetCFDictionary(), settings.GetValueDictionary(S("DISPLAY"), false).GetCFDictionary());
    EXPECT_NE(copy.GetCFDictionary(), shared.GetCFDictionary());
    EXPECT_TRUE(CFEqual(copy.GetCFDictionary(), shared.GetCFDictionary()));
    EXPECT_EQ(CFGetRetainCount(copy.GetCFDictionary()), 1);
    EXPECT_EQ(copy.GetValueUInt32(S("Width")), 1920u);
    EXPECT_FALSE(settings.GetValueDictionaryCaseInsenstive(S("name"), false).IsValid());
    EXPECT_FALSE(settings.GetValueDictionaryCaseInsenstive(S("Nothing"), false).IsValid());

    CFArray levels = settings.GetValueArray(S("Levels"), true);
    EXPECT_EQ(CFGetRetainCount(levels.GetCFArray()), 1);
    EXPECT_EQ(levels.GetCount(), 4);
}

TEST_F(CFWrappers, BuiltDictionaryIsReadByPlistlib) {
    CFDictionary root(true, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionary child(true, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CString key = S("Title");
    CString value = S("\u00c9t\u00e9 & <co>");
    child.SetValueString(key, value);
    child.SetValueUInt32(S("Count"), 0xFFFFFFFFu);
    // The stored texts are the dictionary's own: later edits of the CStrings do not reach them.
    key.Append(S("X"));
    value.Append(S("Y"));
    EXPECT_TRUE(child.GetValueString(S("Title")) == S("\u00c9t\u00e9 & <co>"));
    EXPECT_EQ(child.GetValueUInt32(S("Count")), 0xFFFFFFFFu);
    root.SetValueDictionary(S("Child"), child);
    root.SetValueDictionary(S("Invalid"), CFDictionary());
    EXPECT_EQ(root.GetElementCount(), 1);

    CFArray array(true, &kCFTypeArrayCallBacks);
    array.AppendValueDictionary(child);
    array.AppendValueDictionary(CFDictionary());
    EXPECT_EQ(array.GetCount(), 1);

    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, root.GetCFDictionary());
    ASSERT_NE(xml, nullptr);
    std::ofstream(mRoot + "/built.plist", std::ios::binary)
        .write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), CFDataGetLength(xml));
    CFRelease(xml);
    EXPECT_EQ(Python("import plistlib, sys\n"
                     "d = plistlib.load(open('built.plist', 'rb'))\n"
                     "sys.exit(0 if d == {'Child': {'Title': '\\u00c9t\\u00e9 & <co>', 'Count': -1}} else 1)\n"),
              0);
}

TEST_F(CFWrappers, BadPropertyListsKeepWhatWasHeld) {
    CFDictionary dictionary;
    ASSERT_EQ(dictionary.ParseDict(S("<plist version=\"1.0\"><dict><key>A</key><integer>1</integer></dict></plist>")),
              0);
    ASSERT_EQ(dictionary.GetValueSInt32(S("A")), 1);
    CFDictionaryRef held = dictionary.GetCFDictionary();

    const char* bad[] = {
        "no property list at all",
        "<plist version=\"1.0\"><dict><key>A</key><integer>2</integer>",  // truncated
        "<plist version=\"1.0\"><dict><key>A</key><integer>x</integer></dict></plist>",
        "<plist><dict><key>A</key></dict></plist>",  // key without value
        "<!DOCTYPE plist [<!ENTITY e \"boom\">]><plist><string>&e;</string></plist>",
        "",
    };
    for (const char* text : bad) {
        EXPECT_EQ(dictionary.ParseDict(S(text)), -50) << text;
        EXPECT_EQ(dictionary.GetCFDictionary(), held) << text;
    }
    // A valid list whose root is no dictionary is refused the same way.
    EXPECT_EQ(dictionary.ParseDict(S("<plist><array/></plist>")), -50);
    EXPECT_EQ(dictionary.GetValueSInt32(S("A")), 1);

    // A file cut short: the file constructor gives an invalid wrapper, ParseDict
    // keeps the old dictionary, and a missing file reports the read status.
    ASSERT_EQ(Python(kSettingsScript), 0);
    std::string whole;
    {
        std::ifstream in(mRoot + "/settings.plist", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(mRoot + "/cut.plist", std::ios::binary) << whole.substr(0, whole.size() / 2);
    CFile cut = At("cut.plist");
    EXPECT_FALSE(CFDictionary(cut).IsValid());
    EXPECT_EQ(dictionary.ParseDict(cut), -50);
    EXPECT_EQ(dictionary.GetCFDictionary(), held);
    CFile missing = At("missing.plist");
    EXPECT_EQ(dictionary.ParseDict(missing), -43);
    EXPECT_FALSE(CFArray(missing).IsValid());

    StCFRef ref;
    EXPECT_EQ(ref.ParsePList(nullptr, 0), -50);
    EXPECT_EQ(ref.Get(), nullptr);
    NData data(whole.size(), whole.data());
    EXPECT_EQ(ref.ParsePList(data), 0);
    EXPECT_EQ(CFGetTypeID(ref.Get()), CFDictionaryGetTypeID());
}

TEST(CFWrappersBasics, InvalidWrappersAndAssignment) {
    CFArray array;
    CFDictionary dictionary;
    EXPECT_FALSE(array.IsValid());
    EXPECT_EQ(array.GetCount(), 0);
    EXPECT_FALSE(array.GetValueDictionary(0, true).IsValid());
    EXPECT_FALSE(dictionary.HasKey(S("x")));
    EXPECT_EQ(dictionary.GetElementCount(), 0);
    EXPECT_FALSE(dictionary.GetValueArray(S("x"), false).IsValid());
    EXPECT_FALSE(CFArray(static_cast<CFArrayRef>(nullptr)).IsValid());

    CFDictionary a(true, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFIndex before = CFGetRetainCount(a.GetCFDictionary());
    a = a;
    EXPECT_EQ(CFGetRetainCount(a.GetCFDictionary()), before);
    {
        CFDictionary b = a;
        EXPECT_EQ(CFGetRetainCount(a.GetCFDictionary()), before + 1);
        CFDictionary c;
        c = b;
        EXPECT_EQ(CFGetRetainCount(a.GetCFDictionary()), before + 2);
    }
    EXPECT_EQ(CFGetRetainCount(a.GetCFDictionary()), before);

    // Something that is no dictionary is not wrapped as one.
    CFArray realArray(false, &kCFTypeArrayCallBacks);
    CFDictionary wrong(reinterpret_cast<CFDictionaryRef>(realArray.GetCFArray()));
    EXPECT_FALSE(wrong.IsValid());
}

}  // namespace
