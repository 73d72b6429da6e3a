// The Win32 registry functions and accessors over a registry file in a
// temporary home folder.

#include "Files/TovrashRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../TestLocales.h"
#include "System/TovrashCommandLine.h"
#include "Tovrash/CommandLine.h"
#include "Tovrash/WinBase.h"

using namespace Tovrash;
namespace fs = std::filesystem;

namespace {

const char kPath[] = "Vendor/Game/registry.xml";

class SavedVariable {
public:
    explicit SavedVariable(const char* name) : mName(name) {
        if (const char* value = std::getenv(name)) mValue = value;
    }
    ~SavedVariable() {
        if (mValue) setenv(mName, mValue->c_str(), 1);
        else unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mValue;
};

class Win32RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/w32regXXXXXX";
        mHome = mkdtemp(pattern);
        setenv("HOME", mHome.c_str(), 1);
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        fs::create_directories(mHome / "legacy");
        _ResetVrashRegistryForTesting(kPath, (mHome / "legacy").c_str());
    }
    void TearDown() override {
        _ResetVrashRegistryForTesting(nullptr, nullptr);
        fs::remove_all(mHome);
    }

    fs::path RegistryFile() const { return mHome / "share" / kPath; }
    std::string FileText() const {
        std::ifstream in(RegistryFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Writes, closes and reopens the store.
    void Reopen() {
        ASSERT_EQ(RegFlushKey(nullptr), 0);
        _ResetVrashRegistryForTesting(kPath, (mHome / "legacy").c_str());
    }
    static HKEY Create(HKEY key, const char16_t* path, DWORD* disposition = nullptr) {
        HKEY made = nullptr;
        EXPECT_EQ(RegCreateKeyExW(key, path, 0, nullptr, 0, KEY_WRITE, nullptr, &made, disposition), 0);
        return made;
    }

    SavedVariable mSavedHome{"HOME"};
    SavedVariable mSavedData{"XDG_DATA_HOME"};
    fs::path mHome;
};

TEST_F(Win32RegistryTest, WithoutARegistryPathNothingIsFound) {
    _ResetVrashRegistryForTesting("", nullptr);
    HKEY key = reinterpret_cast<HKEY>(1);
    SetLastError(0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_CANTOPEN);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANTOPEN);
    EXPECT_EQ(GetRegistryDWord(HKEY_CURRENT_USER, "Software", "Value"), 0u);
    EXPECT_EQ(DoAutoInitialise(), -43);
    EXPECT_FALSE(GetVrashRegistryLocation().IsSpecified());
}

TEST_F(Win32RegistryTest, FirstCallMakesTheFoldersAndFlushWritesTheTopLevelKeys) {
    EXPECT_FALSE(fs::exists(mHome / "share" / "Vendor"));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), 0);
    EXPECT_NE(key, nullptr);
    EXPECT_TRUE(fs::is_directory(mHome / "share" / "Vendor" / "Game"));
    std::string location = GetVrashRegistryLocation().GetPath(kCFURLPOSIXPathStyle).GetString();
    if (location.size() > 1 && location.back() == '/') location.pop_back();
    EXPECT_EQ(location, (mHome / "share" / "Vendor" / "Game").string());
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
        HKEY opened = nullptr;
        EXPECT_EQ(RegOpenKeyExW(nullptr, nullptr, 0, 0, &opened), 0);
        EXPECT_EQ(opened, nullptr);
        EXPECT_NE(LocateKey(root, CString()), nullptr);
    }
    EXPECT_EQ(LocateKey(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000004))), CString()),
              nullptr);
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), 0);
    const std::string text = FileText();
    for (const char* name : {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                             "HKEY_USERS", "Software"})
        EXPECT_NE(text.find("<key name=\"" + std::string(name) + "\">"), std::string::npos) << name;
}

TEST_F(Win32RegistryTest, ContainersPathsLiveBelowTheLibraryFolder) {
    _ResetVrashRegistryForTesting("Containers/Game/registry.xml", nullptr);
    SetVrashRegistryInt32(HKEY_CURRENT_USER, NString("Software"), NString("X"), 1);
    ASSERT_EQ(RegFlushKey(nullptr), 0);
    EXPECT_TRUE(fs::is_regular_file(mHome / ".local" / "Containers" / "Game" / "registry.xml"));
}

