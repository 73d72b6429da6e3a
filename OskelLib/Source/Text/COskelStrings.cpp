#include "Text/COskelStrings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>

#include "Carbon/Files/CFile.h"

const char* const COskelStrings::kLocaliseTag = "[LOCALISE]";
const char* const COskelStrings::kUpdateTag = "[UPDATED]";
const char* const COskelStrings::kSubstitutionStart = "#{";
const char* const COskelStrings::kSubstitutionEnd = "}";

namespace {

const char kBundleExt[] = ".lproj";
const std::size_t kMaxPrefixes = 30;

// Process-wide settings of the tables.
std::mutex gSettingsLock;
NString gLangCode("en");
NString gResourcesFolder;
std::unique_ptr<CFile> gOverrideFile;
std::atomic<bool> gDebugMode{false};

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The application's resources (switch to COskelBundle::GetResource when the
// bundle code is in): "<X.app>/Contents/Resources" for an executable inside a
// bundle, else "Resources" beside the executable, else its own folder.
std::string ApplicationResourcesFolder() {
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return ".";
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t bundle = path.rfind(".app/");
    if (bundle != std::string::npos) return path.substr(0, bundle + 4) + "/Contents/Resources";
    const std::string folder = path.substr(0, path.rfind('/'));
    return IsFolder(folder + "/Resources") ? folder + "/Resources" : folder;
}

void RemoveAll(std::string& text, const std::string& part) {
    if (part.empty()) return;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// "#{" word characters "}" anywhere in the text.
bool ContainsReference(const std::string& text) {
    for (std::size_t at = text.find("#{"); at != std::string::npos; at = text.find("#{", at + 1)) {
        std::size_t i = at + 2;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
        if (i < text.size() && text[i] == '}') return true;
    }
    return false;
}

bool StripTag(std::string& text, const char* tag) {
    const std::size_t length = std::strlen(tag);
    if (text.compare(0, length, tag) != 0) return false;
    std::size_t end = length;
    while (end < text.size() && text[end] == ' ') ++end;
    text.erase(0, end);
    return true;
}

// Bytes of one terminating character in a CoreFoundation encoding.
std::size_t TerminatorSize(NStringEncoding encoding) {
    if ((encoding & 0xFFF) != 0x100) return 1;
    switch (encoding >> 24) {
        case 0x00:
        case 0x10:
        case 0x14: return 2;  // UTF-16, big and little endian
        case 0x0C:
        case 0x18:
        case 0x1C: return 4;  // UTF-32
        default: return 1;
    }
}

std::uint64_t CacheKey(std::string_view key, NStringEncoding encoding) {
    return std::hash<std::string_view>()(key) ^ (static_cast<std::uint64_t>(encoding) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

COskelStrings* COskelStrings::Get() {
    // Built once, thread-safely; lives for the process.
    static COskelStrings* const sStrings = new COskelStrings();
    return sStrings;
}

COskelStrings::COskelStrings() { PrecomputePrefixPermutations(); }

COskelStrings::~COskelStrings() = default;

void COskelStrings::SetGameStringsOverrideFile(CFile* file) {
    if (file == nullptr) return;
    std::lock_guard<std::mutex> lock(gSettingsLock);
    gOverrideFile.reset(file);
}

void COskelStrings::SetDebugMode(bool debug) { gDebugMode.store(debug); }

bool COskelStrings::GetDebugMode() { return gDebugMode.load(); }

NString COskelStrings::GetLanguageCode() {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    return gLangCode;
}

void COskelStrings::SetResourcesFolder(const NString& posixPath) {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    gResourcesFolder = posixPath;
}

NString COskelStrings::GetResourcesFolder() {
    std::lock_guard<std::mutex> lock(gSettingsLock);
    if (gResourcesFolder.IsEmpty()) gResourcesFolder = NString(ApplicationResourcesFolder());
    return gResourcesFolder;
}

// ---- prefixes ----

void COskelStrings::SetPrefixes(const NString& developerPrefix, const std::vector<NString>& prefixes) {
    mDeveloperPrefix = developerPrefix;
    mPrefixes.clear();
    for (const NString& prefix : prefixes) {
        if (mPrefixes.size() == kMaxPrefixes) break;
        mPrefixes.push_back(prefix + NString("."));
    }
    PrecomputePrefixPermutations();
}

void COskelStrings::PrecomputePrefixPermutations() {
    mPermutations.clear();
    mPermutationsWithoutDeveloper.clear();
    const std::size_t count = mPrefixes.size();
    const std::string developer = mDeveloperPrefix.IsEmpty() ? std::string() : mDeveloperPrefix.GetString() + ".";
    for (std::uint32_t mask = (1u << count) - 1;; --mask) {
        std::string permutation;
        for (std::size_t i = 0; i < count; ++i) {
            if (mask & (1u << (count - 1 - i))) permutation += mPrefixes[i].GetString();
        }
        std::string without = permutation;
        RemoveAll(without, developer);
        mPermutations.emplace_back(std::move(permutation));
        mPermutationsWithoutDeveloper.emplace_back(std::move(without));
        if (mask == 0) break;
    }
}

NString COskelStrings::RemovePrefixes(const NString& key) const {
    std::string text = key.GetString();
    for (const NString& prefix : mPrefixes) {
        if (prefix.GetString() != ".") RemoveAll(text, prefix.GetString());
    }
    return NString(std::move(text));
}

NString COskelStrings::GetVersionSpecificStringID(const NString& key, const COskelStringsMap& table) const {
    const std::string& text = key.GetString();
    const std::string& developer = mDeveloperPrefix.GetString();
    const std::size_t dot = text.find('.');
    bool split = dot != std::string::npos && text.find('.', dot + 1) == std::string::npos;
    std::string head, tail;
    if (split) {
        head = text.substr(0, dot);
        tail = text.substr(dot + 1);
        split = !developer.starts_with(head) && !developer.starts_with(tail);
    }
    const std::string developerDot = developer.empty() ? std::string() : developer + ".";
    // Most specific permutation first.
    for (std::size_t i = 0; i < mPermutations.size(); ++i) {
        const std::string& permutation = mPermutations[i].GetString();
        std::string candidate;
        if (split && !developerDot.empty() && permutation.find(developerDot) != std::string::npos) {
            candidate = developerDot + head + "." + mPermutationsWithoutDeveloper[i].GetString() + tail;
        } else if (split) {
            candidate = head + "." + permutation + tail;
        } else {
            candidate = permutation + text;
        }
        NString found(std::move(candidate));
        if (table.Has(found)) return found;
    }
    return key;
}

NString COskelStrings::Lookup(const COskelStringsMap& table, const NString& key) const {
    const NString* text = table.Find(key);
    return text ? *text : NString();
}

// ---- loading ----

int COskelStrings::SetLanguage(const NString& language) {
    const std::string resources = GetResourcesFolder().GetString();
    std::string code;
    if (!language.IsEmpty() && IsFolder(resources + "/" + language.GetString() + kBundleExt)) {
        code = language.GetString();
    } else {
        const std::string& text = language.GetString();
        std::size_t cut = text.find('_');
        if (cut == std::string::npos) cut = text.find('-');
        if (cut != std::string::npos && cut > 0 && IsFolder(resources + "/" + text.substr(0, cut) + kBundleExt))
            code = text.substr(0, cut);
    }
    if (!code.empty()) {
        std::lock_guard<std::mutex> lock(gSettingsLock);
        gLangCode = NString(code);
    }
    LoadStrings();
    ApplyVersionSpecificOverrides();
    return 0;
}

void COskelStrings::LoadStrings() {
    const std::string resources = GetResourcesFolder().GetString();
    const std::string folder = resources + "/" + GetLanguageCode().GetString() + kBundleExt + "/";
    {
        std::lock_guard<std::mutex> lock(gSettingsLock);
        if (gOverrideFile) mStrings.ParseFile(*gOverrideFile);
    }
    mGameStrings.ParsePath(NString(folder + "Localizable_Game.strings"));
    mStrings.ParsePath(NString(folder + "Game.strings"));
    mStrings.ParsePath(NString(resources + "/Oskel.strings"));

    COskelStringsMap localizable;
    localizable.ParsePath(NString(folder + "Localizable.strings"));
    for (const auto& entry : localizable.GetEntries()) {
        const NString base = RemovePrefixes(entry.first);
        if (!mStrings.Has(base)) mStrings.Set(base, Lookup(localizable, GetVersionSpecificStringID(base, localizable)));
    }
    mLoaded = true;
}

void COskelStrings::ApplyVersionSpecificOverrides() {
    COskelStringsMap merged;
    for (const auto& entry : mStrings.GetEntries()) {
        const NString base = RemovePrefixes(entry.first);
        if (!merged.Has(base)) merged.Set(base, Lookup(mStrings, GetVersionSpecificStringID(base, mStrings)));
    }
    mStrings = std::move(merged);

    if (mGameStrings.GetCount() == 0) return;
    // Texts of the main table as looked up, to find game keys used as texts.
    std::unordered_map<NString, bool> substituted;
    for (const auto& entry : mStrings.GetEntries()) substituted.emplace(GetSubstitutedString(entry.second), true);
    const std::string developerDot = mDeveloperPrefix.IsEmpty() ? std::string() : mDeveloperPrefix.GetString() + ".";
    for (const auto& entry : mGameStrings.GetEntries()) {
        NString target;
        if (substituted.count(entry.first)) {
            std::string name = entry.first.GetString();
            RemoveAll(name, developerDot);
            target = NString(std::move(name));
        } else {
            target = RemovePrefixes(entry.first);
        }
        const NString text = Lookup(mGameStrings, GetVersionSpecificStringID(target, mGameStrings));
        if (mStrings.Has(target)) {
            mStrings.Set(target, text);
        } else {
            mStrings.Set(mDeveloperPrefix + NString(".") + target, text);
        }
    }
}

// ---- look-ups ----

bool COskelStrings::HasString(const NString& key) const { return mStrings.Has(key); }

NString COskelStrings::GetString(const NString& key) {
    const NString* text = mStrings.Find(key);
    if (text == nullptr) return NString();
    NString result = GetSubstitutedString(*text);
    if (!gDebugMode.load(std::memory_order_relaxed) && !result.IsEmpty()) StripLocaliseTags(result);
    return result;
}

NString COskelStrings::GetGameString(const NString& key) {
    const NString* text = mStrings.Find(key);
    if (text == nullptr) text = mStrings.Find(mDeveloperPrefix + NString(".") + key);
    if (text == nullptr) return NString();
    NString result = GetSubstitutedString(*text);
    if (ContainsReference(text->GetString())) {
        // The text named another entry.
        const NString* named = mStrings.Find(result);
        result = named ? GetSubstitutedString(*named) : NString();
    }
    if (!gDebugMode.load(std::memory_order_relaxed) && !result.IsEmpty()) StripLocaliseTags(result);
    return result;
}

const char* COskelStrings::FindCached(std::string_view key, NStringEncoding encoding, std::uint64_t hash) const {
    auto range = mPointerCache.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.encoding == encoding && it->second.key == key)
            return reinterpret_cast<const char*>(it->second.text.GetData());
    }
    return nullptr;
}

const char* COskelStrings::GetGameStringPtr(const char* key, NStringEncoding encoding) {
    if (key == nullptr) return nullptr;
    const std::string_view name(key);
    const std::uint64_t hash = CacheKey(name, encoding);
    KnownPointers& known = mKnownPointers.Get();
    auto range = known.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.encoding == encoding && it->second.key == name) return it->second.text;
    }
    const char* result;
    {
        std::shared_lock<std::shared_mutex> lock(mCacheLock);
        result = FindCached(name, encoding, hash);
    }
    if (result == nullptr) result = EncodeGameString(name, encoding, hash);
    if (result != nullptr) known.emplace(hash, KnownPointer{std::string(name), encoding, result});
    return result;
}

