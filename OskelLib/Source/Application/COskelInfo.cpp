#include "Application/COskelInfo.h"

#include <cinttypes>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Carbon/Files/CFileUtilities.h"
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CoreFoundation.h"
#include "Debugging/OskelLog.h"
#include "Files/COskelBundle.h"
#include "Text/COskelStrings.h"

using nlohmann::json;

struct COskelInfo::Model {
    json root = json::object();
    const char* source = "older sources";
};

namespace {

std::string StringOf(CFStringRef text) {
    if (!text) return std::string();
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return std::string();
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

// A property-list value as JSON (dates and data, which JSON lacks, as null).
json FromPropertyList(CFTypeRef value) {
    if (!value) return nullptr;
    const CFTypeID type = CFGetTypeID(value);
    if (type == CFStringGetTypeID()) return StringOf(static_cast<CFStringRef>(value));
    if (type == CFBooleanGetTypeID()) return bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
    if (type == CFNumberGetTypeID()) {
        const CFNumberRef number = static_cast<CFNumberRef>(value);
        if (CFNumberIsFloatType(number)) {
            double real = 0;
            CFNumberGetValue(number, kCFNumberDoubleType, &real);
            return real;
        }
        std::int64_t whole = 0;
        CFNumberGetValue(number, kCFNumberSInt64Type, &whole);
        return whole;
    }
    if (type == CFArrayGetTypeID()) {
        const CFArrayRef array = static_cast<CFArrayRef>(value);
        json out = json::array();
        for (CFIndex i = 0, n = CFArrayGetCount(array); i < n; ++i)
            out.push_back(FromPropertyList(CFArrayGetValueAtIndex(array, i)));
        return out;
    }
    if (type == CFDictionaryGetTypeID()) {
        const CFDictionaryRef dictionary = static_cast<CFDictionaryRef>(value);
        const CFIndex count = CFDictionaryGetCount(dictionary);
        std::vector<const void*> keys(static_cast<std::size_t>(count)), values(static_cast<std::size_t>(count));
        CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
        json out = json::object();
        for (CFIndex i = 0; i < count; ++i) {
            if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
            out[StringOf(static_cast<CFStringRef>(keys[i]))] = FromPropertyList(values[i]);
        }
        return out;
    }
    return nullptr;
}

bool ReadFile(const std::string& path, std::string& text) {
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// The property list at `path` as JSON; null when missing or not a plist.
json ReadPropertyList(const std::string& path) {
    std::string bytes;
    if (!ReadFile(path, bytes) || bytes.empty()) return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size()));
    CFPropertyListRef root = CFPropertyListCreateWithData(nullptr, data, 0, nullptr, nullptr);
    CFRelease(data);
    if (!root) return nullptr;
    json out = FromPropertyList(root);
    CFRelease(root);
    return out;
}

std::string InfoKey(const char* key) {
    return CFileUtilities::GetBundleInfoPListKeyValue(nullptr, CString(key, -2, kCFStringEncodingUTF8)).GetUTF8();
}

const json* Section(const json& root, const std::string& section) {
    const auto found = root.find(section);
    return found != root.end() && found->is_object() ? &*found : nullptr;
}

std::vector<NString> KeysOf(const json* object) {
    std::vector<NString> keys;
    if (object)
        for (const auto& item : object->items()) keys.emplace_back(item.key());
    return keys;
}

struct Loader {
    std::string resources;  // POSIX path of the folder of the older sources

    std::string Resource(const char* name) const { return resources.empty() ? std::string() : resources + "/" + name; }

    json InfoPlist() const {
        CFDictionaryRef info = CFBundleGetInfoDictionary(CFBundleGetMainBundle());
        json section = info ? FromPropertyList(info) : json::object();
        if (!section.is_object()) section = json::object();
        section["ProductName"] = InfoKey("CFBundleName");
        section["DevName"] = InfoKey("DevGameName");
        section["AppID"] = InfoKey("OskelAppID");
        section["Version"] = InfoKey("CFBundleVersion");
        section["VersionShort"] = InfoKey("CFBundleShortVersionString");
        section["VersionSuffix"] = InfoKey("OskelVersionSuffix");
        return section;
    }