TEST_F(Win32RegistryTest, LegacyFolderIsMovedBeforeTheStoreOpens) {
    const fs::path old = mHome / "legacy" / "Vendor" / "Game";
    fs::create_directories(old);
    std::ofstream(old / "registry.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n"
                                           "    <key name=\"HKEY_CURRENT_USER\">\n"
                                           "        <value name=\"Kept\" type=\"integer\">42</value>\n"
                                           "    </key>\n</registry>\n";
    std::ofstream(old / "other.dat") << "x";
    EXPECT_EQ(GetRegistryDWord(HKEY_CURRENT_USER, "", "Kept"), 42u);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::is_regular_file(mHome / "share" / "Vendor" / "Game" / "other.dat"));
}

TEST_F(Win32RegistryTest, CreateOpensExistingKeysAndPathsIgnoreCase) {
    DWORD disposition = 0;
    HKEY made = Create(HKEY_CURRENT_USER, u"A\\B\\C\\", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(Create(HKEY_CURRENT_USER, u"A\\B\\C", &disposition), made);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    HKEY deeper = Create(HKEY_CURRENT_USER, u"a\\b\\c\\d", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(reinterpret_cast<CRegistryKey*>(deeper), LocateKey(made, CString("D")));
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\b\\c", 0, KEY_READ, &opened), 0);
    EXPECT_EQ(opened, made);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\a\\\\b\\c\\", 0, KEY_READ, &opened), 0);
    EXPECT_EQ(opened, made);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "a\\x", 0, KEY_READ, &opened), ERROR_CANTOPEN);
    EXPECT_EQ(opened, nullptr);

    // Empty and null sub-keys hand back the given handle, whatever it is.
    HKEY bogus = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000042)));
    for (HKEY key : {made, HKEY_USERS, bogus}) {
        EXPECT_EQ(RegOpenKeyExA(key, "", 0, KEY_READ, &opened), 0);
        EXPECT_EQ(opened, key);
        EXPECT_EQ(RegOpenKeyA(key, nullptr, &opened), 0);
        EXPECT_EQ(opened, key);
    }
    EXPECT_EQ(RegCreateKeyExA(bogus, "X", 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr), ERROR_CANTOPEN);
    EXPECT_EQ(RegCreateKeyA(made, "", &opened), 0);
    EXPECT_EQ(opened, made);
    EXPECT_EQ(RegCloseKey(made), 0);
    EXPECT_EQ(RegOpenCurrentUser(KEY_READ, &opened), 0);
    EXPECT_EQ(opened, HKEY_CURRENT_USER);
}

TEST_F(Win32RegistryTest, ValuesOfEveryTypeRoundTripThroughTheFile) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Game");
    const std::int32_t number = -5;
    const unsigned char blob[] = {0, 1, 2, 0xFF, 0};
    ASSERT_EQ(RegSetValueExW(key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, sizeof(blob)), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"Grüße 😀"), 0), 0);
    ASSERT_EQ(RegSetValueExW(key, u"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(u"one\0two\0"), 18), 0);
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"default"), 16), 0);
    // Unterminated text: only the given bytes are read.
    const char16_t unterminated[] = {u'a', u'b', u'c', u'd'};
    ASSERT_EQ(RegSetValueExW(key, u"Cut", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), 6), 0);
    DWORD emptySize = 9, emptyType = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Empty", nullptr, &emptyType, nullptr, &emptySize), 0);
    EXPECT_EQ(emptyType, REG_BINARY);
    EXPECT_EQ(emptySize, 0u);
    Reopen();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\game", 0, KEY_READ, &key), 0);

    struct Case {
        const char16_t* name;
        DWORD type;
        std::string bytes;
    };
    const Case cases[] = {
        {u"Number", REG_DWORD, std::string("\xFB\xFF\xFF\xFF", 4)},
        {u"Blob", REG_BINARY, std::string(reinterpret_cast<const char*>(blob), sizeof(blob))},
        {u"Text", REG_SZ, std::string("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80", 12) + '\0'},
        {u"Multi", REG_SZ, std::string("one", 4)},
        {u"(Default)", REG_SZ, std::string("default", 8)},
        {u"", REG_SZ, std::string("default", 8)},
        {u"Cut", REG_SZ, std::string("abc", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).GetUTF8());
        DWORD type = 99, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), 0);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.bytes.size());
        std::string buffer(size + 3, '\x7F');
        size = static_cast<DWORD>(buffer.size());
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size), 0);
        EXPECT_EQ(buffer.substr(0, size), c.bytes);
        EXPECT_EQ(buffer.substr(size), "\x7F\x7F\x7F");
    }
}

