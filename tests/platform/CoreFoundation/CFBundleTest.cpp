// Bundles laid out in a temporary folder the way the build lays out tzk4.app,
// flat program folders, localised resources, and the real tzk4.app.

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFNumber.h"

namespace {

std::string Text(CFStringRef text) {
    if (!text) return "<null>";
    char buffer[4096];
    return CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<bad>";
}

std::string PathOf(CFURLRef url) {
    if (!url) return "<null>";
    UInt8 buffer[PATH_MAX];
    std::string path = CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)
                           ? reinterpret_cast<const char*>(buffer)
                           : "<bad>";
    CFRelease(url);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

CFURLRef URL(const std::string& path, bool folder) {
    return CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), folder);
}

class CFBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cfbundle-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mApp = mRoot + "/Game.app";
        Write(mApp + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\"><dict>"
              "<key>CFBundleExecutable</key><string>game</string>"
              "<key>CFBundleIdentifier</key><string>org.example.game</string>"
              "<key>CFBundleDevelopmentRegion</key><string>en</string>"
              "<key>OskelRegistryPath</key><string>Registry.xml</string>"
              "<key>Count</key><integer>3</integer>"
              "</dict></plist>\n");
        Write(mApp + "/Contents/MacOS/game", "#!/bin/sh\n");
        chmod((mApp + "/Contents/MacOS/game").c_str(), 0755);
        Write(mApp + "/Contents/Resources/data.txt", "plain");
        Write(mApp + "/Contents/Resources/Sub/deep.xml", "deep");
        Write(mApp + "/Contents/Resources/en.lproj/Strings.strings", "en");
        Write(mApp + "/Contents/Resources/fr.lproj/Strings.strings", "fr");
        Write(mApp + "/Contents/Resources/Base.lproj/Only.nib", "base");
        mkdir((mApp + "/Contents/Frameworks").c_str(), 0755);
        if (const char* language = std::getenv("LANGUAGE")) mSavedLanguage = language, mHadLanguage = true;
    }
    void TearDown() override {
        if (mHadLanguage)
            setenv("LANGUAGE", mSavedLanguage.c_str(), 1);
        else
            unsetenv("LANGUAGE");
        std::system(("rm -rf '" + mRoot + "'").c_str());
    }

    static void Write(const std::string& path, const std::string& text) {
        std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str());
        std::ofstream(path, std::ios::binary) << text;
    }

    CFBundleRef OpenApp() const {
        CFURLRef url = URL(mApp, true);
        CFBundleRef bundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
        return bundle;
    }

    std::string mRoot, mApp, mSavedLanguage;
    bool mHadLanguage = false;
};

TEST_F(CFBundleTest, AppLayoutGivesItsFoldersExecutableAndInformation) {
    CFBundleRef bundle = OpenApp();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFGetTypeID(bundle), CFBundleGetTypeID());
    EXPECT_EQ(PathOf(CFBundleCopyBundleURL(bundle)), mApp);
    EXPECT_EQ(PathOf(CFBundleCopyResourcesDirectoryURL(bundle)), mApp + "/Contents/Resources");
    EXPECT_EQ(PathOf(CFBundleCopyPrivateFrameworksURL(bundle)), mApp + "/Contents/Frameworks");
    EXPECT_EQ(PathOf(CFBundleCopyExecutableURL(bundle)), mApp + "/Contents/MacOS/game");
    EXPECT_EQ(CFBundleCopyAuxiliaryExecutableURL(bundle, CFSTR("missing")), nullptr);
    EXPECT_EQ(CFBundleCopyAuxiliaryExecutableURL(bundle, CFSTR("../Info.plist")), nullptr);
    EXPECT_EQ(Text(CFBundleGetIdentifier(bundle)), "org.example.game");
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("OskelRegistryPath")))),
              "Registry.xml");
    CFTypeRef count = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("Count"));
    ASSERT_NE(count, nullptr);
    int value = 0;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(count), kCFNumberIntType, &value));
    EXPECT_EQ(value, 3);
    CFRelease(bundle);
}

