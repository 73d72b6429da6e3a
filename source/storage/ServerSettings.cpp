#include "storage/ServerSettings.h"

namespace game {

ServerSettings::ServerSettings(vorn::VoIAllocPool& pool) : m_processors(pool) {}
ServerSettings::~ServerSettings() = default;
void ServerSettings::registerProcessor(ISettingsProcessor* processor) { m_processors.pushBack(processor); }
void ServerSettings::process(vorn::VoXmlTreeIterator&) {}

}  // namespace game