TEST_F(Win32RegistryTest, SmallBuffersAskForMoreData) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Game");
    ASSERT_EQ(RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"abc"), 8), 0);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, nullptr, &size), 0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);
    char buffer[8] = "zzzzzzz";
    size = 3;
    SetLastError(0);
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    EXPECT_STREQ(buffer, "zzzzzzz");
    size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    EXPECT_STREQ(buffer, "abc");
    // Without a size only the type is told.
    type = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), nullptr), 0);
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(Win32RegistryTest, AbsentAndUnreadableValuesAreNotFound) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Game");
    const unsigned long long big = 7;
    EXPECT_EQ(RegSetValueExW(key, u"Q", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), 8), 0);
    CRegistryKey* store = LocateKey(key, CString());
    ASSERT_NE(store, nullptr);
    store->SetBoolean(CString("Flag"), 1);
    store->SetDouble(CString("Ratio"), 0.5);
    for (const char16_t* name : {u"Q", u"Flag", u"Ratio", u"Missing"}) {
        DWORD type = 99, size = 99;
        SetLastError(0);
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, nullptr, &size), ERROR_CANTOPEN);
        EXPECT_EQ(type, REG_NONE);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(GetLastError(), ERROR_CANTOPEN);
    }
    HKEY missing = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(0x80000010)));
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(missing, "Q", nullptr, nullptr, nullptr, &size), ERROR_CANTOPEN);
    EXPECT_EQ(RegSetValueExA(missing, "Q", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&big), 4), ERROR_CANTOPEN);
    EXPECT_EQ(RegDeleteValueA(missing, "Q"), ERROR_CANTOPEN);
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32RegistryTest, NarrowFormsConvertFromTheMultiByteEncoding) {
    tovrash_test::CTypeLocaleGuard guard;
    if (!tovrash_test::EnsureLocale("de_DE", "ISO-8859-15", "de_DE.ISO-8859-15") ||
        !std::setlocale(LC_CTYPE, "de_DE.ISO-8859-15"))
        GTEST_SKIP() << "no ISO-8859-15 locale";
    HKEY key = nullptr;
    // "Größe €" in ISO-8859-15.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Gr\xF6\xDF" "e", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              0);
    const char value[] = "Gr\xF6\xDF" "e \xA4";
    ASSERT_EQ(RegSetValueExA(key, "Na\xEF" "ve", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value)), 0);
    char buffer[32] = {};
    DWORD size = sizeof(buffer), type = 0;
    ASSERT_EQ(RegQueryValueExW(key, u"Naïve", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    // Values come back as UTF-8 from both forms.
    EXPECT_STREQ(buffer, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
    std::memset(buffer, 0, sizeof(buffer));
    size = sizeof(buffer);
    ASSERT_EQ(RegQueryValueExA(key, "NA\xCF" "VE", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), 0);
    EXPECT_STREQ(buffer, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC");
    EXPECT_EQ(LocateKey(HKEY_CURRENT_USER, CString(u"Software\\Größe")), LocateKey(key, CString()));

    CString text;
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, "Software\\Gr\xF6\xDF" "e", "Na\xEF" "ve", text));
    EXPECT_EQ(text, CString(u"Größe €"));
    // A text the multi-byte encoding cannot hold is kept whole.
    EXPECT_EQ(SetRegistryString(HKEY_CURRENT_USER, "Software", "Wide", CString(u"日本 😀")), 0);
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, "Software", "Wide"), CString(u"日本 😀"));

    char name[16] = {};
    DWORD length = sizeof(name);
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software", &software), 0);
    ASSERT_EQ(RegEnumKeyExA(software, 0, name, &length, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "Gr\xC3\xB6\xC3\x9F" "e");  // key names come out as UTF-8
    EXPECT_EQ(length, 7u);
}

