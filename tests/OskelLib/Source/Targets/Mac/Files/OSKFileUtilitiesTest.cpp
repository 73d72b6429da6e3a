// Archived objects: round trips, archives read by Python's plistlib, archives
// made by Python naming unknown classes or looping (refused), and the folder
// of archived objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CoreFoundation/CoreFoundation.h"
#include "OskelLib/Source/Carbon/Files/CFileTestFolder.h"
#include "Targets/Mac/Files/OSKFileUtilities.h"

namespace {

CString S(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }

// A record like the ones the shell stores: nested containers of every kind.
CFDictionaryRef MakeRecord() {
    CFMutableDictionaryRef record =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    int score = 1234;
    double lap = 83.25;
    CFNumberRef scoreNumber = CFNumberCreate(nullptr, kCFNumberIntType, &score);
    CFNumberRef lapNumber = CFNumberCreate(nullptr, kCFNumberDoubleType, &lap);
    const UInt8 bytes[] = {0, 1, 2, 255};
    CFDataRef data = CFDataCreate(nullptr, bytes, sizeof bytes);
    CFDateRef date = CFDateCreate(nullptr, 700000000.5);
    const void* items[] = {CFSTR("a"), scoreNumber, kCFBooleanTrue};
    CFArrayRef array = CFArrayCreate(nullptr, items, 3, &kCFTypeArrayCallBacks);
    CFDictionarySetValue(record, CFSTR("name"), CFSTR("Player \xC3\xA9"));
    CFDictionarySetValue(record, CFSTR("score"), scoreNumber);
    CFDictionarySetValue(record, CFSTR("lap"), lapNumber);
    CFDictionarySetValue(record, CFSTR("ghost"), data);
    CFDictionarySetValue(record, CFSTR("when"), date);
    CFDictionarySetValue(record, CFSTR("list"), array);
    CFDictionarySetValue(record, CFSTR("online"), kCFBooleanFalse);
    for (CFTypeRef object : {static_cast<CFTypeRef>(scoreNumber), static_cast<CFTypeRef>(lapNumber),
                             static_cast<CFTypeRef>(data), static_cast<CFTypeRef>(date), static_cast<CFTypeRef>(array)})
        CFRelease(object);
    return record;
}

class OSKFileUtilitiesTest : public CFileTestFolder {
protected:
    // Runs a Python script with the folder as working directory.
    int Python(const std::string& script) const {
        const std::string file = Path("script.py");
        FILE* out = std::fopen(file.c_str(), "w");
        if (!out) return -1;
        std::fputs(script.c_str(), out);
        std::fclose(out);
        return Shell("python3 script.py");
    }
};

TEST_F(OSKFileUtilitiesTest, ArchivesRoundTripAndReadAsKeyedArchivesInPython) {
    CFDictionaryRef record = MakeRecord();
    ASSERT_TRUE(OSKFileUtilities::SerializeObjectIntoFile(record, S(Path("record.plist"))));
    CFTypeRef back = OSKFileUtilities::DeserializeFile(S(Path("record.plist")));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, record));
    CFRelease(back);
    CFRelease(record);

    EXPECT_EQ(Python(R"(
import plistlib
d = plistlib.load(open('record.plist', 'rb'))
assert d['$archiver'] == 'NSKeyedArchiver' and d['$version'] == 100000, d
objs = d['$objects']
assert objs[0] == '$null'
def uid(x):
    return x.data if isinstance(x, plistlib.UID) else x['CF$UID']
root = objs[uid(d['$top']['root'])]
cls = objs[uid(root['$class'])]
assert cls['$classname'] == 'NSDictionary' and cls['$classes'] == ['NSDictionary', 'NSObject'], cls
keys = [objs[uid(k)] for k in root['NS.keys']]
vals = dict(zip(keys, [objs[uid(v)] for v in root['NS.objects']]))
assert vals['name'] == 'Player \u00e9' and vals['score'] == 1234 and vals['lap'] == 83.25, vals
assert vals['ghost'] == bytes([0, 1, 2, 255]) and vals['online'] is False
assert vals['when']['NS.time'] == 700000000.5
)"),
              0);

    // No file name: archived only.
    EXPECT_TRUE(OSKFileUtilities::SerializeObjectIntoFile(CFSTR("x"), CString()));
    // Objects outside the property-list types are not archived.
    CFURLRef url = CFURLCreateWithString(nullptr, CFSTR("file:///tmp"), nullptr);
    EXPECT_FALSE(OSKFileUtilities::SerializeObjectIntoFile(url, S(Path("url.plist"))));
    EXPECT_FALSE(PathExists(Path("url.plist")));
    CFRelease(url);
}

