#pragma once
// Vectors and RGB colours kept as space-separated floats in one attribute.

#include <cstdint>
#include <cstdio>

#include "core/xml/VoXmlTree.h"
#include "core/xml/VoXmlWriter.h"

namespace vorn {

// Alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
struct VoColour {
    std::uint32_t argb = 0;

    VoColour() = default;
    explicit VoColour(std::uint32_t value) : argb(value) {}
    static VoColour fromChannels(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return VoColour(std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
    }
    std::uint8_t getAlpha() const { return std::uint8_t(argb >> 24); }
    std::uint8_t getRed() const { return std::uint8_t(argb >> 16); }
    std::uint8_t getGreen() const { return std::uint8_t(argb >> 8); }
    std::uint8_t getBlue() const { return std::uint8_t(argb); }
};

class XmlUtility {
public:
    // Any vector with setX/setY/setZ(/setW); lanes not read keep their content.
    template <class Vector3>
    static bool getVector3(VoXmlTreeIterator& it, const char* name, Vector3& out) {
        float v[3];
        if (!scan(it, name, "%f %f %f", 3, v)) return false;
        out.setX(v[0]);
        out.setY(v[1]);
        out.setZ(v[2]);
        return true;
    }
    template <class Vector4>
    static bool getVector4(VoXmlTreeIterator& it, const char* name, Vector4& out) {
        float v[4];
        if (!scan(it, name, "%f %f %f %f", 4, v)) return false;
        out.setX(v[0]);
        out.setY(v[1]);
        out.setZ(v[2]);
        out.setW(v[3]);
        return true;
    }
    static bool getColour(VoXmlTreeIterator& it, const char* name, VoColour& out);
    // Red, green and blue only; true whatever the writer answers.
    static bool putColour(VoXmlWriter& writer, const char* name, VoColour colour);

private:
    static bool scan(VoXmlTreeIterator& it, const char* name, const char* format, int count, float* values);
};

}  // namespace vorn