const char* COskelStrings::EncodeGameString(std::string_view name, NStringEncoding encoding, std::uint64_t hash) {
    const NString text = GetGameString(NString(name));
    if (text.IsEmpty()) return nullptr;

    NData encoded;
    if (encoding == kCFStringEncodingUTF8) {
        encoded.SetData(text.GetSize() + 1, text.GetUTF8());
    } else {
        CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.GetUTF8()),
                                                     static_cast<CFIndex>(text.GetSize()), kCFStringEncodingUTF8, false);
        if (string == nullptr) return nullptr;
        const CFRange all = CFRangeMake(0, CFStringGetLength(string));
        CFIndex size = 0;
        const CFIndex converted = CFStringGetBytes(string, all, encoding, '?', false, nullptr, 0, &size);
        if (converted == all.length) {
            encoded.SetSize(static_cast<std::size_t>(size) + TerminatorSize(encoding));
            CFStringGetBytes(string, all, encoding, '?', false, encoded.GetData(), size, &size);
        }
        CFRelease(string);
        if (encoded.IsEmpty()) return nullptr;
    }

    // Another thread may have stored the same text meanwhile: keep the first.
    std::unique_lock<std::shared_mutex> lock(mCacheLock);
    if (const char* stored = FindCached(name, encoding, hash)) return stored;
    auto inserted = mPointerCache.emplace(hash, CachedText{std::string(name), encoding, std::move(encoded)});
    return reinterpret_cast<const char*>(inserted->second.text.GetData());
}

