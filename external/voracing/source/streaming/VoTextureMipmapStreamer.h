#pragma once
// The texture mipmap streamer: textures keep only their low mip levels
// resident and their full-resolution base levels are read from their files
// on demand. So far: its tables, request queue and switches, and the
// base-mip operations the racing layer calls; the loading side grows here.

#include <map>
#include <string>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/storage/VoStorageOp.h"

namespace ZNDX {
class PTexture;
}

namespace vorn {
namespace Streaming {

class VoTextureMipmapStreamer {
public:
    enum FileState : int {
        kFileNotLoaded = 0,
        kFileQueued = 1,
        kFileLoading = 2,
        kFileLoaded = 3,
        kFileCancelling = 4,
    };
    enum RequestState : int { kRequestUnload = 2 };
    enum RequestKind : int { kKindLoadBaseMipmap = 0, kKindUnloadBaseMipmap = 1 };

    struct TextureRequest {
        VoStorageOpRef op;
        int state = 0;
    };
    struct FileRecord {
        int state = kFileNotLoaded;
        int pendingCount = 0;
        VoStorageOpRef op;
        std::map<std::string, TextureRequest> requests;
    };
    struct QueuedRequest {
        ZNDX::PTexture* texture;
        int kind;
        VoStorageOpRef op;
        int state;
    };

    static constexpr std::size_t kTextureNameLength = 63;

    // VO_ENOENT when streaming is off or the texture has no file or record.
    VOerrno unloadBaseMipmap(ZNDX::PTexture& texture);
    bool isBaseMipmapLoading(ZNDX::PTexture& texture);
    void setIOEnable(bool enable) { m_ioEnabled = enable; }
    bool getIOEnable() const { return m_ioEnabled; }
    void setStreamingEnabled(bool enable) { m_streamingEnabled = enable; }
    bool getStreamingEnabled() const { return m_streamingEnabled; }

    // The texture's base level lives in that file.
    void registerTexture(const char* textureName, const char* fileName);
    FileRecord& getFileRecord(const char* fileName) { return m_files[fileName]; }
    const std::vector<QueuedRequest>& getRequestQueue() const { return m_requestQueue; }

private:
    // The record of the texture's file, or null.
    FileRecord* findRecord(ZNDX::PTexture& texture, std::string& textureName);

    std::map<std::string, std::string> m_textureToFile;
    std::map<std::string, FileRecord> m_files;
    std::vector<QueuedRequest> m_requestQueue;
    bool m_streamingEnabled = true;
    bool m_ioEnabled = true;
};

}  // namespace Streaming
}  // namespace vorn