TEST_F(CFBundleTest, ResourcesAreFoundPlainThenLocalisedAndNeverOutsideTheBundle) {
    setenv("LANGUAGE", "fr_FR", 1);
    CFBundleRef bundle = OpenApp();
    ASSERT_NE(bundle, nullptr);
    const std::string resources = mApp + "/Contents/Resources";
    struct Case {
        CFStringRef name, type, sub;
        std::string expected;
    } cases[] = {
        {CFSTR("data"), CFSTR("txt"), nullptr, resources + "/data.txt"},
        {CFSTR("data.txt"), nullptr, nullptr, resources + "/data.txt"},
        {CFSTR("data.txt"), CFSTR(""), nullptr, resources + "/data.txt"},
        {CFSTR("deep"), CFSTR(".xml"), CFSTR("Sub"), resources + "/Sub/deep.xml"},
        {CFSTR("Strings"), CFSTR("strings"), nullptr, resources + "/fr.lproj/Strings.strings"},
        {CFSTR("Only"), CFSTR("nib"), nullptr, resources + "/Base.lproj/Only.nib"},
        {CFSTR("missing"), CFSTR("txt"), nullptr, "<null>"},
        {CFSTR("../Info"), CFSTR("plist"), nullptr, "<null>"},
        {CFSTR("Info"), CFSTR("plist"), CFSTR(".."), "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, c.name, c.type, c.sub)), c.expected) << Text(c.name);

    // No French: the development region's strings.
    setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, CFSTR("Strings"), CFSTR("strings"), nullptr)),
              resources + "/en.lproj/Strings.strings");
    EXPECT_EQ(PathOf(CFBundleCopyResourceURLForLocalization(bundle, CFSTR("Strings"), CFSTR("strings"), nullptr,
                                                            CFSTR("fr"))),
              resources + "/fr.lproj/Strings.strings");

    CFArrayRef localizations = CFBundleCopyBundleLocalizations(bundle);
    ASSERT_EQ(CFArrayGetCount(localizations), 3);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations, 0))), "Base");
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations, 2))), "fr");
    setenv("LANGUAGE", "fr_CA:en", 1);
    CFArrayRef preferred = CFBundleCopyPreferredLocalizationsFromArray(localizations);
    ASSERT_EQ(CFArrayGetCount(preferred), 1);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(preferred, 0))), "fr");
    CFRelease(preferred);
    // By preferences: each suitable entry once, in preference order.
    const auto forPreferences = [&](CFArrayRef preferences) {
        std::vector<std::string> texts;
        CFArrayRef chosen = CFBundleCopyLocalizationsForPreferences(localizations, preferences);
        for (CFIndex i = 0; i < CFArrayGetCount(chosen); ++i)
            texts.push_back(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(chosen, i))));
        CFRelease(chosen);
        return texts;
    };
    EXPECT_EQ(forPreferences(nullptr), (std::vector<std::string>{"fr", "en"}));
    const void* germanThenEnglish[] = {CFSTR("de"), CFSTR("en_GB"), CFSTR("en")};
    CFArrayRef preferences = CFArrayCreate(nullptr, germanThenEnglish, 3, &kCFTypeArrayCallBacks);
    EXPECT_EQ(forPreferences(preferences), (std::vector<std::string>{"en"}));
    CFRelease(preferences);
    const void* none[] = {CFSTR("ja")};
    preferences = CFArrayCreate(nullptr, none, 1, &kCFTypeArrayCallBacks);
    EXPECT_EQ(forPreferences(preferences), (std::vector<std::string>{"Base"}));  // nothing suits: the first
    CFRelease(preferences);
    CFRelease(localizations);

    CFArrayRef texts = CFBundleCopyResourceURLsOfType(bundle, CFSTR("txt"), nullptr);
    ASSERT_EQ(CFArrayGetCount(texts), 1);
    CFRelease(texts);
    CFRelease(bundle);
}

TEST_F(CFBundleTest, ProgramInsideAnAppUsesTheAppAndALooseProgramItsFolder) {
    CFURLRef inside = URL(mApp + "/Contents/MacOS/game", false);
    CFBundleRef bundle = _CFBundleCreateForExecutableURL(nullptr, inside);
    CFRelease(inside);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(PathOf(CFBundleCopyBundleURL(bundle)), mApp);
    EXPECT_EQ(PathOf(CFBundleCopyExecutableURL(bundle)), mApp + "/Contents/MacOS/game");
    CFRelease(bundle);

    // A loose program: its folder is a flat bundle, resources in it directly.
    Write(mRoot + "/tools/tool", "x");
    Write(mRoot + "/tools/readme.txt", "r");
    CFURLRef loose = URL(mRoot + "/tools/tool", false);
    bundle = _CFBundleCreateForExecutableURL(nullptr, loose);
    CFRelease(loose);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(PathOf(CFBundleCopyBundleURL(bundle)), mRoot + "/tools");
    EXPECT_EQ(PathOf(CFBundleCopyResourcesDirectoryURL(bundle)), mRoot + "/tools");
    EXPECT_EQ(PathOf(CFBundleCopyResourceURL(bundle, CFSTR("readme"), CFSTR("txt"), nullptr)),
              mRoot + "/tools/readme.txt");
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    EXPECT_EQ(CFBundleGetIdentifier(bundle), nullptr);
    CFRelease(bundle);

    // A damaged Info.plist reads as none.
    Write(mApp + "/Contents/Info.plist", "<plist><dict><key>x</key>");
    bundle = OpenApp();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    CFRelease(bundle);

    CFURLRef nothing = URL(mRoot + "/nothing", true);
    EXPECT_EQ(CFBundleCreate(nullptr, nothing), nullptr);
    CFRelease(nothing);
}

TEST(CFBundleMainTest, MainBundleIsTheTestProgramsFolder) {
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, CFBundleGetMainBundle());
    char buffer[PATH_MAX + 1] = {};
    ASSERT_GT(readlink("/proc/self/exe", buffer, PATH_MAX), 0);
    const std::string exe = buffer;
    EXPECT_EQ(PathOf(CFBundleCopyExecutableURL(main)), exe);
    EXPECT_EQ(PathOf(CFBundleCopyBundleURL(main)), exe.substr(0, exe.rfind('/')));
}

TEST(CFBundleMainTest, BuiltApplicationBundleReadsItsInformation) {
    const std::string app = std::string(TZ_BUILD_DIR) + "/tzk4.app";
    struct stat info;
    if (stat((app + "/Contents/Info.plist").c_str(), &info) != 0) GTEST_SKIP() << "no tzk4.app in this build";
    CFURLRef exe = URL(app + "/Contents/MacOS/tzk4", false);
    CFBundleRef bundle = _CFBundleCreateForExecutableURL(nullptr, exe);
    CFRelease(exe);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(PathOf(CFBundleCopyBundleURL(bundle)), app);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleExecutableKey))),
              "tzk4");
    EXPECT_NE(CFBundleGetIdentifier(bundle), nullptr);
    CFRelease(bundle);
}

}  // namespace
