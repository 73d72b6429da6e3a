#pragma once
// Expected local times from Python's zoneinfo (which reads the same system tz
// database through its own code), computed at test time.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zoneinfo_oracle {

struct LocalFields {
    std::int64_t utoff = 0;
    bool dst = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

inline const char* kScript = R"PY(
import sys
from datetime import datetime, timezone
from zoneinfo import ZoneInfo
mode, src = sys.argv[1], sys.argv[2]
out = []
for line in open(src):
    f = line.split()
    if not f:
        continue
    z = ZoneInfo(f[0])
    if mode == "utc":
        d = datetime.fromtimestamp(int(f[1]), timezone.utc).astimezone(z)
        off = int(d.utcoffset().total_seconds())
        dst = 1 if d.dst() else 0
        out.append("%d %d %d %d %d %d %d %d" % (off, dst, d.year, d.month, d.day, d.hour, d.minute, d.second))
    else:
        y, mo, dd, h, mi, s = map(int, f[1:7])
        d = datetime(y, mo, dd, h, mi, s, tzinfo=z, fold=0)
        out.append("%d" % int(d.timestamp()))
print("\n".join(out))
)PY";

// Runs the script in the given mode over the lines; one output line each.
inline std::vector<std::string> Run(const std::string& mode, const std::vector<std::string>& lines) {
    const std::string dir = ::testing::TempDir();
    const std::string tag = std::to_string(::getpid()) + "_" + mode;
    const std::string script = dir + "/zi_" + tag + ".py", in = dir + "/zi_" + tag + ".in",
                      out = dir + "/zi_" + tag + ".out";
    std::ofstream(script) << kScript;
    {
        std::ofstream f(in);
        for (const auto& l : lines) f << l << "\n";
    }
    const std::string cmd = "python3 '" + script + "' " + mode + " '" + in + "' > '" + out + "'";
    const int rc = std::system(cmd.c_str());
    std::vector<std::string> result;
    if (rc == 0) {
        std::ifstream f(out);
        std::string l;
        while (std::getline(f, l))
            if (!l.empty()) result.push_back(l);
    }
    std::remove(script.c_str());
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

// Local fields of Unix instants in a zone.
inline std::vector<LocalFields> LocalAt(const std::string& zone, const std::vector<std::int64_t>& unixTimes) {
    std::vector<std::string> lines;
    for (auto t : unixTimes) lines.push_back(zone + " " + std::to_string(t));
    std::vector<LocalFields> result;
    for (const auto& l : Run("utc", lines)) {
        std::istringstream s(l);
        LocalFields f;
        int dst = 0;
        s >> f.utoff >> dst >> f.year >> f.month >> f.day >> f.hour >> f.minute >> f.second;
        f.dst = dst != 0;
        result.push_back(f);
    }
    return result;
}

struct Wall {
    int year, month, day, hour, minute, second;
};

// Unix instants of wall-clock times in a zone (first occurrence; a skipped
// time read with the offset before the change).
inline std::vector<std::int64_t> InstantsOf(const std::string& zone, const std::vector<Wall>& walls) {
    std::vector<std::string> lines;
    for (const auto& w : walls) {
        std::ostringstream s;
        s << zone << " " << w.year << " " << w.month << " " << w.day << " " << w.hour << " " << w.minute << " "
          << w.second;
        lines.push_back(s.str());
    }
    std::vector<std::int64_t> result;
    for (const auto& l : Run("local", lines)) result.push_back(std::stoll(l));
    return result;
}

}  // namespace zoneinfo_oracle