    json BuildTag() const {
        json section = json::object();
        std::string text;
        if (!ReadFile(Resource("BuildTag.txt"), text) || text.empty()) return section;
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (lines.size() < 3) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        lines.resize(3);  // missing lines read as empty
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\r') line.pop_back();
        section["DataRevision"] = lines[0];
        section["Date"] = lines[1];
        section["User"] = lines[2];
        return section;
    }

    json Documentation() const {
        json section = json::object();
        const json list = ReadPropertyList(Resource("Documentation.plist"));
        if (!list.is_object() || list.empty()) return section;
        section["UseRemoteDocs"] = false;
        json documents = json::object();
        const auto entries = list.find("Documentation");
        static const char* const kIds[] = {"faq", "manual", "readme"};
        for (std::size_t i = 0; i < 3; ++i) {
            // A short list leaves the later documents out.
            if (entries == list.end() || !entries->is_array() || i >= entries->size()) break;
            if ((*entries)[i].is_object()) documents[kIds[i]] = (*entries)[i];
        }
        section["Documents"] = documents;
        return section;
    }

    json LanguageSupport() const {
        json section = json::object();
        const json list = ReadPropertyList(Resource("LanguageSupport.plist"));
        if (!list.is_array()) return section;
        for (const json& entry : list) {
            if (!entry.is_object()) continue;
            const auto title = entry.find("Title");
            if (title == entry.end() || !title->is_string()) continue;
            json languages = json::array();
            const auto codes = entry.find("Languages");
            if (codes != entry.end() && codes->is_array())
                for (const json& code : *codes)
                    if (code.is_string()) languages.push_back(code);
            section[title->get<std::string>()] = languages;
        }
        return section;
    }

    void Load(json& root, const char*& source, const std::string* jsonText, const std::string& jsonPath) const {
        std::string text;
        const bool haveText = jsonText ? true : ReadFile(jsonPath, text);
        if (jsonText) text = *jsonText;
        if (haveText) {
            json parsed = json::parse(text, nullptr, false);
            if (!parsed.is_discarded() && parsed.is_object()) {
                root = std::move(parsed);
                source = "OskelInfo.json";
            } else {
                COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                              "OskelInfo.json is not a JSON object: the older sources are read");
            }
        } else {
            COskelLog::GetDebugLog()->Log(0, kLogPriorityWarning, __FILE__, __func__, __LINE__,
                                          "OskelInfo.json does not read: the older sources are read");
        }
        if (!root.contains("InfoPlist")) root["InfoPlist"] = InfoPlist();
        if (!root.contains("BuildTag")) root["BuildTag"] = BuildTag();
        if (!root.contains("Documentation")) root["Documentation"] = Documentation();
        if (!root.contains("LanguageSupport")) root["LanguageSupport"] = LanguageSupport();
    }
};

}  // namespace

COskelInfo::COskelInfo() : mModel(std::make_unique<Model>()) {}
COskelInfo::~COskelInfo() = default;

COskelInfo* COskelInfo::Get() {
    static COskelInfo* sInstance = [] {
        auto* info = new COskelInfo;  // lives until the process ends
        Loader loader;
        loader.resources = CFileUtilities::PosixPathOf(CFileUtilities::GetBundleResourcesFolder());
        while (loader.resources.size() > 1 && loader.resources.back() == '/') loader.resources.pop_back();
        const CFile document = COskelBundle().GetResource(NString("OskelInfo.json"), NString());
        loader.Load(info->mModel->root, info->mModel->source, nullptr, document.IsSpecified() ? CFileUtilities::PosixPathOf(document) : "");
        return info;
    }();
    return sInstance;
}

std::unique_ptr<COskelInfo> COskelInfo::CreateForTesting(const NString& jsonText, const NString& resourcesFolder) {
    std::unique_ptr<COskelInfo> info(new COskelInfo);
    Loader loader;
    loader.resources = resourcesFolder.GetString();
    const std::string text = jsonText.GetString();
    loader.Load(info->mModel->root, info->mModel->source, text.empty() ? nullptr : &text, std::string());
    return info;
}