TEST_F(Win32RegistryTest, EnumerationIsOrderedWithoutCaseAndCutsLongNames) {
    HKEY key = Create(HKEY_CURRENT_USER, u"Enum");
    for (const char16_t* name : {u"b", u"A", u"c"}) Create(key, name);
    const char* expected[] = {"A", "b", "c"};
    for (DWORD i = 0; i < 3; ++i) {
        char name[8] = "zzzzzzz";
        char keyClass[4] = "zz";
        DWORD length = sizeof(name), classLength = 9;
        FILETIME time{1, 1};
        ASSERT_EQ(RegEnumKeyExA(key, i, name, &length, nullptr, keyClass, &classLength, &time), 0);
        EXPECT_STREQ(name, expected[i]);
        EXPECT_EQ(length, 1u);
        EXPECT_EQ(keyClass[0], '\0');
        EXPECT_EQ(classLength, 0u);
        EXPECT_EQ(time.dwLowDateTime | time.dwHighDateTime, 0u);
    }
    char name[8] = {};
    DWORD length = sizeof(name);
    EXPECT_EQ(RegEnumKeyExA(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    Create(key, u"Longer");
    length = 2;
    std::strcpy(name, "zzzz");
    EXPECT_EQ(RegEnumKeyExA(key, 3, name, &length, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "L");
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(RegEnumKeyA(key, 0, name, sizeof(name)), 0);
    EXPECT_STREQ(name, "A");
}

TEST_F(Win32RegistryTest, DeletingKeysAndValues) {
    HKEY key = Create(HKEY_CURRENT_USER, u"A\\B\\C");
    EXPECT_EQ(SetRegistryDWord(HKEY_CURRENT_USER, "A\\B", "V", 3), 0);
    EXPECT_EQ(RegDeleteValueA(key, "absent"), 0);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A"), 0);
    EXPECT_EQ(LocateKey(HKEY_CURRENT_USER, CString("A")), nullptr);
    EXPECT_FALSE(HaveRegistryValue(HKEY_CURRENT_USER, "A\\B", "V"));
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A"), ERROR_CANTOPEN);
    EXPECT_EQ(RegDeleteKeyA(nullptr, ""), ERROR_REGISTRY_NO_PARENT);

    // An empty or null name deletes the default value, as it names it
    // everywhere else; the value named "(Default)" is the same one.
    key = Create(HKEY_CURRENT_USER, u"D");
    struct DefaultCase {
        const char* label;
        std::function<LSTATUS()> remove;
    };
    const DefaultCase defaults[] = {
        {"W empty", [key] { return RegDeleteValueW(key, u""); }},
        {"W null", [key] { return RegDeleteValueW(key, nullptr); }},
        {"A empty", [key] { return RegDeleteValueA(key, ""); }},
        {"A null", [key] { return RegDeleteValueA(key, nullptr); }},
        {"W (Default)", [key] { return RegDeleteValueW(key, u"(Default)"); }},
        {"accessor", [] {
             DeleteRegistryValue(HKEY_CURRENT_USER, "D", "");
             return LSTATUS(ERROR_SUCCESS);
         }},
    };
    for (const DefaultCase& c : defaults) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4), 0);
        ASSERT_EQ(RegSetValueExW(key, u"Other", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"y"), 4), 0);
        ASSERT_TRUE(HaveRegistryValue(key, nullptr, nullptr));
        EXPECT_EQ(c.remove(), 0);
        DWORD type = 99, size = 99;
        EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_CANTOPEN);
        EXPECT_EQ(type, REG_NONE);
        EXPECT_EQ(size, 0u);
        EXPECT_TRUE(HaveRegistryValue(key, nullptr, "Other"));
    }

    SetVrashRegistryInt32(HKEY_CURRENT_USER, NString("D"), NString("N"), 1);
    DeleteVrashRegistryValue(HKEY_CURRENT_USER, NString("D"), NString("N"));
    EXPECT_FALSE(HasVrashRegistryValue(HKEY_CURRENT_USER, NString("D"), NString("N")));
    SetVrashRegistryInt32(HKEY_CURRENT_USER, NString("D"), NString("Gr\xC3\xB6\xC3\x9F" "e"), 1);
    EXPECT_TRUE(HasVrashRegistryValue(HKEY_CURRENT_USER, NString("D"), NString("Gr\xC3\xB6\xC3\x9F" "e")));
    DeleteRegistryValue(HKEY_CURRENT_USER, "D", "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_FALSE(HasVrashRegistryValue(HKEY_CURRENT_USER, NString("D"), NString("Gr\xC3\xB6\xC3\x9F" "e")));
    DeleteRegistryValue(HKEY_CURRENT_USER, "Nowhere", "V");
}

