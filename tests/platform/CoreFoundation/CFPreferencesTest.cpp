#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "CoreFoundation/CoreFoundation.h"
#include "CoreFoundation/CFPreferences.h"
#include "TestSupport/Tools.h"

namespace {

class CFPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cfprefsXXXXXX";
        mFolder = mkdtemp(pattern);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) mSaved = old;
        mHadSaved = old != nullptr;
        // A folder that does not exist yet: synchronising makes it.
        setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
    }
    void TearDown() override {
        if (mHadSaved) setenv("XDG_CONFIG_HOME", mSaved.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    // What Python's plistlib reads from the file, as JSON text.
    std::string ReadByPlistlib(const std::string& id) {
        bool ok = false;
        const std::string out = testsupport::RunCommand(
            "python3 -c 'import plistlib, json, sys; print(json.dumps(plistlib.load(open(sys.argv[1], \"rb\")), "
            "sort_keys=True))' '" + mFolder + "/config/" + id + ".plist' 2>&1", &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }
    std::string mFolder, mSaved;
    bool mHadSaved = false;
};

}  // namespace

TEST_F(CFPreferencesTest, SynchronisedValuesAreAPropertyListThatPlistlibReads) {
    CFStringRef app = CFSTR("org.tzk4.prefs-test");
    const void* languages[] = {CFSTR("fr"), CFSTR("en")};
    CFArrayRef array = CFArrayCreate(nullptr, languages, 2, &kCFTypeArrayCallBacks);
    CFPreferencesSetAppValue(CFSTR("AppleLanguages"), array, app);
    CFRelease(array);
    int number = 42;
    CFNumberRef value = CFNumberCreate(nullptr, kCFNumberIntType, &number);
    CFPreferencesSetAppValue(CFSTR("Count"), value, app);
    CFRelease(value);
    ASSERT_TRUE(CFPreferencesAppSynchronize(app));
    EXPECT_EQ(ReadByPlistlib("org.tzk4.prefs-test"), "{\"AppleLanguages\": [\"fr\", \"en\"], \"Count\": 42}\n");

    // A removed key is gone from the file at the next synchronise.
    CFPreferencesSetAppValue(CFSTR("Count"), nullptr, app);
    CFPropertyListRef copy = CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), app);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(copy)), 2);
    CFRelease(copy);
    EXPECT_EQ(CFPreferencesCopyAppValue(CFSTR("Count"), app), nullptr);
    ASSERT_TRUE(CFPreferencesAppSynchronize(app));
    EXPECT_EQ(ReadByPlistlib("org.tzk4.prefs-test"), "{\"AppleLanguages\": [\"fr\", \"en\"]}\n");
}

TEST_F(CFPreferencesTest, ExistingFileIsReadAndBadIdentifiersAreRefused) {
    bool ok = false;
    testsupport::RunCommand("mkdir -p '" + mFolder + "/config' && python3 -c 'import plistlib, sys; "
                            "plistlib.dump({\"Kept\": True}, open(sys.argv[1], \"wb\"))' '" + mFolder +
                                "/config/org.tzk4.prefs-read.plist'",
                            &ok);
    ASSERT_TRUE(ok);
    CFStringRef app = CFSTR("org.tzk4.prefs-read");
    CFPropertyListRef kept = CFPreferencesCopyAppValue(CFSTR("Kept"), app);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept, kCFBooleanTrue);
    CFRelease(kept);
    CFPreferencesSetAppValue(CFSTR("Added"), CFSTR("text"), app);
    ASSERT_TRUE(CFPreferencesAppSynchronize(app));
    EXPECT_EQ(ReadByPlistlib("org.tzk4.prefs-read"), "{\"Added\": \"text\", \"Kept\": true}\n");

    for (CFStringRef bad : {CFSTR("../escape"), CFSTR(""), CFSTR("a/b")}) {
        CFPreferencesSetAppValue(CFSTR("Key"), CFSTR("value"), bad);
        EXPECT_FALSE(CFPreferencesAppSynchronize(bad));
    }
    EXPECT_FALSE(CFPreferencesAppSynchronize(nullptr));
}
