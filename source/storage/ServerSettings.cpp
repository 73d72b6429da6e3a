#include "storage/ServerSettings.h"

#include <cstring>

#include "core/xml/VoXmlTree.h"

namespace game {

ServerSettings::ServerSettings(vorn::VoIAllocPool& pool) : m_processors(pool) {}

ServerSettings::~ServerSettings() = default;

void ServerSettings::registerProcessor(ISettingsProcessor* processor) {
    // The array records VO_ENOMEM itself when it cannot grow.
    m_processors.pushBack(processor);
}

void ServerSettings::process(vorn::VoXmlTreeIterator& node) {
    for (std::uint64_t i = 0; i < m_processors.size(); ++i) {
        ISettingsProcessor* processor = m_processors[i];
        if (!processor) continue;
        const char* name = processor->getNodeName();
        if (!name) continue;
        vorn::VoXmlTreeIterator element = node.enumChildren(vorn::VoXmlTreeNodeType::Element, name);
        if (element.isValid()) processor->process(element);
    }
}

}  // namespace game
