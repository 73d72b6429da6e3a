#pragma once
// Track tiles written at test time by track_tiles.py (a writer made from the
// stored layout), read back with the triangles the writer decoded.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TestSupport/Tools.h"
#include "vectormath/vectormath_aos.h"

namespace TrackTiles {

using Vectormath::Aos::Vector4;

struct Triangle {
    unsigned index[3];
    unsigned slot;
    unsigned edges;
};

struct HeightPoint {
    float x, z, height;  // height NaN where no triangle lies under the point
};

struct Tile {
    std::string name;
    std::vector<std::uint8_t> block;
    std::vector<Vector4> vertices;
    std::vector<Triangle> triangles;
    std::vector<HeightPoint> points;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every tile of the writer, or none when it could not run. Test processes run
// side by side, so each writes into a folder of its own and removes it.
inline std::vector<Tile> writeTiles(const std::string& base, int points, int seed, bool compressed = false) {
    const std::string folder = base + "-" + std::to_string(::getpid());
    std::string command = "mkdir -p '" + folder + "' && /usr/bin/python3 '" TZ_SOURCE_DIR
                          "/tests/external/vorn/source/physics/internal/track_tiles.py' '" +
                          folder + "'";
    if (points > 0) command += " --points " + std::to_string(points) + " --seed " + std::to_string(seed);
    if (compressed) command += " --compressed";
    bool ok = false;
    std::istringstream names(testsupport::RunCommand(command, &ok));
    std::vector<Tile> tiles;
    if (!ok) return tiles;
    std::string name;
    while (names >> name) {
        Tile t;
        t.name = name;
        t.block = readBytes(folder + "/" + name + ".bin");
        std::ifstream text(folder + "/" + name + ".txt");
        std::string kind;
        while (text >> kind) {
            if (kind == "v") {
                float x, y, z;
                text >> x >> y >> z;
                t.vertices.emplace_back(x, y, z, 1.0f);
            } else if (kind == "t") {
                Triangle tri;
                text >> tri.index[0] >> tri.index[1] >> tri.index[2] >> tri.slot >> tri.edges;
                t.triangles.push_back(tri);
            } else {
                std::string x, z, h;
                text >> x >> z >> h;
                t.points.push_back({std::stof(x), std::stof(z), h == "nan" ? __builtin_nanf("") : std::stof(h)});
            }
        }
        tiles.push_back(std::move(t));
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return tiles;
}

}  // namespace TrackTiles
