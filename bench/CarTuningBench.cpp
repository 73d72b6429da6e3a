// A car type built from a tuning image of the newest version, against a
// plain table-driven walk that copies every entry of the same image (the
// least any reader does); and a named lookup of 20 keys over the image,
// against the same build without requests.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchRatios.h"
#include "physics_vehicle/CarType.h"
#include "physics_vehicle/CtfReader.h"

using vorn::vehiclePhysics::CarType;
using vorn::vehiclePhysics::CtfReader;

namespace {

const std::string kHere = std::string(TZ_SOURCE_DIR) + "/tests/external/vorn/source/physics_vehicle/";

struct EntryKind {
    char kind;  // f float, i int32 or skip, s string, g graph, p graph when the flag is set
    int first, last;
    bool flag;
};

struct Data {
    std::vector<char> image;
    std::vector<EntryKind> table;
};

Data& data() {
    static Data d = [] {
        Data d;
        const std::string out = "/tmp/car-tuning-bench-" + std::to_string(getpid());
        const std::string command =
            "/usr/bin/python3 '" + kHere + "ctf_writer.py' --version 46 --seed 4 --set pad_lock_graph_present=1 --out " + out;
        if (std::system(command.c_str()) != 0) std::abort();
        std::ifstream in(out + ".ctf", std::ios::binary);
        d.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::system(("rm -f " + out + ".*").c_str());
        std::ifstream tsv(kHere + "ctf_entries.tsv");
        std::string line;
        while (std::getline(tsv, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::stringstream row(line);
            std::string index, name, kind, first, last;
            std::getline(row, index, '\t');
            std::getline(row, name, '\t');
            std::getline(row, kind, '\t');
            std::getline(row, first, '\t');
            std::getline(row, last, '\t');
            char k = kind[0] == 'f' ? 'f' : kind[0] == 's' && kind[1] == 't' ? 's' : kind[0] == 'g' ? 'g' : 'i';
            if (kind == "graph_if_present_flag") k = 'p';
            d.table.push_back({k, std::stoi(first), std::stoi(last), name == "pad_lock_graph_present"});
        }
        return d;
    }();
    return d;
}

// Copies every entry's bytes out in order.
float PlainWalk(const Data& d, float* out) {
    const char* p = d.image.data() + 8;
    int version;
    std::memcpy(&version, d.image.data() + 4, 4);
    bool flag = false;
    int n = 0;
    for (const EntryKind& e : d.table) {
        if (e.kind == 'p' ? !flag : (version < e.first || version > e.last)) continue;
        switch (e.kind) {
            case 's': p += std::strlen(p) + 1; break;
            case 'g':
            case 'p': {
                std::int32_t count;
                std::memcpy(&count, p, 4);
                std::memcpy(out + n, p + 4, 4 * static_cast<std::size_t>(count + 1));
                n += count + 1;
                p += 8 + 4 * count;
                break;
            }
            default:
                if (e.flag) {
                    std::int32_t v;
                    std::memcpy(&v, p, 4);
                    flag = v != 0;
                }
                std::memcpy(out + n++, p, 4);
                p += 4;
        }
    }
    return out[n - 1];
}

void BM_Build(benchmark::State& state) {
    Data& d = data();
    std::unique_ptr<CarType> car(new CarType);
    CtfReader reader(d.image.data(), static_cast<int>(d.image.size()));
    for (auto _ : state) {
        if (!car->buildFromCTFreader(reader)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(car->mass);
    }
}
BENCHMARK(BM_Build)->Name("car_tuning/build")->UseRealTime();

void BM_PlainWalk(benchmark::State& state) {
    Data& d = data();
    std::vector<float> out(4096);
    for (auto _ : state) benchmark::DoNotOptimize(PlainWalk(d, out.data()));
}
BENCHMARK(BM_PlainWalk)->Name("car_tuning/plain-walk")->UseRealTime();

void BM_Lookup20(benchmark::State& state) {
    Data& d = data();
    static const char* keys[20] = {"mass", "brake_bias", "front_peak_slip", "rear_peak_slip", "com_z",
                                   "front_pressure", "rear_pressure", "gear_1st", "gear_2nd", "gear_3rd",
                                   "gear_4th", "gear_5th", "downforce_central", "anti_roll_front",
                                   "anti_roll_rear", "damping_front", "damping_rear", "toe_in_front",
                                   "rear_rebound_zone_division", "1st_to_reverse_transition_speed"};
    float values[20];
    int offsets[20];
    CtfReader reader(d.image.data(), static_cast<int>(d.image.size()));
    for (auto _ : state) {
        if (!CarType::readValues(reader, 20, keys, values, offsets)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(offsets[19]);
    }
}
BENCHMARK(BM_Lookup20)->Name("car_tuning/lookup-20-keys")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double build = times["car_tuning/build/real_time"];
        const double walk = times["car_tuning/plain-walk/real_time"];
        const double lookup = times["car_tuning/lookup-20-keys/real_time"];
        if (build > 0 && walk > 0)
            std::printf("\ncar type build / plain walk of the same image: %.2f  (%.0f ns vs %.0f ns, %.0f builds/s)\n",
                        build / walk, build, walk, 1e9 / build);
        if (lookup > 0 && build > 0)
            std::printf("lookup of 20 keys / build: %.2f  (%.0f ns, %.0f lookups/s)\n", lookup / build, lookup,
                        1e9 / lookup);
    });
}
