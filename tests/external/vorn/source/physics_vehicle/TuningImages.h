#pragma once
// Car tuning images and their expected car types, written by the Python
// writer next to this file (its entry table is ctf_entries.tsv), and a trace
// log that keeps what the engine reports.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "TestSupport/Tools.h"
#include "core/kernel/VoLog.h"
#include "physics_vehicle/CarType.h"

namespace tuningtest {

inline std::string Here() { return std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/physics_vehicle/"; }

inline std::vector<std::string> Split(const std::string& line, char sep = '\t') {
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!line.empty() && line.back() == sep) parts.emplace_back();
    return parts;
}

inline float FromBits(const std::string& hex) {
    const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

inline std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::vector<std::string>> ReadTable(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') rows.push_back(Split(line));
    return rows;
}

struct Entry {
    std::string name, kind, value;
    int offset;
};

// One written image with its layout and its model ("member" -> type, value).
struct Car {
    std::vector<char> image;
    std::vector<Entry> layout;
    std::map<std::string, std::pair<char, std::string>> model;
    bool ok = false;

    const Entry* find(const std::string& name, int nth = 0) const {
        for (const Entry& e : layout)
            if (e.name == name && nth-- == 0) return &e;
        return nullptr;
    }
};

// A folder of its own under the temporary folder, removed with the object.
struct ScratchFolder {
    ScratchFolder() {
        char templ[] = "/tmp/tn-tuning-XXXXXX";
        path = mkdtemp(templ) ? templ : "/tmp";
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

// Runs `script` with the arguments and reads <prefix>.ctf/.layout/.model.
inline Car RunWriter(const std::string& script, const std::string& arguments, const std::string& prefix) {
    Car car;
    bool ok = false;
    const std::string out = testsupport::RunCommand(
        "/usr/bin/python3 '" + Here() + script + "' " + arguments + " --out '" + prefix + "' 2>&1", &ok);
    if (!ok) {
        std::fprintf(stderr, "%s", out.c_str());
        return car;
    }
    car.image = ReadFile(prefix + ".ctf");
    for (const auto& row : ReadTable(prefix + ".layout"))
        car.layout.push_back({row.at(0), row.at(1), row.size() > 3 ? row[3] : std::string(), std::stoi(row.at(2))});
    for (const auto& row : ReadTable(prefix + ".model")) car.model[row.at(0)] = {row.at(1)[0], row.at(2)};
    car.ok = !car.image.empty() && !car.layout.empty() && !car.model.empty();
    return car;
}

inline Car WriteCar(const ScratchFolder& folder, int version, int seed, const std::vector<std::string>& sets = {}) {
    std::string arguments = "--version " + std::to_string(version) + " --seed " + std::to_string(seed);
    for (const std::string& s : sets) arguments += " --set '" + s + "'";
    static int serial = 0;
    return RunWriter("ctf_writer.py", arguments, folder.path + "/car" + std::to_string(++serial));
}

// Keeps every trace line while installed.
class TraceCapture : public vorn::VoILog {
public:
    TraceCapture() : m_previous(vorn::voGetGlobalTraceLog()) { vorn::voSetGlobalTraceLog(this); }
    ~TraceCapture() override { vorn::voSetGlobalTraceLog(m_previous); }
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char*, const char* format, va_list arguments) override {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, arguments);
        text += line;
        return true;
    }
    bool write(const char* t) override {
        text += t;
        return true;
    }
    std::string text;

private:
    vorn::VoILog* m_previous;
};

using vorn::vehiclePhysics::CarType;

struct Member {
    const char* name;
    std::size_t offset;
    char type;
    int count;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
inline const Member kMembers[] = {
#include "CarTypeMembers.inc"
};
#pragma GCC diagnostic pop


inline bool Near(float got, float want) {
    if (std::isnan(got) || std::isnan(want)) return std::isnan(got) && std::isnan(want);
    if (got == want) return true;
    return std::fabs(got - want) <= 1e-6f * std::fmax(std::fabs(got), std::fabs(want));
}

// Every member the model gives, and every member there is, compared.
inline void ExpectModel(const CarType& car, const Car& written, const std::string& what) {
    const auto* base = reinterpret_cast<const unsigned char*>(&car);
    for (const Member& m : kMembers) {
        for (int i = 0; i < m.count; ++i) {
            const std::string name = m.count == 1 ? m.name : std::string(m.name) + "[" + std::to_string(i) + "]";
            const auto found = written.model.find(name);
            if (found == written.model.end()) {
                ADD_FAILURE() << what << ": the model has no " << name;
                continue;
            }
            const std::string& value = found->second.second;
            switch (m.type) {
                case 'F': {
                    float got;
                    std::memcpy(&got, base + m.offset + 4 * i, 4);
                    EXPECT_PRED2(Near, got, FromBits(value)) << what << ": " << name;
                    break;
                }
                case 'B': EXPECT_EQ(std::stoi(value), static_cast<int>(*(base + m.offset + i))) << what << ": " << name; break;
                default: {
                    std::int32_t got;
                    std::memcpy(&got, base + m.offset + 4 * i, 4);
                    EXPECT_EQ(static_cast<std::uint32_t>(std::stoll(value)), static_cast<std::uint32_t>(got))
                        << what << ": " << name;
                }
            }
        }
    }
}

}  // namespace tuningtest