void COskelStrings::StripLocaliseTags(NString& text) {
    std::string value = text.GetString();
    if (StripTag(value, kLocaliseTag) || StripTag(value, kUpdateTag)) text = NString(std::move(value));
}

// ---- substitutions ----

NString COskelStrings::ReferenceName(const NString& name) {
    if (name.StartsWith(kSubstitutionStart) && name.EndsWith(kSubstitutionEnd) && name.GetSize() >= 3) return name;
    return NString(kSubstitutionStart) + name + NString(kSubstitutionEnd);
}

NString COskelStrings::GetSubstitutedString(const NString& text) {
    const std::string& source = text.GetString();
    std::size_t at = source.find(kSubstitutionStart);
    if (at == std::string::npos || mSubstitutionCount.load(std::memory_order_acquire) == 0) return text;

    std::shared_lock<std::shared_mutex> lock(mSubstitutionLock);
    std::string* buffer = nullptr;
    std::size_t copied = 0;
    while (at != std::string::npos) {
        std::size_t next = at + 2;
        for (const auto& entry : mSubstitutions) {
            const std::string& reference = entry.first.GetString();
            if (source.compare(at, reference.size(), reference) != 0) continue;
            if (buffer == nullptr) {
                buffer = &mSubstitutionBuffer.Get();
                buffer->clear();
                if (buffer->capacity() < 1024) buffer->reserve(1024);
            }
            buffer->append(source, copied, at - copied);
            buffer->append(entry.second.GetString());
            copied = next = at + reference.size();
            break;
        }
        at = source.find(kSubstitutionStart, next);
    }
    if (buffer == nullptr) return text;
    buffer->append(source, copied, std::string::npos);
    return NString(*buffer);
}

