#include "streaming/VoTextureMipmapStreamer.h"

#include "ZNDX/Core/PRenderInterface.h"
#include "core/storage/VoStorageManager.h"
#include "global/VoGlobalStorageManager.h"

namespace vorn {
namespace Streaming {

void VoTextureMipmapStreamer::registerTexture(const char* textureName, const char* fileName) {
    m_textureToFile[std::string(textureName).substr(0, kTextureNameLength)] = fileName;
}

VoTextureMipmapStreamer::FileRecord* VoTextureMipmapStreamer::findRecord(ZNDX::PTexture& texture,
                                                                         std::string& textureName) {
    textureName = std::string(texture.getName()).substr(0, kTextureNameLength);
    auto file = m_textureToFile.find(textureName);
    if (file == m_textureToFile.end()) return nullptr;
    auto record = m_files.find(file->second);
    return record == m_files.end() ? nullptr : &record->second;
}

VOerrno VoTextureMipmapStreamer::unloadBaseMipmap(ZNDX::PTexture& texture) {
    if (!m_streamingEnabled) return VO_ENOENT;
    std::string name;
    FileRecord* record = findRecord(texture, name);
    if (!record) return VO_ENOENT;
    auto request = record->requests.find(name);
    if (request != record->requests.end() && request->second.op) {
        request->second.op = nullptr;
        request->second.state = kRequestUnload;
        --record->pendingCount;
    }
    m_requestQueue.push_back({&texture, kKindUnloadBaseMipmap, VoStorageOpRef(), kRequestUnload});
    if (record->pendingCount == 0) {
        if (record->state == kFileLoaded) {
            record->state = kFileNotLoaded;
        } else if (record->state == kFileLoading) {
            if (record->op) {
                if (VoStorageManager* storage = VoGlobalStorageManager::it()) storage->cancel(record->op, 0xFFFFFFFF);
                record->state = kFileCancelling;
            } else {
                record->state = kFileQueued;
            }
        }
    }
    return VO_EOK;
}

bool VoTextureMipmapStreamer::isBaseMipmapLoading(ZNDX::PTexture& texture) {
    if (!m_streamingEnabled) return false;
    std::string name;
    FileRecord* record = findRecord(texture, name);
    return record && record->state == kFileLoading;
}

}  // namespace Streaming
}  // namespace vorn
