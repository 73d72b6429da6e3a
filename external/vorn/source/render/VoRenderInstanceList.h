#pragma once
// Drawing lists of render instances: a small cache of the render state
// picks each instance's shader pass and begins, ends and re-parameterises
// passes only when the shader, the pass or the shader instance changes.

#include <cstdint>

#include "ZNDX/Core/PResult.h"

namespace ZNDX {
class PCameraNode;
class PNode;
class PRenderInstance;
class PRenderInterface;
class PShader;
class PShaderGroup;
class PShaderInstance;
struct PBTreeNode;
}  // namespace ZNDX

namespace vorn {

// Lives on the caller's stack for one list; ends an open pass when it goes.
class PRenderState {
public:
    static constexpr std::uint64_t kNoSecondaryMask = ~std::uint64_t(0);
    // Returned when the render interface has no shader for the group.
    static constexpr ZNDX::PResult kNoShader = 7;

    PRenderState(std::uint32_t traversalNumber, std::uint64_t primaryMask, std::uint64_t secondaryMask,
                 ZNDX::PRenderInterface& renderInterface, ZNDX::PCameraNode* camera);
    ~PRenderState();
    PRenderState(const PRenderState&) = delete;
    PRenderState& operator=(const PRenderState&) = delete;

    // 0 when drawn or skipped (no shader instance, group or matching pass);
    // kNoShader when the group cannot be drawn here.
    ZNDX::PResult submitRenderInstance(ZNDX::PRenderInstance& renderInstance, ZNDX::PShaderInstance* shaderInstance);
    void endOpenPass();
    std::uint32_t getTraversalNumber() const { return m_traversalNumber; }

private:
    // The first pass sharing a bit with the primary mask, else with the
    // secondary one; false for none.
    bool choosePass(const ZNDX::PShaderGroup& group, unsigned& passIndex) const;
    // The instance's own parameters and streams, and its submission.
    void draw(ZNDX::PRenderInstance& renderInstance, unsigned passIndex);

    std::uint32_t m_traversalNumber;
    std::uint64_t m_primaryMask;
    std::uint64_t m_secondaryMask;
    ZNDX::PShaderGroup* m_group = nullptr;
    ZNDX::PShader* m_shader = nullptr;
    ZNDX::PShader* m_openShader = nullptr;
    ZNDX::PShaderInstance* m_instance = nullptr;
    unsigned m_passIndex = 0;
    ZNDX::PRenderInterface& m_renderInterface;
    ZNDX::PCameraNode* m_camera;
};

// Draws the chain from `list` in order; an instance whose layers share a
// bit with `excludedLayers` is skipped unless that is the empty union.
void renderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint32_t traversalNumber, std::uint64_t primaryMask,
                              std::uint64_t secondaryMask, ZNDX::PCameraNode* camera,
                              ZNDX::PRenderInterface& renderInterface, std::uint32_t excludedLayers);
void renderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint32_t traversalNumber, std::uint64_t primaryMask,
                              ZNDX::PCameraNode* camera, ZNDX::PRenderInterface& renderInterface,
                              std::uint32_t excludedLayers);
void cheapRenderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint64_t primaryMask, ZNDX::PCameraNode* camera,
                                   ZNDX::PRenderInterface& renderInterface);

// Brings the tree's transforms up to date, gathers its render instances
// and draws them from the camera; 1 for no root, else 0.
int renderScene(ZNDX::PRenderInterface& renderInterface, ZNDX::PNode* root, ZNDX::PCameraNode* camera,
                std::uint64_t passMask);

}  // namespace vorn
