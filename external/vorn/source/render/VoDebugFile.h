#pragma once
// Debug files the engine writes go below one process-wide folder prefix.

namespace vorn {

class VoDebugFile {
public:
    // Keeps the pointer, not a copy: the text must outlive its use.
    static void setPathPrefix(const char* prefix) { ms_pathPrefix = prefix ? prefix : ""; }
    static const char* getPathPrefix() { return ms_pathPrefix; }

private:
    static const char* ms_pathPrefix;
};

}  // namespace vorn
