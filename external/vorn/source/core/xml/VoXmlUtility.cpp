#include "core/xml/VoXmlUtility.h"

namespace vorn {

bool XmlUtility::scan(VoXmlTreeIterator& it, const char* name, const char* format, int count, float* values) {
    if (!name) return false;
    const char* text = it.enumChildren(VoXmlTreeNodeType::Attribute, name).getValue();
    if (!text) return false;
    float read[4] = {};
    if (std::sscanf(text, format, &read[0], &read[1], &read[2], &read[3]) != count) return false;
    for (int i = 0; i < count; ++i) values[i] = read[i];
    return true;
}

bool XmlUtility::getColour(VoXmlTreeIterator& it, const char* name, VoColour& out) {
    float v[3];
    if (!scan(it, name, "%f %f %f", 3, v)) return false;
    std::uint8_t channel[3];
    for (int i = 0; i < 3; ++i) {
        // Truncated toward zero, then only the low byte kept.
        const float scaled = v[i] * 255.0f;
        const long long whole = (scaled > -9.2e18f && scaled < 9.2e18f) ? static_cast<long long>(scaled) : 0;
        channel[i] = static_cast<std::uint8_t>(static_cast<unsigned long long>(whole) & 0xFF);
    }
    out = VoColour::fromChannels(255, channel[0], channel[1], channel[2]);
    return true;
}

bool XmlUtility::putColour(VoXmlWriter& writer, const char* name, VoColour colour) {
    if (!name) return false;
    const float scale = 1.0f / 255.0f;
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.5f %.5f %.5f", static_cast<double>(colour.getRed() * scale),
                  static_cast<double>(colour.getGreen() * scale), static_cast<double>(colour.getBlue() * scale));
    writer.elementAttribute(name, static_cast<const char*>(buffer));
    return true;
}

}  // namespace vorn
