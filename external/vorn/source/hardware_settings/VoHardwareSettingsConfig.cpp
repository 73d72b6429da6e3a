// The configuration document and the choice of its display mode against the
// machine description.

#include "hardware_settings/VoHardwareSettingsConfig.h"

#include <cstdio>

namespace vorn::hardwareSettings {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameWord(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        if (!*a) return true;
    }
}

unsigned uintOf(const Node* node, const char* name) {
    unsigned value = 0;
    if (node) node->getUintAttribute(name, value);
    return value;
}

// The rate of the current mode: the highest the machine lists for the size.
unsigned listedRate(const Node* card, unsigned width, unsigned height) {
    unsigned best = 0;
    for (std::uint64_t i = 0; card && i < card->getNumChildren(); ++i) {
        const Node* resolution = card->getChildAt(i);
        if (!sameWord(resolution->getName(), "resolution") || uintOf(resolution, "width") != width ||
            uintOf(resolution, "height") != height)
            continue;
        for (std::uint64_t k = 0; k < resolution->getNumChildren(); ++k) {
            const unsigned rate = uintOf(resolution->getChildAt(k), "rate");
            if (rate > best) best = rate;
        }
    }
    return best;
}

}  // namespace

int Config::getVersion() const {
    int version = -1;
    if (getRoot()) getRoot()->getIntAttribute("version", version);
    return version;
}

void Config::setDisplayMode(unsigned width, unsigned height, unsigned rate) {
    NodeTrotter resolution = get("graphics_card").get("resolution");
    NodeTrotter refresh = resolution;
    if (!refresh.get("refreshRate").valid()) return;
    resolution.setUint("width", width);
    resolution.setUint("height", height);
    refresh.setUint("rate", rate);
}

void Config::selectDefaultResolution(const Info& info) {
    const NodeTrotter machine = info.get("graphics_card");
    int rating = 1;
    machine.getInt("rating", rating);
    get("graphics_card").setInt("rating", rating);

    unsigned defaultWidth = 1, defaultHeight = 1;
    machine.getUint("default_width", defaultWidth);
    machine.getUint("default_height", defaultHeight);
    const char* multisampling = nullptr;
    if (machine.getString("default_multisampling", multisampling))
        NodeTrotter(get("graphics_card")).get("resolution").setString("multisampling", multisampling);

    // The description's native size is the current display mode.
    unsigned currentWidth = 0, currentHeight = 0;
    machine.getUint("native_width", currentWidth);
    machine.getUint("native_height", currentHeight);
    const unsigned currentRate = listedRate(machine.getNode(), currentWidth, currentHeight);

    unsigned targetWidth = defaultWidth, targetHeight = defaultHeight;
    if (defaultWidth < 2 || defaultHeight < 2) {
        if (rating < 3) {
            targetWidth = rating == 2 ? 1024 : 800;
            targetHeight = rating == 2 ? 768 : 600;
        } else if (info.isDisplayModeSupported(currentWidth, currentHeight, currentRate)) {
            setDisplayMode(currentWidth, currentHeight, currentRate);
            return;
        } else {
            targetWidth = currentWidth;
            targetHeight = currentHeight;
        }
    }
    unsigned width = currentWidth, height = currentHeight, rate = currentRate;
    const float aspect = currentHeight ? float(currentWidth) / float(currentHeight) : 0.0f;
    info.findResolutionMatchingAspectRatio(targetWidth, targetHeight, aspect, rate, width, height);
    setDisplayMode(width, height, rate);
}

// ---- Info: the checks against a configuration

bool Info::resolutionRestrictionRequired(const Node& configRoot) const {
    const Node* card = configRoot.findNode("graphics_card");
    const Node* resolution = card ? card->findNode("resolution") : nullptr;
    const Node* refresh = resolution ? resolution->findNode("refreshRate") : nullptr;
    bool fullscreen = false;
    if (resolution) resolution->getBoolAttribute("fullscreen", fullscreen);
    if (!fullscreen) return false;
    const unsigned width = uintOf(resolution, "width"), height = uintOf(resolution, "height");
    const unsigned rate = uintOf(refresh, "rate");
    const Node* machine = get("graphics_card").getNode();
    if (!machine || height == 0) return true;
    for (std::uint64_t i = 0; i < machine->getNumChildren(); ++i) {
        const Node* listed = machine->getChildAt(i);
        if (!sameWord(listed->getName(), "resolution") || !listed->findAttribute("width") ||
            uintOf(listed, "width") != width || uintOf(listed, "height") != height)
            continue;
        for (std::uint64_t k = 0; k < listed->getNumChildren(); ++k) {
            const Node* rateNode = listed->getChildAt(k);
            if (rateNode->findAttribute("rate") && uintOf(rateNode, "rate") == rate) return false;
        }
    }
    return true;
}

void Info::restrictMultisampling(Config& config, const Node& configRoot, const Options& options) const {
    const Node* card = configRoot.findNode("graphics_card");
    const Node* resolution = card ? card->findNode("resolution") : nullptr;
    const char* mode = resolution ? resolution->getAttribute("multisampling") : nullptr;
    if (mode && sameWord(mode, "0")) return;
    const Node* listed = NodeTrotter(get("graphics_card")).get("capabilities").get("multisampling").getNode();
    for (std::uint64_t i = 0; mode && listed && i < listed->getNumChildren(); ++i) {
        const char* name = listed->getChildAt(i)->getAttribute("name");
        if (name && sameWord(name, mode)) return;
    }
    options.apply(config, "multisampling", "off");
}

void Info::restrict(Config& config, const Options& options) const {
    const Node* root = config.getRoot();
    if (!root) return;
    if (resolutionRestrictionRequired(*root)) config.selectDefaultResolution(*this);
    restrictMultisampling(config, *root, options);
}

}  // namespace vorn::hardwareSettings
