#include "ZNDX/Core/PShader.h"

#include <cstdint>

namespace ZNDX {

PElement PShaderGroup::s_element("SHADERGROUP", &createInstance<PShaderGroup>, &PObject::s_element, nullptr, 0, 0);
PElement PShaderInstance::s_element("SHADERINSTANCE", &createInstance<PShaderInstance>, &PObject::s_element, nullptr, 0, 0);

PResult PShaderParameterGroup::setParameter(const char* name, float value, unsigned index) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    if (index >= 16) return PRESULT_INVALID_INDEX;
    std::vector<float>& values = m_parameters[name];
    if (values.size() <= index) values.resize(index + 1, 0.0f);
    values[index] = value;
    return PRESULT_OK;
}

PResult PShaderParameterGroup::setTextureParameter(const char* name, unsigned, PTexture* texture) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    m_textures[name] = texture;
    return PRESULT_OK;
}

const std::vector<float>* PShaderParameterGroup::getParameter(const char* name) const {
    auto found = name ? m_parameters.find(name) : m_parameters.end();
    return found == m_parameters.end() ? nullptr : &found->second;
}

PTexture* PShaderParameterGroup::getTextureParameter(const char* name) const {
    auto found = name ? m_textures.find(name) : m_textures.end();
    return found == m_textures.end() ? nullptr : found->second;
}

PResult PShaderInstance::setShader(PShaderGroup* shader) {
    m_shader = shader;
    return PRESULT_OK;
}

void PShaderInstance::updateRenderSortHash() {
    // FNV-1a over the addresses the draw state depends on.
    std::uint32_t hash = 2166136261u;
    auto add = [&hash](const void* pointer) {
        std::uintptr_t value = reinterpret_cast<std::uintptr_t>(pointer);
        for (unsigned i = 0; i < sizeof value; ++i, value >>= 8) hash = (hash ^ (value & 0xFF)) * 16777619u;
    };
    add(m_shader);
    for (const auto& [name, texture] : m_textures) add(texture);
    m_renderSortHash = hash;
}

}  // namespace ZNDX
