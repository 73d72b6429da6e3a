#pragma once
// The process-wide localised texts: the ".strings" tables of the selected
// language from the application's resources, merged under version-specific
// rules, looked up by key with #{name} references substituted and translator
// tags removed.
//
// The porting shell sets the override file, the prefixes and the
// substitutions, then the language; the tables are written only there.
// Look-ups may come from any thread and read the tables without a lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CoreFoundation/CFString.h"
#include "Dizi/NData.h"
#include "Dizi/NString.h"
#include "Dizi/NThreadLocal.h"
#include "Text/COskelStringsMap.h"

class CFile;

// The Dizi kit's text encodings are CoreFoundation's.
typedef CFStringEncoding NStringEncoding;

class COskelStrings {
public:
    // The process's tables. (A store of one's own may be made for tests.)
    static COskelStrings* Get();
    COskelStrings();
    virtual ~COskelStrings();
    COskelStrings(const COskelStrings&) = delete;
    COskelStrings& operator=(const COskelStrings&) = delete;

    // The file passes to the tables (null is ignored); read at the next SetLanguage.
    static void SetGameStringsOverrideFile(CFile* file);
    static void SetDebugMode(bool debug);
    static bool GetDebugMode();
    // The language code in use ("en" at first).
    static NString GetLanguageCode();
    // The folder the language folders are looked for in; unset: the
    // application's resources.
    static void SetResourcesFolder(const NString& posixPath);
    static NString GetResourcesFolder();

    void SetPrefixes(const NString& developerPrefix, const std::vector<NString>& prefixes);
    int SetLanguage(const NString& language);
    bool IsLoaded() const { return mLoaded; }

    bool HasString(const NString& key) const;
    NString GetString(const NString& key);
    NString GetGameString(const NString& key);
    // The game text encoded and terminated, kept for the store's lifetime;
    // null for an empty text.
    const char* GetGameStringPtr(const char* key, NStringEncoding encoding);
    const char* GetGameStringPtrUTF8(const char* key) { return GetGameStringPtr(key, kCFStringEncodingUTF8); }

    NString GetSubstitutedString(const NString& text);
    std::map<NString, NString> GetSubstitutions();
    void SetSubstitutions(const std::map<NString, NString>& substitutions);
    void AddSubstitution(const NString& name, const NString& text, bool replace);
    void RemoveSubstitution(const NString& name);

    static void StripLocaliseTags(NString& text);

    // The permutations of the prefixes, most specific first, and the same
    // without the developer prefix.
    const std::vector<NString>& GetPermutations() const { return mPermutations; }
    const std::vector<NString>& GetPermutationsWithoutDeveloper() const { return mPermutationsWithoutDeveloper; }
    NString GetVersionSpecificStringID(const NString& key, const COskelStringsMap& table) const;
    const COskelStringsMap& GetStrings() const { return mStrings; }

    static const char* const kLocaliseTag;
    static const char* const kUpdateTag;
    static const char* const kSubstitutionStart;
    static const char* const kSubstitutionEnd;

private:
    void LoadStrings();
    void ApplyVersionSpecificOverrides();
    void PrecomputePrefixPermutations();
    NString RemovePrefixes(const NString& key) const;
    NString Lookup(const COskelStringsMap& table, const NString& key) const;
    static NString ReferenceName(const NString& name);
    void AddSubstitutionLocked(const NString& name, const NString& text, bool replace);

    std::vector<NString> mPermutations;
    std::vector<NString> mPermutationsWithoutDeveloper;
    COskelStringsMap mStrings;
    COskelStringsMap mGameStrings;
    NString mDeveloperPrefix;
    std::vector<NString> mPrefixes;
    bool mLoaded = false;

    // Guards the substitutions: look-ups share it (each thread substitutes
    // into its own buffer), changes take it alone.
    std::shared_mutex mSubstitutionLock;
    std::map<NString, NString> mSubstitutions;
    // Read without the lock to skip texts when nothing is registered.
    std::atomic<std::size_t> mSubstitutionCount{0};
    NThreadLocal<std::string> mSubstitutionBuffer;

    // Encoded game texts by key and encoding; their bytes never move.
    struct CachedText {
        std::string key;
        NStringEncoding encoding;
        NData text;
    };
    std::shared_mutex mCacheLock;
    std::unordered_multimap<std::uint64_t, CachedText> mPointerCache;
    // Each thread's own copy of the pointers it has been given: repeated
    // look-ups touch no shared lock.
    struct KnownPointer {
        std::string key;
        NStringEncoding encoding;
        const char* text;
    };
    typedef std::unordered_multimap<std::uint64_t, KnownPointer> KnownPointers;
    NThreadLocal<KnownPointers> mKnownPointers;
    const char* FindCached(std::string_view key, NStringEncoding encoding, std::uint64_t hash) const;
    const char* EncodeGameString(std::string_view key, NStringEncoding encoding, std::uint64_t hash);
};
