#include "Cocoa/JSInterface/PropertyRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport/Tools.h"

using namespace JSInterface;

namespace {

// Value lists written by Python's json module, so integers, floats such as
// 3.0 and nested arrays are in the form a real JSON writer gives them.
std::vector<PropertyValues> ValuesFromPython() {
    const char* script =
        "import json; print(json.dumps(["
        "[3, 'a'], [3.5, 'a'], ['a', 'b'], [3], [3.0], [3.5], [[]], [[1, 2]], [[1, 'x']],"
        "[[[1, 'x'], [2, 'y']]], [[1, 'x']], [[[1], [2, 3]]], [[[1, [2, 3]], [4, []]]], [], [True],"
        "[True, False], [[1, [2, 'z']]]]))";
    bool ok = false;
    const std::string text = testsupport::RunCommand(std::string("python3 -c \"") + script + "\"", &ok);
    EXPECT_TRUE(ok);
    std::vector<PropertyValues> lists;
    for (const auto& list : nlohmann::json::parse(text)) lists.emplace_back(list.begin(), list.end());
    return lists;
}

TEST(PropertyArgsChecker, PatternsOverValuesWrittenByPython) {
    const std::vector<PropertyValues> v = ValuesFromPython();
    ASSERT_EQ(v.size(), 17u);
    ASSERT_TRUE(v[4][0].is_number_float());  // 3.0 stays a float through JSON
    struct Case {
        int values;
        const char* pattern;
        bool passes;
    } cases[] = {
        {0, "int,string", true},     {1, "int,string", false},   {2, "int,string", false},
        {3, "float", true},          {5, "float", true},         {5, "int", false},
        {4, "int", false},           {4, "float", true},         {6, "array<int>", true},
        {7, "array<int>", true},     {8, "array<int>", false},   {9, "array<int,string>", true},
        {10, "array<int,string>", false}, {11, "array<array<int>>", true}, {12, "array<int,array<int>>", true},
        {16, "array<int,array<int>>", false}, {8, "array", true}, {8, "array<>", true},
        {7, "array<int", false},     {3, "int>", false},         {13, "", true},
        {14, "", false},             {14, "bool,bool", false},   {15, "bool,bool", true},
        {3, "number", false},        {14, "int", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PropertyArgsChecker::CheckAgainstTypePattern("p", v[std::size_t(c.values)], c.pattern), c.passes)
            << c.pattern << " over " << nlohmann::json(v[std::size_t(c.values)]).dump();
}

TEST(PropertyArgsChecker, SplitKeepsBracketedCommasTogether) {
    std::vector<std::string> items = {"old"};
    EXPECT_TRUE(PropertyArgsChecker::SplitTypePattern("int,array<int,array<string>>,bool", items));
    EXPECT_EQ(items, (std::vector<std::string>{"int", "array<int,array<string>>", "bool"}));
    EXPECT_FALSE(PropertyArgsChecker::SplitTypePattern("array<int,string", items));
    EXPECT_EQ(items.size(), 3u);  // a malformed pattern leaves the list alone
    EXPECT_TRUE(PropertyArgsChecker::SplitTypePattern("", items));
    EXPECT_TRUE(items.empty());
}

namespace {
std::string Nested(int depth, const std::string& inner) {
    std::string pattern;
    for (int i = 0; i < depth; ++i) pattern += "array<";
    pattern += inner;
    return pattern + std::string(static_cast<std::size_t>(depth), '>');
}
PropertyValue NestedValue(int depth) {
    PropertyValue value = 1;
    for (int i = 0; i < depth; ++i) {
        PropertyValue array = PropertyValue::array();
        array.push_back(std::move(value));
        value = std::move(array);
    }
    return value;
}
}  // namespace

// A page's pattern and values may nest arrays as deep as they like: the
// check refuses what nests deeper than it follows instead of running out of
// stack, and still takes the nesting a page really uses.
TEST(PropertyArgsChecker, DeepNestingIsRefusedNotFollowed) {
    EXPECT_TRUE(PropertyArgsChecker::CheckTypeOfArg("deep", NestedValue(32), Nested(32, "int")));
    EXPECT_TRUE(PropertyArgsChecker::CheckAgainstTypePattern("deep", {NestedValue(16), 2}, Nested(16, "int") + ",int"));
    EXPECT_FALSE(PropertyArgsChecker::CheckTypeOfArg("deep", NestedValue(31), Nested(32, "int")));
    // Values are moved, never copied, here: a copy follows the nesting too.
    const int tooDeep = 100000;
    EXPECT_FALSE(PropertyArgsChecker::CheckTypeOfArg("deep", NestedValue(tooDeep), Nested(tooDeep, "int")));
    PropertyValues list;
    list.push_back(NestedValue(tooDeep));
    EXPECT_FALSE(PropertyArgsChecker::CheckAgainstTypePattern("deep", list, Nested(tooDeep, "int,int")));
    // A tuple whose second member nests deeper than its pattern says.
    PropertyValue pair = PropertyValue::array();
    pair.push_back(1);
    pair.push_back(NestedValue(tooDeep));
    PropertyValue tuples = PropertyValue::array();
    tuples.push_back(std::move(pair));
    EXPECT_FALSE(PropertyArgsChecker::CheckTypeOfArg("deep", tuples, "array<int,array<int>>"));
}

class Handler : public PropertyHandler {
public:
    void Register(PropertyManager* manager) override {
        manager->GetRegistry()->RegisterHandlerForProperty("regFlag", "bool,bool", this);
        ++registered;
    }
    void LoadSettings() override { ++loaded; }
    void SaveSettings() override { ++saved; }
    bool NeedsRelaunch() const override { return relaunch; }
    PropertyValues GetValue(const std::string&) override { return {true, false}; }
    void SetValue(const std::string&, const PropertyValues&) override {}
    int registered = 0, loaded = 0, saved = 0;
    bool relaunch = false;
};

class OtherHandler : public Handler {
public:
    void Register(PropertyManager* manager) override {
        manager->GetRegistry()->RegisterHandlerForProperty("volume", "int", this);
    }
};

TEST(PropertyRegistry, NamesFindHandlersByTheirFirstPartAndKeepTheirFirstType) {
    PropertyManager manager;
    auto* handler = new Handler;
    manager.InsertHandler(handler);
    manager.InsertHandler(new Handler);  // same class: deleted, the first stays
    manager.InsertHandler(new OtherHandler);
    manager.Initialise();
    EXPECT_EQ(handler->registered, 1);
    EXPECT_EQ(handler->loaded, 1);
    EXPECT_EQ(manager.GetHandler<Handler>(), handler);
    PropertyRegistry& registry = *manager.GetRegistry();

    std::string type = kTypePatternAny;
    EXPECT_EQ(registry.RequestHandlerForProperty("regFlag-Software-Key-Name", type), handler);
    EXPECT_EQ(type, "bool,bool");
    type = "int";
    EXPECT_EQ(registry.RequestHandlerForProperty("regFlag", type), nullptr);
    EXPECT_TRUE(registry.RegisterPropertyType("regFlag", "bool,bool"));
    EXPECT_FALSE(registry.RegisterPropertyType("regFlag", "int"));
    EXPECT_FALSE(registry.RegisterPropertyType("x", kTypePatternAny));
    // A key with a handler but no type answers nothing.
    PropertyRegistry bare;
    bare.RegisterHandlerForProperty("x", kTypePatternAny, handler);
    type = kTypePatternAny;
    EXPECT_EQ(bare.RequestHandlerForProperty("x", type), nullptr);

    // The page registers script functions; a second, different one is refused.
    EXPECT_TRUE(registry.RegisterPropertyJSFunc("regFlag-Music", kTypePatternAny, "onMusic"));
    EXPECT_FALSE(registry.RegisterPropertyJSFunc("regFlag-Music", kTypePatternAny, "other"));
    EXPECT_TRUE(registry.RegisterPropertyJSFunc("regFlag-Music", "bool,bool", "onMusic"));
    std::string function;
    type = kTypePatternAny;
    EXPECT_TRUE(registry.RequestPropertyJSFunc("regFlag-Music", type, function));
    EXPECT_EQ(function, "onMusic");
    type = kTypePatternAny;
    EXPECT_FALSE(registry.RequestPropertyJSFunc("regFlag-Other", type, function));  // falls back to regFlag: none
    registry.ResetJSPropertyList();
    type = kTypePatternAny;
    EXPECT_FALSE(registry.RequestPropertyJSFunc("regFlag-Music", type, function));
    EXPECT_FALSE(registry.RequestPropertyType("regFlag-Music", type));
    type = kTypePatternAny;
    EXPECT_EQ(registry.RequestHandlerForProperty("regFlag-Music", type), handler);  // the handler's own stay
    EXPECT_EQ(handler->GetValue("regFlag-Music").size(), 2u);

    EXPECT_FALSE(manager.NeedsRelaunch());
    handler->relaunch = true;
    EXPECT_TRUE(manager.NeedsRelaunch());
    manager.SaveSettings();
    EXPECT_EQ(handler->saved, 1);
}

class Recorder : public JSPushInterface {
public:
    void PushPropertyToJS(const std::string& name) override { pushed.push_back(name); }
    void ShutdownPushInterface() override {}
    std::vector<std::string> pushed;
};

TEST(PropertyManager, PushesGoToTheOverrideOnlyWhileAPageIsSet) {
    PropertyManager manager;
    Recorder page, overlay;
    manager.OverrideJSPushInterface(&overlay);
    manager.PushPropertyToJS("a");  // no page: nothing
    manager.SetJSPushInterface(&page);
    manager.PushPropertyToJS("b");
    manager.PushToOverriddenJSPushInterface("c");
    EXPECT_EQ(overlay.pushed, (std::vector<std::string>{"b"}));
    EXPECT_EQ(page.pushed, (std::vector<std::string>{"c"}));
}

}  // namespace
