#pragma once
// Shared by the updating file and folder tests: the loopback web server,
// files on disk, and running the main run loop until something happened.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "CoreFoundation/CFRunLoop.h"
#include "Dizi/NBroadcaster.h"
#include "port/WinHttp/LoopbackServer.h"

namespace updating_test {

inline LoopbackServer& Server() {
    // Ended (and its folder removed) when the process exits.
    static LoopbackServer server(TZ_SOURCE_DIR "/tests/OskelLib/Source/Carbon/Files/updating_server.py");
    return server;
}

inline std::string BaseURL() { return "http://127.0.0.1:" + std::to_string(Server().Port("port")) + "/"; }
inline std::string Www() { return Server().Folder() + "/www/"; }

inline CFile File(const std::string& path) {
    return CFile(CString(path.c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
}

inline void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A fresh folder of its own under the server's temporary folder.
inline std::string NewFolder(const std::string& name) {
    const std::string path = Server().Folder() + "/" + name + "/";
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

// Runs the main run loop (the test's thread) until `done`, at most 30 s.
inline bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
    }
    return true;
}

// The server's request log: one entry per request, in order.
struct Logged {
    std::string path, ifNoneMatch, authorization;
};
inline std::vector<Logged> Requests() {
    std::vector<Logged> out;
    std::ifstream in(Server().Folder() + "/requests.log");
    std::string line;
    const auto field = [](const std::string& line, const std::string& key) {
        const std::string quoted = "\"" + key + "\": ";
        std::size_t at = line.find(quoted);
        if (at == std::string::npos) return std::string();
        at += quoted.size();
        if (line.compare(at, 4, "null") == 0) return std::string();
        std::string value;
        for (std::size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        return value;
    };
    while (std::getline(in, line)) out.push_back({field(line, "path"), field(line, "inm"), field(line, "auth")});
    return out;
}
inline void ClearRequests() { std::filesystem::remove(Server().Folder() + "/requests.log"); }

class Recorder : public NListener {
public:
    ~Recorder() override { StopListening(); }
    void DoMessage(NBroadcastMsg message, const void*) override { messages.push_back(message); }
    std::vector<NBroadcastMsg> messages;
};

}  // namespace updating_test
