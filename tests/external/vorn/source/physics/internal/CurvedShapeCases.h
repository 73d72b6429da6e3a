#pragma once
// Segments against posed spheres, capsules, cylinders and cones with their
// crossings, normals and depths computed by NumPy (curved_shape_casts.py).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "vectormath/vectormath_aos.h"

namespace PhysicsTest {

struct CurvedShapeCase {
    std::string kind;
    float radius = 0.0f, halfHeight = 0.0f;
    Vectormath::Aos::Matrix4 pose = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Vector4 from, to;
    bool hit = false;
    double entry = 0.0, exit = 0.0;
    int entryCode = -999, exitCode = -999;
    double normal[3] = {0.0, 0.0, 0.0};
    double depth = 0.0;
    bool stable = true;
};

// The lines a script of this folder writes into its output file; empty
// when Python or NumPy fail.
inline std::vector<std::string> curvedShapeScriptLines(const std::string& script) {
    std::vector<std::string> lines;
    char dir[] = "/tmp/curved-shapes-XXXXXX";
    if (mkdtemp(dir) == nullptr) return lines;
    const std::string file = std::string(dir) + "/cases.txt";
    bool ok = false;
    testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR "/tests/external/vorn/source/physics/internal/" +
                                script + "' '" + file + "'",
                            &ok);
    std::ifstream in(file);
    std::string line;
    while (ok && std::getline(in, line)) lines.push_back(line);
    std::remove(file.c_str());
    rmdir(dir);
    return lines;
}

inline Vectormath::Aos::Matrix4 readPose(std::istream& s) {
    using Vectormath::Aos::Vector4;
    float m[12];
    for (float& v : m) s >> v;
    return Vectormath::Aos::Matrix4(Vector4(m[0], m[1], m[2], 0.0f), Vector4(m[3], m[4], m[5], 0.0f),
                                    Vector4(m[6], m[7], m[8], 0.0f), Vector4(m[9], m[10], m[11], 1.0f));
}

// Runs curved_shape_casts.py once per process.
inline const std::vector<CurvedShapeCase>& curvedShapeCases() {
    static const std::vector<CurvedShapeCase> cases = [] {
        std::vector<CurvedShapeCase> out;
        for (const std::string& line : curvedShapeScriptLines("curved_shape_casts.py")) {
            std::istringstream s(line);
            CurvedShapeCase c;
            float p[6];
            int hit = 0, stable = 0;
            s >> c.kind >> c.radius >> c.halfHeight;
            c.pose = readPose(s);
            for (float& v : p) s >> v;
            s >> hit >> c.entry >> c.exit >> c.entryCode >> c.exitCode >> c.normal[0] >> c.normal[1] >> c.normal[2] >>
                c.depth >> stable;
            if (!s) break;
            c.from = Vectormath::Aos::Vector4(p[0], p[1], p[2], 1.0f);
            c.to = Vectormath::Aos::Vector4(p[3], p[4], p[5], 1.0f);
            c.hit = hit != 0;
            c.stable = stable != 0;
            out.push_back(c);
        }
        return out;
    }();
    return cases;
}

// A posed core and a direction with the largest projection of the posed
// core on it and of the unposed core on its negation (curved_shape_supports.py).
struct CurvedSupportCase {
    std::string kind;
    float radius = 0.0f, halfHeight = 0.0f;
    Vectormath::Aos::Matrix4 pose = Vectormath::Aos::Matrix4::identity();
    Vectormath::Aos::Vector4 direction;
    double posedMax = 0.0, localMinusMax = 0.0;
};

inline const std::vector<CurvedSupportCase>& curvedSupportCases() {
    static const std::vector<CurvedSupportCase> cases = [] {
        std::vector<CurvedSupportCase> out;
        for (const std::string& line : curvedShapeScriptLines("curved_shape_supports.py")) {
            std::istringstream s(line);
            CurvedSupportCase c;
            float d[3];
            s >> c.kind >> c.radius >> c.halfHeight;
            c.pose = readPose(s);
            s >> d[0] >> d[1] >> d[2] >> c.posedMax >> c.localMinusMax;
            if (!s) break;
            c.direction = Vectormath::Aos::Vector4(d[0], d[1], d[2], 0.0f);
            out.push_back(c);
        }
        return out;
    }();
    return cases;
}

}  // namespace PhysicsTest