const char* COskelInfo::GetSourceDescription() const { return mModel->source; }

NString COskelInfo::GetValueFromDictionary(const NString& section, const NString& key) const {
    const json* values = Section(mModel->root, section.GetString());
    if (!values) return NString();
    const auto found = values->find(key.GetString());
    return found != values->end() && found->is_string() ? NString(found->get<std::string>()) : NString();
}

std::vector<NString> COskelInfo::GetDictionaryKeys(const NString& section) const {
    return KeysOf(Section(mModel->root, section.GetString()));
}

bool COskelInfo::GetBooleanValue(const NString& section, const NString& key) const {
    const json* values = Section(mModel->root, section.GetString());
    if (!values || values->empty()) return false;
    const auto found = values->find(key.GetString());
    if (found == values->end()) return false;
    if (found->is_boolean()) return found->get<bool>();
    if (found->is_string()) return found->get<std::string>() == "true";
    return false;
}

NString COskelInfo::GetProductFileSystemName() const { return GetValueFromDictionary("InfoPlist", "ProductName"); }
NString COskelInfo::GetDevName() const { return GetValueFromDictionary("InfoPlist", "DevName"); }
NString COskelInfo::GetAppID() const { return GetValueFromDictionary("InfoPlist", "AppID"); }
NString COskelInfo::GetGameCode() const { return GetValueFromDictionary("InfoPlist", "GameCode"); }
NString COskelInfo::GetVersion() const { return GetValueFromDictionary("InfoPlist", "Version"); }
NString COskelInfo::GetVersionShort() const { return GetValueFromDictionary("InfoPlist", "VersionShort"); }
NString COskelInfo::GetVersionSuffix() const { return GetValueFromDictionary("InfoPlist", "VersionSuffix"); }
NString COskelInfo::GetDate() const { return GetValueFromDictionary("BuildTag", "Date"); }
NString COskelInfo::GetUser() const { return GetValueFromDictionary("BuildTag", "User"); }
NString COskelInfo::GetURLAccessID(const NString& key) const { return GetValueFromDictionary("Documentation", key); }
bool COskelInfo::GetUseRemoteDocs() const { return GetBooleanValue("Documentation", "UseRemoteDocs"); }
bool COskelInfo::GetFeature(const NString& name) const { return GetBooleanValue("Features", name); }

NString COskelInfo::GetDataRevision() const {
    const json* values = Section(mModel->root, "BuildTag");
    if (!values) return NString();
    const auto found = values->find("DataRevision");
    if (found == values->end()) return NString();
    if (found->is_number_integer()) return NString::Format("%lld", static_cast<long long>(found->get<std::int64_t>()));
    if (found->is_string()) return NString(found->get<std::string>());
    return NString();
}

std::vector<NString> COskelInfo::GetDocumentationIDs() const {
    const json* documentation = Section(mModel->root, "Documentation");
    return KeysOf(documentation ? Section(*documentation, "Documents") : nullptr);
}

NString COskelInfo::GetDocumentName(const NString& id) const {
    const json* documentation = Section(mModel->root, "Documentation");
    const json* documents = documentation ? Section(*documentation, "Documents") : nullptr;
    const json* document = documents ? Section(*documents, id.GetString()) : nullptr;
    if (!document) return NString();
    const auto name = document->find("DocumentName");
    return name != document->end() && name->is_string() ? NString(name->get<std::string>()) : NString();
}

std::vector<NString> COskelInfo::GetLanguageSupportTitles() const { return GetDictionaryKeys("LanguageSupport"); }

std::vector<NString> COskelInfo::GetLanguageSupportArray(const NString& title) const {
    std::vector<NString> codes;
    const json* support = Section(mModel->root, "LanguageSupport");
    if (!support) return codes;
    const auto found = support->find(title.GetString());
    if (found == support->end() || !found->is_array()) return codes;
    for (const json& code : *found)
        if (code.is_string()) codes.emplace_back(code.get<std::string>());
    return codes;
}

NString COskelInfo::GetProductDisplayName() const {
    return COskelStrings::Get()->GetString(NString("GameInfo.AppDisplayName"));
}
