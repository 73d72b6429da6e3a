#pragma once
// Named properties shared between a web page and native handlers: the
// registry of names, type patterns, handlers and the page's script
// functions; the manager that owns a page's handlers; and the checker that
// validates every value list crossing the bridge against its type pattern.
// Registry, manager and checker run on the main thread; a push interface
// may be called from any thread.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

namespace JSInterface {

// Values as JSON gives them: booleans, integers (no fraction or exponent),
// doubles, strings and arrays.
using PropertyValue = nlohmann::json;
using PropertyValues = std::vector<PropertyValue>;

extern const char kPropertyDelimiter[];  // "-"
extern const char kTypePatternAny[];     // "..."

class PropertyManager;

class PropertyHandler {
public:
    virtual ~PropertyHandler() = default;
    virtual void Register(PropertyManager* manager) = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual bool NeedsRelaunch() const { return false; }
    virtual PropertyValues GetValue(const std::string& name) = 0;
    virtual void SetValue(const std::string& name, const PropertyValues& values) = 0;
};

class JSPushInterface {
public:
    virtual ~JSPushInterface() = default;
    virtual void PushPropertyToJS(const std::string& name) = 0;
    virtual void ShutdownPushInterface() = 0;
};

class PropertyRegistry {
public:
    virtual ~PropertyRegistry() = default;

    void RegisterHandlerForProperty(const std::string& name, const std::string& type, PropertyHandler* handler);
    // Refuses the wildcard; a name keeps its first type.
    bool RegisterPropertyType(const std::string& name, const std::string& type);
    // By the part of the name before the first "-"; a wildcard type is
    // replaced by the registered one.
    PropertyHandler* RequestHandlerForProperty(const std::string& name, std::string& type) const;
    bool RequestPropertyType(const std::string& name, std::string& type) const;
    bool RegisterPropertyJSFunc(const std::string& name, std::string type, const std::string& function);
    bool RequestPropertyJSFunc(const std::string& name, std::string& type, std::string& function) const;
    // Forgets what the page registered; the handlers' own names stay.
    void ResetJSPropertyList();

private:
    std::map<std::string, PropertyHandler*> mHandlers;
    std::map<std::string, std::string> mTypes;
    std::map<std::string, std::string> mScriptFunctions;
};

class PropertyManager {
public:
    PropertyManager();
    virtual ~PropertyManager();
    PropertyManager(const PropertyManager&) = delete;
    PropertyManager& operator=(const PropertyManager&) = delete;

    // Registers then loads every handler, in table order.
    virtual void Initialise();
    void SaveSettings();
    bool NeedsRelaunch() const;

    // Takes the handler; a second handler of a class already held is deleted.
    template <class T>
    void InsertHandler(T* handler) {
        std::unique_ptr<PropertyHandler> owned(handler);
        mHandlers.emplace(std::type_index(typeid(T)), std::move(owned));
    }
    template <class T>
    T* GetHandler() const {
        auto it = mHandlers.find(std::type_index(typeid(T)));
        return it == mHandlers.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    PropertyRegistry* GetRegistry() const { return mRegistry.get(); }
    void SetJSPushInterface(JSPushInterface* push) { mPush = push; }
    void OverrideJSPushInterface(JSPushInterface* push) { mOverride = push; }
    void PushPropertyToJS(const std::string& name);
    void PushToOverriddenJSPushInterface(const std::string& name);

private:
    std::unique_ptr<PropertyRegistry> mRegistry;
    JSPushInterface* mPush = nullptr;
    JSPushInterface* mOverride = nullptr;
    std::map<std::type_index, std::unique_ptr<PropertyHandler>> mHandlers;
};

class PropertyArgsChecker {
public:
    static bool CheckAgainstTypePattern(const std::string& name, const PropertyValues& values,
                                        const std::string& pattern);
    static bool SplitTypePattern(const std::string& pattern, std::vector<std::string>& items);
    // Arrays nested more than 64 deep in the pattern are refused.
    static bool CheckTypeOfArg(const std::string& name, const PropertyValue& value, const std::string& item);
};

}  // namespace JSInterface
