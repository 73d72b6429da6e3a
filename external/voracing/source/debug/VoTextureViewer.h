#pragma once
// Shows the six faces of a cube map side by side: a tiny scene-graph
// database of six screen quads whose corners carry the cube-map direction
// they sample.

#include "ZNDX/Core/PResult.h"

namespace ZNDX {
class PCubeMapTexture;
class PRenderInterface;
}  // namespace ZNDX

namespace vorn {

class VoShaderPack;

class VoTextureViewer {
public:
    static const char* const s_databaseName;
    static constexpr unsigned kVertexCount = 24;
    // Screen corners (x, y) and cube-map directions, four per face.
    static const float s_screenPositions[kVertexCount][2];
    static const float s_cubeDirections[kVertexCount][3];

    VoTextureViewer() = default;
    ~VoTextureViewer() { unload(); }
    VoTextureViewer(const VoTextureViewer&) = delete;
    VoTextureViewer& operator=(const VoTextureViewer&) = delete;

    // Builds the database over the "debugcube" shader of the pack. A failure
    // is shown in the engine's error box and gives false, holding nothing.
    bool createDatabase(ZNDX::PRenderInterface& renderInterface, VoShaderPack& shaders,
                        ZNDX::PCubeMapTexture* texture);
    ZNDX::PResult render(ZNDX::PRenderInterface& renderInterface, unsigned int width, unsigned int height);
    void unload();

    unsigned int getDatabase() const { return m_database; }

private:
    unsigned int m_database = 0;
};

}  // namespace vorn