std::map<NString, NString> COskelStrings::GetSubstitutions() {
    std::shared_lock<std::shared_mutex> lock(mSubstitutionLock);
    return mSubstitutions;
}

void COskelStrings::SetSubstitutions(const std::map<NString, NString>& substitutions) {
    std::unique_lock<std::shared_mutex> lock(mSubstitutionLock);
    mSubstitutions.clear();
    for (const auto& entry : substitutions) AddSubstitutionLocked(entry.first, entry.second, true);
}

void COskelStrings::AddSubstitution(const NString& name, const NString& text, bool replace) {
    std::unique_lock<std::shared_mutex> lock(mSubstitutionLock);
    AddSubstitutionLocked(name, text, replace);
}

void COskelStrings::AddSubstitutionLocked(const NString& name, const NString& text, bool replace) {
    const NString reference = ReferenceName(name);
    auto found = mSubstitutions.find(reference);
    if (found != mSubstitutions.end()) {
        if (replace) found->second = text;
    } else {
        mSubstitutions.emplace(reference, text);
    }
    mSubstitutionCount.store(mSubstitutions.size(), std::memory_order_release);
}

void COskelStrings::RemoveSubstitution(const NString& name) {
    std::unique_lock<std::shared_mutex> lock(mSubstitutionLock);
    mSubstitutions.erase(ReferenceName(name));
    mSubstitutionCount.store(mSubstitutions.size(), std::memory_order_release);
}
