#include "Cocoa/JSInterface/PropertyRegistry.h"

#include <algorithm>

namespace JSInterface {

const char kPropertyDelimiter[] = "-";
const char kTypePatternAny[] = "...";

namespace {

std::string KeyOf(const std::string& name) { return name.substr(0, name.find(kPropertyDelimiter)); }

}  // namespace

// ---- registry ----

void PropertyRegistry::RegisterHandlerForProperty(const std::string& name, const std::string& type,
                                                  PropertyHandler* handler) {
    if (!RegisterPropertyType(name, type)) return;
    std::string found = type;
    if (!RequestHandlerForProperty(name, found)) mHandlers[name] = handler;
}

bool PropertyRegistry::RegisterPropertyType(const std::string& name, const std::string& type) {
    if (type == kTypePatternAny) return false;
    auto it = mTypes.find(name);
    if (it != mTypes.end()) return it->second == type;
    mTypes.emplace(name, type);
    return true;
}

PropertyHandler* PropertyRegistry::RequestHandlerForProperty(const std::string& name, std::string& type) const {
    const std::string key = KeyOf(name);
    auto handler = mHandlers.find(key);
    auto stored = mTypes.find(key);
    if (handler == mHandlers.end() || stored == mTypes.end()) return nullptr;
    if (type == kTypePatternAny) {
        type = stored->second;
        return handler->second;
    }
    return type == stored->second ? handler->second : nullptr;
}

bool PropertyRegistry::RequestPropertyType(const std::string& name, std::string& type) const {
    auto it = mTypes.find(name);
    if (it == mTypes.end()) return false;
    type = it->second;
    return true;
}

bool PropertyRegistry::RegisterPropertyJSFunc(const std::string& name, std::string type, const std::string& function) {
    RequestHandlerForProperty(name, type);
    if (!RegisterPropertyType(name, type)) return false;
    std::string existing;
    std::string asked = type;
    if (RequestPropertyJSFunc(name, asked, existing)) return existing == function;
    mScriptFunctions[name] = function;
    return true;
}

bool PropertyRegistry::RequestPropertyJSFunc(const std::string& name, std::string& type, std::string& function) const {
    function.clear();
    std::string current = name;
    for (;;) {
        auto own = mTypes.find(current);
        if (own != mTypes.end() && (type == kTypePatternAny || type == own->second)) {
            type = own->second;
            auto it = mScriptFunctions.find(current);
            if (it == mScriptFunctions.end()) return false;
            function = it->second;
            return true;
        }
        const std::size_t dash = current.find(kPropertyDelimiter);
        if (dash == std::string::npos) return false;
        current = current.substr(0, dash);
    }
}

void PropertyRegistry::ResetJSPropertyList() {
    mScriptFunctions.clear();
    for (auto it = mTypes.begin(); it != mTypes.end();) {
        if (mHandlers.count(it->first)) ++it;
        else it = mTypes.erase(it);
    }
}

// ---- manager ----

PropertyManager::PropertyManager() : mRegistry(std::make_unique<PropertyRegistry>()) {}

PropertyManager::~PropertyManager() {
    mHandlers.clear();  // handlers first, then the registry they registered in
    mRegistry.reset();
}

void PropertyManager::Initialise() {
    for (auto& [type, handler] : mHandlers) {
        handler->Register(this);
        handler->LoadSettings();
    }
}

void PropertyManager::SaveSettings() {
    for (auto& [type, handler] : mHandlers) handler->SaveSettings();
}

bool PropertyManager::NeedsRelaunch() const {
    return std::any_of(mHandlers.begin(), mHandlers.end(), [](const auto& entry) { return entry.second->NeedsRelaunch(); });
}

void PropertyManager::PushPropertyToJS(const std::string& name) {
    if (!mPush) return;
    (mOverride ? mOverride : mPush)->PushPropertyToJS(name);
}

void PropertyManager::PushToOverriddenJSPushInterface(const std::string& name) {
    if (mPush) mPush->PushPropertyToJS(name);
}

// ---- type patterns ----

bool PropertyArgsChecker::SplitTypePattern(const std::string& pattern, std::vector<std::string>& items) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = pattern.find(',', start);
        pieces.push_back(pattern.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (pattern.empty()) pieces.clear();
    std::vector<std::string> found;
    bool wellFormed = true;
    for (std::size_t i = 0; i < pieces.size();) {
        std::string piece = pieces[i++];
        auto open = [&] { return std::count(piece.begin(), piece.end(), '<'); };
        auto close = [&] { return std::count(piece.begin(), piece.end(), '>'); };
        while (close() < open() && i < pieces.size()) piece += "," + pieces[i++];
        if (close() == open()) found.push_back(piece);
        else wellFormed = false;
    }
    if (wellFormed) items = found;
    return wellFormed;
}

namespace {

// Arrays nested deeper than this in a pattern are refused: the page gives
// both the pattern and the values, and following any depth would run out of
// stack (and split the pattern once per level).
constexpr int kMaxArrayNesting = 64;

bool CheckArg(const PropertyValue& value, const std::string& item, int depth);

bool CheckList(const PropertyValues& values, const std::string& pattern, int depth) {
    if (pattern.empty()) return values.empty();
    std::vector<std::string> items;
    if (!PropertyArgsChecker::SplitTypePattern(pattern, items)) return false;
    if (values.size() != items.size()) return false;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!CheckArg(values[i], items[i], depth)) return false;
    return true;
}

bool CheckArg(const PropertyValue& value, const std::string& item, int depth) {
    enum class Kind { kNone, kBool, kInt, kFloat, kString, kArray };
    auto kindOf = [](const PropertyValue& v) {
        if (v.is_boolean()) return Kind::kBool;
        if (v.is_number_integer()) return Kind::kInt;  // signed and unsigned
        if (v.is_number_float()) return Kind::kFloat;
        if (v.is_string()) return Kind::kString;
        if (v.is_array()) return Kind::kArray;
        return Kind::kNone;
    };
    Kind expected = Kind::kNone;
    std::string elements;
    if (item == "bool") expected = Kind::kBool;
    else if (item == "int") expected = Kind::kInt;
    else if (item == "float") expected = Kind::kFloat;
    else if (item == "string") expected = Kind::kString;
    else if (item.rfind("array", 0) == 0) {
        expected = Kind::kArray;
        const std::size_t open = item.find('<');
        const std::size_t close = item.rfind('>');
        if (open != std::string::npos && close != std::string::npos && close > open)
            elements = item.substr(open + 1, close - open - 1);
        else if (open != std::string::npos)
            return false;  // "<" without a closing ">": malformed
    }
    const Kind actual = kindOf(value);
    if (expected == Kind::kNone) return false;
    if (actual != expected) return expected == Kind::kFloat && actual == Kind::kInt;
    if (expected != Kind::kArray || elements.empty()) return true;
    if (depth >= kMaxArrayNesting) return false;
    std::vector<std::string> parts;
    if (!PropertyArgsChecker::SplitTypePattern(elements, parts) || parts.empty()) return false;
    for (const PropertyValue& element : value) {
        if (parts.size() == 1) {
            if (!CheckArg(element, parts[0], depth + 1)) return false;
        } else {
            if (!element.is_array()) return false;
            // The element's own list, not a copy: copying a value follows its
            // nesting, which the page chooses.
            if (!CheckList(element.get_ref<const PropertyValue::array_t&>(), elements, depth + 1)) return false;
        }
    }
    return true;
}

}  // namespace

bool PropertyArgsChecker::CheckAgainstTypePattern(const std::string&, const PropertyValues& values,
                                                  const std::string& pattern) {
    return CheckList(values, pattern, 0);
}

bool PropertyArgsChecker::CheckTypeOfArg(const std::string&, const PropertyValue& value, const std::string& item) {
    return CheckArg(value, item, 0);
}

}  // namespace JSInterface