// A deleted key's handle, or any address that is no key, names no key: every
// function answers 1011 and nothing reads through the handle.
TEST_F(Win32RegistryTest, HandlesOfDeletedKeysAreRefused) {
    HKEY parent = Create(HKEY_CURRENT_USER, u"Gone");
    HKEY child = Create(parent, u"Child\\Grandchild");
    ASSERT_EQ(RegSetValueExW(child, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"v"), 4), 0);
    HKEY kept = Create(HKEY_CURRENT_USER, u"Kept");
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Gone"), 0);

    int notAKey = 0;
    const HKEY stranger = reinterpret_cast<HKEY>(&notAKey);
    for (HKEY stale : {parent, child, stranger}) {
        SCOPED_TRACE(stale == stranger ? "stranger" : stale == parent ? "parent" : "child");
        HKEY result = kept;
        EXPECT_EQ(RegOpenKeyExA(stale, "Child", 0, KEY_READ, &result), ERROR_CANTOPEN);
        EXPECT_EQ(result, nullptr);
        result = kept;
        EXPECT_EQ(RegCreateKeyExW(stale, u"New", 0, nullptr, 0, KEY_WRITE, nullptr, &result, nullptr),
                  ERROR_CANTOPEN);
        EXPECT_EQ(result, nullptr);
        DWORD type = 99, size = 99;
        EXPECT_EQ(RegQueryValueExW(stale, u"V", nullptr, &type, nullptr, &size), ERROR_CANTOPEN);
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExW(stale, u"V", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_CANTOPEN);
        EXPECT_EQ(RegDeleteValueW(stale, u"V"), ERROR_CANTOPEN);
        EXPECT_EQ(RegDeleteKeyA(stale, ""), ERROR_CANTOPEN);
        char name[16];
        DWORD length = sizeof(name);
        EXPECT_EQ(RegEnumKeyExA(stale, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_CANTOPEN);
        EXPECT_EQ(LocateKey(stale, CString()), nullptr);
        SetLastError(0);
        EXPECT_FALSE(HaveRegistryValue(stale, nullptr, "V"));
        EXPECT_EQ(GetVrashRegistryInt32(stale, NString(""), NString("V")), 0);
    }
    EXPECT_EQ(LocateKey(HKEY_CURRENT_USER, CString("Gone")), nullptr);

    // Live keys keep working, also after the store forgot what it had checked.
    EXPECT_EQ(RegSetValueExW(kept, u"K", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"k"), 4), 0);
    EXPECT_TRUE(HaveRegistryValue(kept, nullptr, "K"));
    HKEY again = Create(HKEY_CURRENT_USER, u"Gone\\Child");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(LocateKey(again, CString()), LocateKey(HKEY_CURRENT_USER, CString("Gone\\Child")));
}

