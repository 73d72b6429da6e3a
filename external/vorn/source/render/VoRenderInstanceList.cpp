#include "render/VoRenderInstanceList.h"

#include "ZNDX/Core/PLayer.h"
#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PTraversal.h"

namespace vorn {

PRenderState::PRenderState(std::uint32_t traversalNumber, std::uint64_t primaryMask, std::uint64_t secondaryMask,
                           ZNDX::PRenderInterface& renderInterface, ZNDX::PCameraNode* camera)
    : m_traversalNumber(traversalNumber),
      m_primaryMask(primaryMask),
      m_secondaryMask(secondaryMask),
      m_renderInterface(renderInterface),
      m_camera(camera) {}

PRenderState::~PRenderState() { endOpenPass(); }

void PRenderState::endOpenPass() {
    if (m_openShader && m_instance) m_openShader->endPass(m_renderInterface);
    m_instance = nullptr;
}

bool PRenderState::choosePass(const ZNDX::PShaderGroup& group, unsigned& passIndex) const {
    const unsigned count = group.getPassCount();
    for (unsigned i = 0; i < count; ++i)
        if (group.getPassMask(i) & m_primaryMask) {
            passIndex = i;
            return true;
        }
    if (m_secondaryMask == kNoSecondaryMask) return false;
    for (unsigned i = 0; i < count; ++i)
        if (group.getPassMask(i) & m_secondaryMask) {
            passIndex = i;
            return true;
        }
    return false;
}

ZNDX::PResult PRenderState::submitRenderInstance(ZNDX::PRenderInstance& renderInstance,
                                                 ZNDX::PShaderInstance* shaderInstance) {
    ZNDX::PShaderGroup* group = shaderInstance ? shaderInstance->getShader() : nullptr;
    if (!group) return ZNDX::PRESULT_OK;
    // The common case in a sorted list: the same group and shader instance
    // as the last one, its pass still open.
    if (group == m_group && shaderInstance == m_instance && m_shader == m_openShader) {
        draw(renderInstance, m_passIndex);
        return ZNDX::PRESULT_OK;
    }

    unsigned passIndex = m_passIndex;
    if (group != m_group) {
        if (!choosePass(*group, passIndex)) return ZNDX::PRESULT_OK;
        ZNDX::PShader* shader = m_renderInterface.selectShader(*group);
        if (!shader) return kNoShader;
        m_group = group;
        m_shader = shader;
    }

    bool begin = true;
    if (m_shader == m_openShader) {
        if (m_instance && passIndex == m_passIndex) {
            // Same pass: only a new shader instance needs its parameters.
            if (shaderInstance != m_instance) {
                m_shader->setInstanceParameters(m_renderInterface, *shaderInstance, m_camera, passIndex);
                m_instance = shaderInstance;
            }
            begin = false;
        } else if (m_instance) {
            m_openShader->endPass(m_renderInterface);
            m_instance = nullptr;
        }
    } else {
        if (m_openShader && m_instance) m_openShader->endPass(m_renderInterface);
        m_instance = nullptr;
        m_openShader = m_shader;
    }
    if (begin) {
        m_shader->pass(m_renderInterface, passIndex);
        m_shader->setInstanceParameters(m_renderInterface, *shaderInstance, m_camera, passIndex);
        m_instance = shaderInstance;
        m_passIndex = passIndex;
    }

    draw(renderInstance, passIndex);
    return ZNDX::PRESULT_OK;
}

void PRenderState::draw(ZNDX::PRenderInstance& renderInstance, unsigned passIndex) {
    ZNDX::PShader& shader = *m_shader;
    ZNDX::PRenderInterface& renderInterface = m_renderInterface;
    shader.setParameters(renderInterface, renderInstance, m_camera, passIndex);
    shader.setStreams(renderInterface, renderInstance);
    renderInstance.submit(renderInterface);
    shader.releaseStreams(renderInterface, renderInstance);
}

void renderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint32_t traversalNumber, std::uint64_t primaryMask,
                              std::uint64_t secondaryMask, ZNDX::PCameraNode* camera,
                              ZNDX::PRenderInterface& renderInterface, std::uint32_t excludedLayers) {
    if (!list) return;
    // Its destructor ends an open pass, also when a submit throws.
    PRenderState state(traversalNumber, primaryMask, secondaryMask, renderInterface, camera);
    const bool excludeNone = excludedLayers == ZNDX::PLayer::s_emptyLayerUnion;
    for (ZNDX::PBTreeNode* element = list; element; element = element->next) {
        if (element->next) __builtin_prefetch(element->next);
        ZNDX::PRenderInstance* instance = element->instance;
        if (!instance) continue;
        if (!excludeNone && (instance->getLayerUnion() & excludedLayers)) continue;
        state.submitRenderInstance(*instance, instance->getShaderInstance());
    }
}

void renderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint32_t traversalNumber, std::uint64_t primaryMask,
                              ZNDX::PCameraNode* camera, ZNDX::PRenderInterface& renderInterface,
                              std::uint32_t excludedLayers) {
    renderRenderInstanceList(list, traversalNumber, primaryMask, PRenderState::kNoSecondaryMask, camera,
                             renderInterface, excludedLayers);
}

void cheapRenderRenderInstanceList(ZNDX::PBTreeNode* list, std::uint64_t primaryMask, ZNDX::PCameraNode* camera,
                                   ZNDX::PRenderInterface& renderInterface) {
    renderRenderInstanceList(list, 0, primaryMask, PRenderState::kNoSecondaryMask, camera, renderInterface,
                             ZNDX::PLayer::s_emptyLayerUnion);
}

int renderScene(ZNDX::PRenderInterface& renderInterface, ZNDX::PNode* root, ZNDX::PCameraNode* camera,
                std::uint64_t passMask) {
    if (!root) return 1;
    if (camera) camera->updateInverseGlobalMatrix();
    // 4096 bytes of records for the frame's two trees.
    constexpr unsigned kRecords = 4096 / sizeof(ZNDX::PBTreeNode) / 2;
    ZNDX::PVisibleTraversalTransformAndRender traversal(ZNDX::PTraversal::s_nextTraversalID++, camera, kRecords,
                                                        kRecords);
    traversal.traverseDepthFirst(*root);
    for (ZNDX::PRenderInstanceBTree* tree : {&traversal.getSortTree(), &traversal.getDepthTree()}) {
        ZNDX::PProcessBufferSizeRequirements requirements{};
        ZNDX::PBTreeNode* list = tree->convertToLinearList(requirements);
        renderRenderInstanceList(list, traversal.getTraversalID(), passMask, PRenderState::kNoSecondaryMask, camera,
                                 renderInterface, ZNDX::PLayer::s_emptyLayerUnion);
    }
    return 0;
}

}  // namespace vorn
