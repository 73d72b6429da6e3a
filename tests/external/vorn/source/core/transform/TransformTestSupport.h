#pragma once
// Helpers of the transform tests: a scratch folder for files the reference
// tools read and write, and driving a single step through chosen splits.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/transform/VoTransform.h"

namespace transformtest {

using Bytes = std::vector<std::uint8_t>;

// A folder removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = ::testing::TempDir() + "/vo_transform_XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        if (mkdtemp(buffer.data())) m_path = buffer.data();
    }
    ~ScratchDir() {
        if (!m_path.empty()) testsupport::RunCommand("rm -rf '" + m_path + "'");
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    bool ok() const { return !m_path.empty(); }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a Python program with the scratch folder as its working directory.
inline bool RunPython(const ScratchDir& dir, const std::string& program) {
    const std::string script = dir.file("run.py");
    std::ofstream(script) << program;
    bool ok = false;
    testsupport::RunCommand("cd '" + dir.file("") + "' && python3 run.py 2>&1", &ok);
    return ok;
}

// Bytes of varied compressibility: text-like runs and noise.
inline Bytes SampleData(std::size_t size, std::uint32_t seed = 1) {
    Bytes bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    static const char kWords[] = "the quick brown fox jumps over the lazy dog 0123456789 ";
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (state >> 28) < 3 ? static_cast<std::uint8_t>(state >> 16)
                                     : static_cast<std::uint8_t>(kWords[(i + (state >> 30)) % (sizeof kWords - 1)]);
    }
    return bytes;
}

// Hands out its bytes in pieces of at most `split` bytes, as a step before
// the one under test would.
class PieceSource : public vorn::VoTransformSource {
public:
    PieceSource(const Bytes& bytes, std::size_t split) : m_bytes(bytes), m_split(split ? split : bytes.size()) {}
    vorn::VOerrno resetInternal() override {
        m_offset = 0;
        return vorn::VO_EOK;
    }
    vorn::VOerrno transformInput(void*, std::uint32_t, std::uint32_t& produced) override {
        produced = 0;
        return vorn::VO_EOK;
    }
    vorn::VOerrno prepareBuffer(const std::uint8_t*& data, std::uint32_t& count) override {
        const std::size_t n = std::min(m_split, m_bytes.size() - m_offset);
        data = m_bytes.data() + m_offset;
        count = static_cast<std::uint32_t>(n);
        m_offset += n;
        return vorn::VO_EOK;
    }

private:
    const Bytes& m_bytes;
    std::size_t m_split;
    std::size_t m_offset = 0;
};

// Runs `step` over `input` fed in pieces of `inSplit` bytes (0: at once),
// pulling the output through `transform` calls of `outSplit` bytes until one
// gives less. The first error is returned.
inline vorn::VOerrno RunSplit(vorn::VoTransform& step, const Bytes& input, std::size_t inSplit, std::size_t outSplit,
                              Bytes& output) {
    output.clear();
    PieceSource source(input, inSplit);
    vorn::VOerrno result = step.setSource(source);
    Bytes chunk(outSplit);
    for (int guard = 0; result == vorn::VO_EOK; ++guard) {
        std::uint32_t produced = 0;
        result = step.transform(chunk.data(), static_cast<std::uint32_t>(outSplit), produced);
        if (result != vorn::VO_EOK) break;
        output.insert(output.end(), chunk.begin(), chunk.begin() + produced);
        if (produced < outSplit) break;
        if (guard == (1 << 26)) result = vorn::VO_EIO;
    }
    // A step keeps its source: leave it one that outlives this call.
    static const Bytes kNothing;
    static PieceSource s_empty(kNothing, 0);
    step.setSource(s_empty);
    return result;
}

// The step run over `input` as one byte range into a `capacity`-byte output.
inline vorn::VOerrno RunWhole(vorn::VoTransform& step, const Bytes& input, std::size_t capacity, Bytes& output) {
    output.assign(capacity, 0);
    vorn::VOerrno result = step.setSource(input.data(), static_cast<std::uint32_t>(input.size()));
    if (result != vorn::VO_EOK) return result;
    std::uint32_t produced = 0;
    result = step.transform(output.data(), static_cast<std::uint32_t>(capacity), produced);
    output.resize(result == vorn::VO_EOK ? produced : 0);
    return result;
}

}  // namespace transformtest