// Keys also go when a namesake replaces them in the store itself, as a merge
// of another store's tree does; their handles are refused too, even when they
// were used before.
TEST_F(Win32RegistryTest, HandlesOfKeysReplacedInTheStoreAreRefused) {
    HKEY old = Create(HKEY_CURRENT_USER, u"Merged\\Inner");
    ASSERT_EQ(RegSetValueExW(old, u"V", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"v"), 4), 0);
    CRegistryKey source(nullptr, CString("Merged"));
    source.CreateSubKey(CString("Inner"))->SetInteger(CString("W"), 2);
    CRegistryKey* user = LocateKey(HKEY_CURRENT_USER, CString());
    ASSERT_NE(user, nullptr);
    ASSERT_NE(user->InsertSubKey(&source), nullptr);

    DWORD type = 99, size = 99;
    EXPECT_EQ(RegQueryValueExW(old, u"V", nullptr, &type, nullptr, &size), ERROR_CANTOPEN);
    EXPECT_EQ(LocateKey(old, CString()), nullptr);
    CRegistryKey* inner = LocateKey(HKEY_CURRENT_USER, CString("Merged\\Inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetInteger(CString("W"), 0), 2);
}

TEST_F(Win32RegistryTest, NarrowAccessors) {
    EXPECT_EQ(SetRegistryDWord(HKEY_CURRENT_USER, "Software\\Game", "Count", 0xFFFFFFFEu), 0);
    EXPECT_EQ(SetRegistryFlag(HKEY_CURRENT_USER, "Software\\Game", "On", true), 0);
    EXPECT_EQ(SetRegistryDouble(HKEY_CURRENT_USER, "Software\\Game", "Ratio", 1.25), 0);
    const GUID guid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(SetRegistryData(HKEY_CURRENT_USER, "Software\\Game", "Id", &guid, sizeof(guid), REG_BINARY), 0);
    EXPECT_EQ(SetRegistryString(HKEY_CURRENT_USER, "Software\\Game", "Long", CString("abcd")), 0);
    EXPECT_EQ(SetRegistryString(HKEY_CURRENT_USER, "Software\\Game", "Empty", CString()), 0);
    Reopen();

    EXPECT_EQ(GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Game", "Count"), 0xFFFFFFFEu);
    EXPECT_TRUE(GetRegistryFlag(HKEY_CURRENT_USER, "Software\\Game", "On"));
    EXPECT_EQ(GetRegistryDouble(HKEY_CURRENT_USER, "Software\\Game", "Ratio"), 1.25);
    EXPECT_TRUE(GetRegistryGUID(HKEY_CURRENT_USER, "Software\\Game", "Id") == guid);
    // A string of more than 3 bytes does not fit a flag.
    bool flag = true;
    EXPECT_FALSE(GetRegistryFlag(HKEY_CURRENT_USER, "Software\\Game", "Long", flag));
    EXPECT_TRUE(flag);
    unsigned value = 9;
    EXPECT_FALSE(GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Missing", "Count", value));
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(GetRegistryString(HKEY_CURRENT_USER, "Software\\Game", "Long"), CString("abcd"));
    CString text("stale");
    EXPECT_TRUE(GetRegistryString(HKEY_CURRENT_USER, "Software\\Game", "Empty", text));
    EXPECT_TRUE(text.IsEmpty());
    text = CString("stale");
    EXPECT_FALSE(GetRegistryString(HKEY_CURRENT_USER, "Software\\Game", "Nothing", text));
    EXPECT_TRUE(text.IsEmpty());
    DWORD size = 0;
    EXPECT_TRUE(GetRegistryData(HKEY_CURRENT_USER, "Software\\Game", "Id", nullptr, size));
    EXPECT_EQ(size, 16u);
}

TEST_F(Win32RegistryTest, PlatformStringAccessorsSplitASubPathOffTheValueName) {
    SetVrashRegistryInt32(HKEY_CURRENT_USER, NString("Software\\Game"), NString("Video\\Width"), 1280);
    EXPECT_EQ(GetVrashRegistryInt32(HKEY_CURRENT_USER, NString("Software\\Game"), NString("Video\\Width")), 1280);
    EXPECT_EQ(GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Game\\Video", "Width"), 1280u);
    EXPECT_TRUE(HasVrashRegistryValue(HKEY_CURRENT_USER, NString(""), NString("Software\\Game\\Video\\Width")));

    SetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("S"), NString("B"), true);
    SetVrashRegistryFloat64(HKEY_CURRENT_USER, NString("S"), NString("F"), -2.5);
    SetVrashRegistryString(HKEY_CURRENT_USER, NString("S"), NString("T"), NString("h\xC3\xA9llo"));
    SetVrashRegistryData(HKEY_CURRENT_USER, NString("S"), NString("D"), NData(3, "\x01\x00\x02"));
    Reopen();
    EXPECT_TRUE(GetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("S"), NString("B")));
    EXPECT_FALSE(GetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("S"), NString("Missing")));
    EXPECT_EQ(GetRegistryDouble(HKEY_CURRENT_USER, "S", "F"), -2.5);
    EXPECT_EQ(GetVrashRegistryString(HKEY_CURRENT_USER, NString("S"), NString("T")).GetString(), "h\xC3\xA9llo");
    const NData data = GetVrashRegistryData(HKEY_CURRENT_USER, NString("S"), NString("D"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize()), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(GetVrashRegistryData(HKEY_CURRENT_USER, NString("S"), NString("Missing")).GetSize(), 0u);
    EXPECT_TRUE(GetVrashRegistryString(HKEY_CURRENT_USER, NString("Nowhere"), NString("T")).IsEmpty());
}

// A registry file that cannot be written is not reported as written.
TEST_F(Win32RegistryTest, FlushReportsAFileThatCannotBeWritten) {
    fs::create_directories(RegistryFile());  // a folder where the file belongs
    EXPECT_EQ(SetRegistryDWord(HKEY_CURRENT_USER, "Software", "V", 1), 0);
    SetLastError(0);
    EXPECT_EQ(RegFlushKey(nullptr), ERROR_CANTWRITE);
    EXPECT_EQ(GetLastError(), ERROR_CANTWRITE);
    EXPECT_TRUE(fs::is_directory(RegistryFile()));
}

// The store has no lock of its own; the registry functions hold one for it.
TEST_F(Win32RegistryTest, ThreadsMayUseTheRegistryAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            const NString path(("Software\\T" + std::to_string(t)).c_str());
            for (int i = 0; i < 200; ++i) {
                SetVrashRegistryInt32(HKEY_CURRENT_USER, path, NString("N"), i);
                SetRegistryDWord(HKEY_CURRENT_USER, "Software\\Shared", "Last", static_cast<unsigned>(i));
                EXPECT_EQ(GetVrashRegistryInt32(HKEY_CURRENT_USER, path, NString("N")), i);
                if (i % 50 == 0) RegFlushKey(nullptr);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(GetRegistryDWord(HKEY_CURRENT_USER, "Software\\Shared", "Last"), 199u);
}

TEST_F(Win32RegistryTest, CommandLineTakesTheExtraArgumentsFromTheRegistry) {
    SetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"), NString("ExtraCommandLineEnabled"),
                            true);
    SetVrashRegistryString(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"), NString("ExtraCommandLine"),
                           NString("-logging"));
    ConnectRegistryToCommandLine();
    const std::string line = GetCommandLineA();
    EXPECT_TRUE(line.size() >= 9 && line.compare(line.size() - 9, 9, " -logging") == 0) << line;
    SetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"), NString("ExtraCommandLineEnabled"),
                            false);
    EXPECT_EQ(std::string(GetCommandLineA()).find("-logging"), std::string::npos);
    SetCommandLineSources({});
}

}  // namespace

namespace {

// Runs in a child of the test program: the switch is read once per process.
TEST_F(Win32RegistryTest, DISABLED_ChildNoThreadPrioritySwitch) {
    ASSERT_EQ(SetRegistryFlag(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "NoThreadPriority", true), 0);
    HANDLE self = GetCurrentThread();
    EXPECT_EQ(SetThreadPriority(self, 15), TRUE);
    EXPECT_EQ(GetThreadPriority(self), 1) << "priorities are neither set nor read";
}

}  // namespace

TEST(Win32RegistrySwitches, NoThreadPriorityTurnsPrioritiesOff) {
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    // Without the test locales' LOCPATH, which an earlier test of this
    // process may have set: glibc's setlocale leaks its copy of the path.
    const std::string command = "env -u LOCPATH '" + std::string(exe) + "'" +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=Win32RegistryTest.DISABLED_ChildNoThreadPrioritySwitch"
                                " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
