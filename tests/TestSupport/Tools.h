#pragma once
// Shared by the tests that check against real tools: a shell command's
// standard output, and bytes written as hexadecimal text.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace testsupport {

// What the shell command printed on standard output; `ok` tells whether it
// exited with 0.
inline std::string RunCommand(const std::string& command, bool* ok = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int status = pclose(pipe);
    if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Lower-case hexadecimal, two digits a byte.
inline std::string Hex(const void* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

// Bytes of hexadecimal text (pairs of digits; a trailing odd digit is ignored).
inline std::vector<std::uint8_t> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// One message and its digest from a NIST hash test-vector file (.rsp).
struct HashVector {
    long bitLength;
    std::vector<std::uint8_t> message;  // cut to the length
    std::string digest;                 // lower-case hexadecimal
};

// Every vector of the file; empty when it cannot be read.
inline std::vector<HashVector> ReadHashVectors(const std::string& path) {
    std::vector<HashVector> vectors;
    std::ifstream file(path);
    std::string line;
    long length = 0;
    std::vector<std::uint8_t> message;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("Len = ", 0) == 0) length = std::stol(line.substr(6));
        if (line.rfind("Msg = ", 0) == 0) message = FromHex(line.substr(6));
        if (line.rfind("MD = ", 0) == 0) {
            message.resize(static_cast<std::size_t>(length / 8));
            vectors.push_back({length, message, line.substr(5)});
        }
    }
    return vectors;
}

// Key, plaintext and ciphertext (hexadecimal as in the file) of one NIST
// block-cipher test vector (.rsp); the key carries over to the vectors after.
struct CipherVector {
    std::string key, plain, cipher;
};

// Every vector of the file in order, encrypt and decrypt sections alike;
// empty when it cannot be read.
inline std::vector<CipherVector> ReadCipherVectors(const std::string& path) {
    std::vector<CipherVector> vectors;
    std::ifstream file(path);
    std::string line;
    CipherVector current;
    auto value = [](const std::string& l) { return l.substr(l.find('=') + 2); };
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("KEY =", 0) == 0) current = CipherVector{value(line), "", ""};
        if (line.rfind("PLAINTEXT =", 0) == 0) current.plain = value(line);
        if (line.rfind("CIPHERTEXT =", 0) == 0) current.cipher = value(line);
        if (!current.plain.empty() && !current.cipher.empty()) {
            vectors.push_back(current);
            current = CipherVector{current.key, "", ""};
        }
    }
    return vectors;
}

}  // namespace testsupport
