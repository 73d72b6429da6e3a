// The machine description document and the display-mode questions asked of it.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/kernel/VoSingletonInstances.h"
#include "hardware_settings/VoHardwareInfo.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

namespace vorn::hardwareSettings {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool sameWord(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (lowerAscii(*a) != lowerAscii(*b)) return false;
        if (!*a) return true;
    }
}

void setText(Node& node, const char* name, const char* value) {
    if (Attribute* attribute = node.findOrAddAttribute(name)) attribute->setValue(value);
}

void setUnsigned(Node& node, const char* name, std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    setText(node, name, text);
}

unsigned uintOf(const Node& node, const char* name) {
    unsigned value = 0;
    node.getUintAttribute(name, value);
    return value;
}

void addMode(Node& card, const VoDisplayMode& mode) {
    const unsigned rate = mode.refreshDenominator ? mode.refreshNumerator / mode.refreshDenominator : mode.refreshNumerator;
    if (mode.width < 800 || mode.height < 600) return;
    Node* resolution = nullptr;
    for (std::uint64_t i = 0; i < card.getNumChildren() && !resolution; ++i) {
        Node* child = card.getChildAt(i);
        if (sameWord(child->getName(), "resolution") && uintOf(*child, "width") == mode.width &&
            uintOf(*child, "height") == mode.height)
            resolution = child;
    }
    if (!resolution) {
        std::uint64_t place = card.getNumChildren();
        for (std::uint64_t i = 0; i < card.getNumChildren(); ++i) {
            const Node* child = card.getChildAt(i);
            if (sameWord(child->getName(), "resolution") && uintOf(*child, "width") >= mode.width &&
                uintOf(*child, "height") > mode.height) {
                place = i;
                break;
            }
        }
        resolution = card.addNode("resolution");
        if (!resolution) return;
        setUnsigned(*resolution, "width", mode.width);
        setUnsigned(*resolution, "height", mode.height);
        card.moveLastChildTo(place);
    }
    const bool progressive = mode.scanlineOrdering == 1;
    for (std::uint64_t i = 0; i < resolution->getNumChildren(); ++i) {
        Node* refresh = resolution->getChildAt(i);
        if (sameWord(refresh->getName(), "refreshRate") && refresh->findAttribute("rate") && uintOf(*refresh, "rate") == rate) {
            if (progressive) setText(*refresh, "interlaced", "false");
            return;
        }
    }
    if (Node* refresh = resolution->addNode("refreshRate")) {
        setUnsigned(*refresh, "rate", rate);
        setText(*refresh, "interlaced", progressive ? "false" : "true");
    }
}

// The largest rate among a candidate's "refreshrate" children; 0 for none.
unsigned bestRate(const Node& candidate) {
    unsigned best = 0;
    for (std::uint64_t i = 0; i < candidate.getNumChildren(); ++i) {
        const Node& refresh = *candidate.getChildAt(i);
        if (!sameWord(refresh.getName(), "refreshrate")) continue;
        const unsigned rate = uintOf(refresh, "rate");
        if (rate > best) best = rate;
    }
    return best;
}

}  // namespace

