// Option presets merged into a configuration and restriction rules that keep
// a document in shape.

#include <atomic>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"
#include "Tovrash/WinError.h"
#include "Zulcraft/D3D11.h"

namespace vorn::hardwareSettings {

namespace {

constexpr int kFeatureLevel10_0 = 0xA000;
constexpr int kFeatureLevel11_0 = 0xB000;

std::atomic<Options::FeatureLevelProbe> g_probe{&Options::probeDeviceFeatureLevel};

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Full-length comparison ignoring ASCII case (rule element names).
bool sameWord(const char* a, const char* b) {
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        if (!*a) return true;
    }
}

bool isTrue(const char* text) { return text && sameWord(text, "true"); }

void logError(const char* format, const char* a, const char* b) {
    if (VoILog* log = voGetGlobalErrnoLog()) log->print("hardware_settings", format, a, b);
}

void setText(Node& node, const char* name, const char* value) {
    if (Attribute* attribute = node.findOrAddAttribute(name)) attribute->setValue(value);
}

void mergeWithValue(Node& target, const Node& source, const char* attribute, const char* value) {
    Node* child = target.findOrAddNode(source.getName());
    if (!child) return;
    for (std::uint64_t i = 0; i < source.getNumAttributes(); ++i) {
        const Attribute* from = source.getAttributeAt(i);
        const bool substitute = attribute && std::strcmp(from->getName(), attribute) == 0;
        setText(*child, from->getName(), substitute ? value : from->getValue());
    }
    for (std::uint64_t i = 0; i < source.getNumChildren(); ++i)
        mergeWithValue(*child, *source.getChildAt(i), attribute, value);
}

Node* findCategory(const Node& root, const char* category) {
    return root.findNode("category", "name", category);
}

// ---- restriction rules

bool conditionHolds(const Node& condition, const Node* tested) {
    const char* name = condition.getAttribute("name");
    const char* op = condition.getAttribute("op");
    const char* value = condition.getAttribute("value");
    if (!name || !op || !value || !tested) return false;
    const char* text = tested->getAttribute(name);
    if (!text) return false;
    if (sameWord(op, "int_eq")) return std::atoi(text) == std::atoi(value);
    if (sameWord(op, "int_ge")) return std::atoi(text) >= std::atoi(value);
    if (sameWord(op, "int_le")) return std::atoi(text) <= std::atoi(value);
    if (sameWord(op, "bo_eq")) return isTrue(text) == isTrue(value);
    if (sameWord(op, "str_str")) return std::strstr(text, value) != nullptr;
    if (sameWord(op, "str_cmp")) return namesMatch(text, value);
    return false;
}

void restrictSet(const Node& rule, Node& target) {
    const char* name = rule.getAttribute("name");
    if (!name) return;
    const char* fallback = rule.getAttribute("default");
    Attribute* attribute = target.findAttribute(name);
    if (!attribute) {
        if (fallback) setText(target, name, fallback);
        return;
    }
    const char* current = attribute->getValue();
    if (fallback && namesMatch(current, fallback)) return;
    for (std::uint64_t i = 0; i < rule.getNumChildren(); ++i) {
        const char* allowed = rule.getChildAt(i)->getAttribute("value");
        if (allowed && namesMatch(current, allowed)) return;
    }
    // Without a default there is nothing sound to put in its place.
    if (fallback) attribute->setValue(fallback);
}

void restrictIntRange(const Node& rule, Node& target) {
    const char* name = rule.getAttribute("name");
    if (!name) return;
    Attribute* attribute = target.findAttribute(name);
    if (!attribute) {
        if (const char* fallback = rule.getAttribute("default")) setText(target, name, fallback);
        return;
    }
    int low = INT_MIN, high = INT_MAX;
    rule.getIntAttribute("min", low);
    rule.getIntAttribute("max", high);
    const int value = std::atoi(attribute->getValue());
    int corrected = value;
    if (value < low) corrected = low;
    else if (value > high) corrected = high;
    if (corrected == value) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", corrected);
    attribute->setValue(text);
}

void restrictFloatRange(const Node& rule, Node& target) {
    const char* name = rule.getAttribute("name");
    if (!name) return;
    Attribute* attribute = target.findAttribute(name);
    if (!attribute) {
        if (const char* fallback = rule.getAttribute("default")) setText(target, name, fallback);
        return;
    }
    float low = -FLT_MAX, high = FLT_MAX;
    rule.getFloatAttribute("min", low);
    rule.getFloatAttribute("max", high);
    const float value = float(std::atof(attribute->getValue()));
    float corrected;
    if (!(value >= low)) corrected = low;  // not-a-number too
    else if (value > high) corrected = high;
    else return;
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(corrected));
    attribute->setValue(text);
}

void restrictBool(const Node& rule, Node& target) {
    const char* name = rule.getAttribute("name");
    const char* fallback = rule.getAttribute("default");
    if (!name || !fallback) return;
    const char* current = target.getAttribute(name);
    if (current && (sameWord(current, "true") || sameWord(current, "false"))) return;
    setText(target, name, isTrue(fallback) ? "true" : "false");
}

