#pragma once
// Shader groups (the effects of a shader pack), parameter groups of named
// float and texture values, and shader instances that tie a group to a set
// of parameter values.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ZNDX/Core/PObject.h"

namespace ZNDX {

class PTexture;
class PShaderInstance;
struct PBTreeNode;

// Per sort context, the grouping a render-instance sort leaves behind; a
// generation other than the context's current one makes it stale.
constexpr unsigned kSortContextCount = 8;

class PShaderGroup : public PObject {
public:
    static PElement s_element;
    static unsigned s_parameterCountAttributeIndex;
    static unsigned s_parameterSavedCountAttributeIndex;
    static unsigned s_parameterStreamCountAttributeIndex;
    static unsigned s_instancesRequireSortingAttributeIndex;
    static unsigned s_defaultRenderSortPriorityAttributeIndex;
    static unsigned s_passCountAttributeIndex;
    static PElement s_shaderStreamElement;
    static unsigned s_renderTypeNameAttributeIndex;
    static unsigned s_nameAttributeIndex;
    PShaderGroup(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }

    // The groups every renderer expects; none are needed yet.
    static PResult createDefaultShaderGroups() { return PRESULT_OK; }

    // Its top four bits pick the sort bucket.
    std::uint32_t getDefaultRenderSortPriority() const { return m_defaultRenderSortPriority; }
    void setDefaultRenderSortPriority(std::uint32_t priority) { m_defaultRenderSortPriority = priority; }
    // Instances drawn back to front, by screen depth, rather than by key.
    bool getInstancesRequireSorting() const { return m_instancesRequireSorting; }
    void setInstancesRequireSorting(bool sorting) { m_instancesRequireSorting = sorting; }

    // Passes in order, each known here by its 64-bit pass mask.
    void addPass(std::uint64_t passMask) { m_passMasks.push_back(passMask); }
    unsigned getPassCount() const { return static_cast<unsigned>(m_passMasks.size()); }
    std::uint64_t getPassMask(unsigned index) const { return m_passMasks[index]; }

    struct SortSlot {
        unsigned generation = 0;
        PShaderGroup* nextInBucket = nullptr;
        PShaderInstance* firstInstance = nullptr;
    };
    SortSlot m_sortSlots[kSortContextCount];

private:
    std::uint32_t m_defaultRenderSortPriority = 0;
    bool m_instancesRequireSorting = false;
    std::vector<std::uint64_t> m_passMasks;
};

class PShaderParameterGroup {
public:
    virtual ~PShaderParameterGroup() = default;

    // Element `index` of the named float parameter; 1 for no name, 3 for an
    // index past 15.
    PResult setParameter(const char* name, float value, unsigned index);
    // 1 for no name.
    PResult setTextureParameter(const char* name, unsigned index, PTexture* texture);

    // Null / 0 when not set.
    const std::vector<float>* getParameter(const char* name) const;
    PTexture* getTextureParameter(const char* name) const;

protected:
    std::map<std::string, std::vector<float>> m_parameters;
    std::map<std::string, PTexture*> m_textures;
};

class PShaderInstance : public PObject, public PShaderParameterGroup {
public:
    static PElement s_element;
    static unsigned s_shaderGroupAttributeIndex;
    static unsigned s_parameterCountAttributeIndex;
    static unsigned s_parameterSavedCountAttributeIndex;
    static unsigned s_renderSortPriorityAttributeIndex;
    PShaderInstance(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }

    PResult setShader(PShaderGroup* shader);
    PShaderGroup* getShader() const { return m_shader; }
    // Instances that draw alike sort together: the shader and textures.
    void updateRenderSortHash();
    std::uint32_t getRenderSortHash() const { return m_renderSortHash; }

    struct SortSlot {
        unsigned generation = 0;
        PShaderInstance* nextInGroup = nullptr;
        PBTreeNode* head = nullptr;
        PBTreeNode* tail = nullptr;
    };
    SortSlot m_sortSlots[kSortContextCount];

private:
    PShaderGroup* m_shader = nullptr;
    std::uint32_t m_renderSortHash = 0;
};

}  // namespace ZNDX