bool Info::generate() {
    Node* root = getRoot();
    if (!root) return true;
    VoHardwareInfoWin32 hardware(root->getPool());
    if (!hardware.hasDevice()) return true;
    clear();

    if (Node* system = root->addNode("systemInfo")) {
        setText(*system, "OS", hardware.getOSDescription());
        setUnsigned(*system, "totalMemory", hardware.getTotalRAM());
        setUnsigned(*system, "winPlatformID", hardware.getPlatformId());
        setUnsigned(*system, "winMajorVersion", hardware.getMajorVersion());
        setUnsigned(*system, "winMinorVersion", hardware.getMinorVersion());
    }
    if (Node* cpu = root->addNode("cpu")) {
        const bool halved = hardware.getNumProcessors() > 1 && hardware.isHyperThreading();
        setText(*cpu, "name", hardware.getCPUName(0));
        cpu->setIntAttribute("speed", hardware.getCPUSpeed(0));
        setUnsigned(*cpu, "cores", halved ? hardware.getNumProcessors() / 2 : hardware.getNumProcessors());
        setText(*cpu, "hyperThreading", halved ? "true" : "false");
        setText(*cpu, "sse3Supported", hardware.isSSE3Supported() ? "true" : "false");
        setText(*cpu, "avxSupported", hardware.isAVXSupported() ? "true" : "false");
    }
    Node* card = root->addNode("graphics_card");
    if (card) {
        const VoAdapterFacts& adapter = hardware.getAdapter();
        setText(*card, "name", adapter.description);
        setText(*card, "vendorId", hardware.getVendorIdText());
        setText(*card, "deviceId", hardware.getDeviceIdText());
        // The configuration remembers the device it was made for.
        if (Node* configRoot = VoSingleton<Config>::it().getRoot())
            setText(*configRoot, "deviceId", hardware.getDeviceIdText());
        for (const VoDisplayMode& mode : adapter.modes) addMode(*card, mode);
        setUnsigned(*card, "native_width", adapter.currentWidth);
        setUnsigned(*card, "native_height", adapter.currentHeight);
        setUnsigned(*card, "memory", hardware.getVideoMemoryKiB() / 1024);
        Node* capabilities = card->addNode("capabilities");
        Node* multisampling = capabilities ? capabilities->addNode("multisampling") : nullptr;
        if (multisampling) {
            if (Node* mode = multisampling->addNode("mode")) setText(*mode, "name", getMultisampleString(0));
            if (Node* mode = multisampling->addNode("mode")) setText(*mode, "name", "cmaa");
            for (int type = 1; type <= 25; ++type) {
                if (!hardware.testMultisampleModeSupport(type)) continue;
                if (Node* mode = multisampling->addNode("mode")) setText(*mode, "name", getMultisampleString(type));
            }
        }
    }
    root->addNode("audio_card");
    return false;
}

bool Info::isDisplayModeSupported(unsigned width, unsigned height, unsigned rate) const {
    const Node* card = get("graphics_card").getNode();
    if (!card) return false;
    for (std::uint64_t i = 0; i < card->getNumChildren(); ++i) {
        const Node& resolution = *card->getChildAt(i);
        if (!sameWord(resolution.getName(), "resolution") || !resolution.findAttribute("width") ||
            !resolution.findAttribute("height") || uintOf(resolution, "width") != width ||
            uintOf(resolution, "height") != height)
            continue;
        for (std::uint64_t k = 0; k < resolution.getNumChildren(); ++k) {
            const Node& refresh = *resolution.getChildAt(k);
            if (sameWord(refresh.getName(), "refreshrate") && refresh.findAttribute("rate") &&
                uintOf(refresh, "rate") == rate)
                return true;
        }
    }
    return false;
}

void Info::findResolutionMatchingAspectRatio(unsigned width, unsigned height, float aspect, unsigned& rate,
                                             unsigned& outWidth, unsigned& outHeight) const {
    const Node* card = get("graphics_card").getNode();
    if (!card) return;
    const std::uint32_t target = width * height;
    const auto areaDistance = [&](unsigned w, unsigned h) {
        const std::uint32_t area = w * h;
        return area > target ? area - target : target - area;
    };
    bool found = false;
    std::uint32_t bestDistance = 0;
    for (std::uint64_t i = 0; i < card->getNumChildren(); ++i) {
        const Node& candidate = *card->getChildAt(i);
        const unsigned w = uintOf(candidate, "width"), h = uintOf(candidate, "height");
        const unsigned candidateRate = bestRate(candidate);
        if (w == 0 || h == 0 || candidateRate == 0) continue;
        if (std::fabs(aspect - float(w) / float(h)) >= 0.05f) continue;
        const std::uint32_t distance = areaDistance(w, h);
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            outWidth = w;
            outHeight = h;
            rate = candidateRate;
        }
    }
    const std::uint32_t chosen = outWidth * outHeight;
    if (found && chosen >= target * 7 / 10 && chosen <= target * 11 / 10) return;
    float bestScore = FLT_MAX;
    for (std::uint64_t i = 0; i < card->getNumChildren(); ++i) {
        const Node& candidate = *card->getChildAt(i);
        const unsigned w = uintOf(candidate, "width"), h = uintOf(candidate, "height");
        const unsigned candidateRate = bestRate(candidate);
        if (w == 0 || h == 0 || candidateRate == 0) continue;
        const float score = std::fabs(aspect - float(w) / float(h)) + float(areaDistance(w, h)) / float(target);
        if (score < bestScore) {
            bestScore = score;
            outWidth = w;
            outHeight = h;
            rate = candidateRate;
        }
    }
}

}  // namespace vorn::hardwareSettings