void restrictAdd(const Node& rule, Node& target) {
    for (std::uint64_t i = 0; i < rule.getNumChildren(); ++i) {
        const Node& addition = *rule.getChildAt(i);
        Node* child = target.findOrAddNode(addition.getName());
        if (!child) continue;
        for (std::uint64_t a = 0; a < addition.getNumAttributes(); ++a)
            setText(*child, addition.getAttributeAt(a)->getName(), addition.getAttributeAt(a)->getValue());
    }
}

void evaluate(const Node& rules, Node& target, const Node* info);

void evaluateBranches(const Node& rule, Node& target, const Node* info, const Node* tested) {
    for (std::uint64_t i = 0; i < rule.getNumChildren(); ++i) {
        const Node& branch = *rule.getChildAt(i);
        if (sameWord(branch.getName(), "restrict_else") ||
            (sameWord(branch.getName(), "restrict_if") && conditionHolds(branch, tested))) {
            evaluate(branch, target, info);
            return;
        }
    }
}

void evaluate(const Node& rules, Node& target, const Node* info) {
    for (std::uint64_t i = 0; i < rules.getNumChildren(); ++i) {
        const Node& rule = *rules.getChildAt(i);
        const char* kind = rule.getName();
        if (sameWord(kind, "restrict_set")) restrictSet(rule, target);
        else if (sameWord(kind, "restrict_int_range")) restrictIntRange(rule, target);
        else if (sameWord(kind, "restrict_float_range")) restrictFloatRange(rule, target);
        else if (sameWord(kind, "restrict_bool")) restrictBool(rule, target);
        else if (sameWord(kind, "restrict_info")) {
            if (info) evaluateBranches(rule, target, info, info);
        } else if (sameWord(kind, "restrict_logical")) evaluateBranches(rule, target, info, &target);
        else if (sameWord(kind, "restrict_add")) restrictAdd(rule, target);
    }
    // Children may have been added above; the count is read on every turn.
    for (std::uint64_t i = 0; i < target.getNumChildren(); ++i) {
        Node& child = *target.getChildAt(i);
        const Node* scope = rules.findNode(child.getName());
        if (!scope) continue;
        evaluate(*scope, child, info ? info->findNode(child.getName()) : nullptr);
    }
}

}  // namespace

// ---- Options

Options& Options::it() { return VoSingleton<Options>::it(); }

void Options::setFeatureLevelProbe(FeatureLevelProbe probe) {
    g_probe.store(probe ? probe : &Options::probeDeviceFeatureLevel);
}

int Options::probeDeviceFeatureLevel() {
    static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                               D3D_FEATURE_LEVEL_10_0};
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL level{};
    const bool made = !Tovrash::FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, levels, 3,
                                                         D3D11_SDK_VERSION, &device, &level, &context)) &&
                      device;
    if (context) context->Release();
    if (device) device->Release();
    return made ? static_cast<int>(level) : kFeatureLevel10_0;
}

void Options::applyNode(Node& target, const Node& source) { mergeWithValue(target, source, nullptr, nullptr); }

void Options::apply(Document& document, const char* category, const char* option) const {
    applyOption(document, category, option, 0);
}

void Options::applyOption(Document& document, const char* category, const char* option, int depth) const {
    Node* root = getRoot();
    Node* target = document.getRoot();
    if (!root || !target) return;
    if (depth > kMaxReferenceDepth) {
        // Presets that refer to each other in a circle would never end.
        voErrnoSilent(VO_ELOOP);
        logError("option references nest too deep at category \"%s\" option \"%s\"; dropped\n",
                 category ? category : "", option ? option : "");
        return;
    }
    const int level = g_probe.load()();
    const Node* found = findCategory(*root, category);
    const Node* preset = found ? found->findNode("option", "name", option) : nullptr;
    if (!preset) return;
    for (std::uint64_t i = 0; i < preset->getNumChildren(); ++i) {
        const Node& child = *preset->getChildAt(i);
        if (!sameWord(child.getName(), "ref")) {
            applyNode(*target, child);
            continue;
        }
        const char* refCategory = child.getAttribute("category");
        const char* refOption = child.getAttribute("option");
        if (!refCategory || !refOption) continue;
        if (level >= kFeatureLevel11_0) {
            for (std::uint64_t k = child.getNumChildren(); k-- > 0;) {
                const Node& alternative = *child.getChildAt(k);
                const char* dx11Option = alternative.getAttribute("option");
                if (isTrue(alternative.getAttribute("dx11Only")) && dx11Option) {
                    refOption = dx11Option;
                    break;
                }
            }
        }
        applyOption(document, refCategory, refOption, depth + 1);
    }
}

void Options::apply(Document& document, const char* category, const char* attribute, const char* value) const {
    Node* root = getRoot();
    Node* target = document.getRoot();
    if (!root || !target) return;
    const Node* found = findCategory(*root, category);
    if (!found || found->getNumChildren() == 0) return;
    mergeWithValue(*target, *found->getChildAt(0), attribute, value);
}

// ---- Restrictions

void Restrictions::restrict(Document& document, const Document* machineDescription) const {
    Node* rules = getRoot();
    Node* target = document.getRoot();
    if (!rules || !target) return;
    evaluate(*rules, *target, machineDescription ? machineDescription->getRoot() : nullptr);
}

}  // namespace vorn::hardwareSettings
