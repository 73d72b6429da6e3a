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

// Runs the script once per process; empty when Python or NumPy fail.
inline const std::vector<CurvedShapeCase>& curvedShapeCases() {
    static const std::vector<CurvedShapeCase> cases = [] {
        std::vector<CurvedShapeCase> out;
        char dir[] = "/tmp/curved-casts-XXXXXX";
        if (mkdtemp(dir) == nullptr) return out;
        const std::string file = std::string(dir) + "/cases.txt";
        bool ok = false;
        testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR
                                "/tests/external/vorn/source/physics/internal/curved_shape_casts.py' '" +
                                    file + "'",
                                &ok);
        std::ifstream in(file);
        std::string line;
        while (ok && std::getline(in, line)) {
            std::istringstream s(line);
            CurvedShapeCase c;
            float m[12], p[6];
            int hit = 0, stable = 0;
            s >> c.kind >> c.radius >> c.halfHeight;
            for (float& v : m) s >> v;
            for (float& v : p) s >> v;
            s >> hit >> c.entry >> c.exit >> c.entryCode >> c.exitCode >> c.normal[0] >> c.normal[1] >> c.normal[2] >>
                c.depth >> stable;
            if (!s) break;
            using Vectormath::Aos::Vector4;
            c.pose = Vectormath::Aos::Matrix4(Vector4(m[0], m[1], m[2], 0.0f), Vector4(m[3], m[4], m[5], 0.0f),
                                              Vector4(m[6], m[7], m[8], 0.0f), Vector4(m[9], m[10], m[11], 1.0f));
            c.from = Vector4(p[0], p[1], p[2], 1.0f);
            c.to = Vector4(p[3], p[4], p[5], 1.0f);
            c.hit = hit != 0;
            c.stable = stable != 0;
            out.push_back(c);
        }
        std::remove(file.c_str());
        rmdir(dir);
        return out;
    }();
    return cases;
}

}  // namespace PhysicsTest
