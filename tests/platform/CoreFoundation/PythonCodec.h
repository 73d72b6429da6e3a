#pragma once
// Expected values from Python's codecs, produced at test time.

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace cftest {

// Runs a Python program and returns what it printed (empty when python3 fails).
inline std::string RunPython(const std::string& program) {
    char path[] = "/tmp/cftest-py-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    FILE* f = fdopen(fd, "w");
    std::fputs(program.c_str(), f);
    std::fclose(f);
    std::string command = std::string("python3 ") + path;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

inline std::vector<unsigned char> FromHex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The bytes of the text (a Python string literal) in the Python codec.
inline std::vector<unsigned char> PythonEncode(const std::string& pyLiteral, const std::string& codec) {
    return FromHex(RunPython("import sys\nsys.stdout.write((" + pyLiteral + ").encode('" + codec + "').hex())\n"));
}

} // namespace cftest