TEST_F(OSKFileUtilitiesTest, ArchivesNamingUnknownClassesOrLoopingAreRefused) {
    // Archives as a keyed archiver lays them out, written by Python.
    ASSERT_EQ(Python(R"(
import plistlib
U = lambda n: {'CF$UID': n}
def archive(objects, name):
    plistlib.dump({'$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': U(1)},
                   '$objects': ['$null'] + objects}, open(name, 'wb'), fmt=plistlib.FMT_XML)
cls = lambda n: {'$classname': n, '$classes': [n, 'NSObject']}
archive([{'NS.keys': [U(3)], 'NS.objects': [U(4)], '$class': U(2)}, cls('NSMutableDictionary'),
         'k', {'NS.string': 'v', '$class': U(5)}, cls('NSMutableString')], 'good.plist')
archive([{'NS.keys': [U(3)], 'NS.objects': [U(4)], '$class': U(2)}, cls('NSDictionary'),
         'k', {'payload': 'rm -rf', '$class': U(5)}, cls('EvilTask')], 'unknown.plist')
archive([{'$class': U(2)}, cls('NSTask')], 'task.plist')
archive([{'NS.objects': [U(1)], '$class': U(2)}, cls('NSArray')], 'loop.plist')
archive([{'NS.objects': [U(0)], '$class': U(2)}, cls('NSArray')], 'null.plist')
archive([{'NS.objects': [U(99)], '$class': U(2)}, cls('NSArray')], 'range.plist')
archive([{'NS.keys': [U(3)], 'NS.objects': [], '$class': U(2)}, cls('NSDictionary'), 'k'], 'uneven.plist')
plistlib.dump({'plain': 1}, open('plain.plist', 'wb'), fmt=plistlib.FMT_XML)
open('text.plist', 'w').write('not a property list')
)"),
              0);
    CFTypeRef good = OSKFileUtilities::DeserializeFile(S(Path("good.plist")));
    ASSERT_NE(good, nullptr);
    ASSERT_EQ(CFGetTypeID(good), CFDictionaryGetTypeID());
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(static_cast<CFDictionaryRef>(good), CFSTR("k")), CFSTR("v")));
    CFRelease(good);
    for (const char* name : {"unknown.plist", "task.plist", "loop.plist", "null.plist", "range.plist", "uneven.plist",
                             "plain.plist", "text.plist", "missing.plist"})
        EXPECT_EQ(OSKFileUtilities::DeserializeFile(S(Path(name))), nullptr) << name;
    EXPECT_EQ(OSKFileUtilities::DeserializeFile(CString()), nullptr);
}

TEST_F(OSKFileUtilitiesTest, ObjectsFolderMakesItselfAndReadsBackByName) {
    OSKSerializedObjectsFolder folder;
    folder.SetFolderPath(S(Path("meta/social")));
    EXPECT_EQ(std::string(folder.GetFullpathOf(S("friends")).GetUTF8()), Path("meta/social/friends"));
    EXPECT_EQ(folder.ReadFile(S("friends")), nullptr);
    EXPECT_FALSE(folder.FileExists(S("friends")));
    CFDictionaryRef record = MakeRecord();
    ASSERT_TRUE(folder.WriteObjectToFile(record, S("friends")));
    EXPECT_TRUE(folder.FileExists(S("friends")));
    CFTypeRef back = folder.ReadFile(S("friends"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(CFEqual(back, record));
    CFRelease(back);
    CFRelease(record);
    int error = 1;
    EXPECT_TRUE(folder.DeleteFile(S("friends"), &error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(folder.DeleteFile(S("friends"), &error));
    EXPECT_EQ(error, -43);

    EXPECT_EQ(&OSKSerializedObjectsFolder::DefaultFolder(), &OSKSerializedObjectsFolder::DefaultFolder());
}

}  // namespace
